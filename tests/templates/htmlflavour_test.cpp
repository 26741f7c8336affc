// The HTML flavour: links, jump links, definition links, cell widths, the
// clean-up of control words and the copying of template files.
#include <gtest/gtest.h>

#include <filesystem>

#include "flavourproject.h"
#include "model/topicsearch.h"
#include "templates/htmltemplate.h"

namespace qv::testing_templates {
namespace {

// Sets up the engine by hand instead of through Generate, so links can be asked for one at a time.
// The link definitions are patterns: for the member Color of TB, "#Class_#PME.htm" becomes
// TB_Color.htm.
class HtmlFlavourTest : public ::testing::Test {
 protected:
  HtmlFlavourTest() {
    engine.LogList = &log;
    engine.TopicsTree = &p.topics;
    engine.HierarchyTree = &p.hierarchy;
    engine.ContentsTree = &p.contents;
    engine.BaseFolder = tmp.Path();
    engine.ExportFolder = tmp.Path() + "/Out/";
    engine.PageFolder = engine.ExportFolder;
    engine.TemplateName = "Main";
    engine.MemberSeparator = ".";
    // The index is built from the topics present now. A test that adds topics and looks them up
    // has to build it again.
    engine.TopicIndex = std::make_unique<TTopicSearchList>(&p.topics);
    engine.LinkOptions.ClassLinkDef = "#Class.htm";
    engine.LinkOptions.PmeLinkDef = "#Class_#PME.htm";
    std::filesystem::create_directories(engine.ExportFolder);
    // A false result means the file was loaded. The tree it fills was attached by the constructor
    // of ref, which has already run.
    EXPECT_FALSE(ClassHierarchy.LoadHierarchy(ReferenceHierarchy::File()));
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < log.Count(); ++i) out.push_back(log.Line(i));
    return out;
  }

  // Declared first, so the global hierarchy has its tree before the constructor body loads into it
  // and is detached only after the engine is gone.
  ReferenceHierarchy ref;
  FlavourProject p;
  TempFolder tmp;
  TMessageLog log;
  THelpHtmlTemplate engine{nullptr};
};

TEST_F(HtmlFlavourTest, MakeLinkTargets) {
  struct Case {
    const char* Target;
    const char* Text;
    TTreeNode* Class;
    TTreeNode* Member;
    std::string Link;
  };
  // Web and mail targets are recognised in any letter case and after leading blanks, and go into
  // the link unchanged; only the text is escaped. A bare member name is looked up in the current
  // class, and the page name takes the topic's spelling, so "create" gives TB_Create.htm.
  // "Globals." is dropped from the text only at its start. Create is invalid from TC although its
  // ancestor TB has one.
  const std::vector<Case> cases = {
      {"  MAILTO:me@x.org", "Me & <you>", nullptr, nullptr,
       "<A href=\"  MAILTO:me@x.org\">Me &amp; &lt;you&gt;</A>"},
      {"HTTP://x/?a=1&b=<2>", "w", nullptr, nullptr, "<A href=\"HTTP://x/?a=1&b=<2>\">w</A>"},
      {" Https://x/", "s", nullptr, nullptr, "<A href=\" Https://x/\">s</A>"},
      {"TB", "TB", nullptr, nullptr, "<A href=\"TB.htm\">TB</A>"},
      {"TC.Paint", "Paint", nullptr, nullptr, "<A href=\"TC_Paint.htm\">Paint</A>"},
      {"DoIt", "Globals.DoIt", nullptr, nullptr, "<A href=\"Globals_DoIt.htm\">DoIt</A>"},
      {"xGlobals.", "a Globals.x", nullptr, nullptr,
       "<A href=\"ERROR: INVALID LINK: xGlobals. \">a Globals.x</A>"},
      {"create", "Create", p.TB, nullptr, "<A href=\"TB_Create.htm\">Create</A>"},
      {"operator<", "operator<", p.TB, nullptr, "<A href=\"TB_operator_LT_.htm\">operator&lt;</A>"},
      {"Create", "Create", p.TC, p.TCPaint,
       "<A href=\"ERROR: INVALID LINK: Create' in topic: TC.Paint \">Create</A>"},
  };
  // The template name and line number have no effect on the links; they are set because the error
  // lines quote them.
  engine.TemplateName = "pme";
  engine.LineNumber = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    // Set for each case, null included, so no case inherits the class or member of the one before.
    engine.CurrentClass = c.Class;
    engine.CurrentMember = c.Member;
    EXPECT_EQ(engine.MakeLink(c.Target, c.Text, {}), c.Link);
  }
  // Only the two invalid targets leave a line; the other eight cases must be silent.
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"INVALID LINK: 'xGlobals. in template: pme @ line 7",
                                      "INVALID LINK: 'Create' in topic: TC.Paint in template: pme "
                                      "@ line 7"}));
}

// A member table's row links "#Class.#PME": for a C++ constructor in a header
// named after its class that is "QFoo.QFoo", which the index also reads as
// unit "qfoo", class "QFoo".  The row links the constructor's own page.
TEST_F(HtmlFlavourTest, AConstructorRowLinksTheConstructor) {
  TTreeNode* cls = AddTopic(p.topics, nullptr, "QFoo", KindClass, "qfoo");
  TTreeNode* methods = AddTopic(p.topics, cls, "Methods", KindMethod);
  AddTopic(p.topics, methods, "QFoo", KindMethod);
  AddTopic(p.topics, methods, "size", KindMethod);
  // The fixture's index was built before QFoo was added and does not know it.
  engine.TopicIndex = std::make_unique<TTopicSearchList>(&p.topics);
  engine.CurrentClass = cls;
  EXPECT_EQ(engine.MakeLink("QFoo.QFoo", "QFoo", {}), "<A href=\"QFoo_QFoo.htm\">QFoo</A>");
  EXPECT_EQ(engine.MakeLink("QFoo.size", "size", {}), "<A href=\"QFoo_size.htm\">size</A>");
  // The class itself, named alone, is still the class.
  EXPECT_EQ(engine.MakeLink("QFoo", "QFoo", {}), "<A href=\"QFoo.htm\">QFoo</A>");
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(HtmlFlavourTest, DefinitionLinks) {
  sPageOptions o;
  EXPECT_EQ(engine.MakeLinkDefLink(p.TB, o), "<A href=\"TB.htm\">TB</A>");
  // The character "<" appears in two forms: as _LT_ in the file name and as an HTML entity in the
  // text.
  EXPECT_EQ(engine.MakeLinkDefLink(p.TBLess, o),
            "<A href=\"TB_operator_LT_.htm\">operator&lt;</A>");
  // A node of the contents tree leads to the same page as the topic it is the twin of.
  EXPECT_EQ(engine.MakeLinkDefLink(p.cTC, o), "<A href=\"TC.htm\">TC</A>");
  EXPECT_EQ(engine.MakeLinkDefLink(nullptr, o), "");
  o.Expand = true;
  engine.CurrentClass = p.TB;
  // Expand puts the class before the member in the visible text, while the target stays the same
  // as without it.
  EXPECT_EQ(engine.MakeLinkDefLink(p.TBColor, o), "<A href=\"TB_Color.htm\">TB.Color</A>");
  o.Name = "Globals.DoIt";
  // A given Name replaces the text, and loses its leading "Globals." as in MakeLink.
  EXPECT_EQ(engine.MakeLinkDefLink(p.DoIt, o), "<A href=\"Globals_DoIt.htm\">DoIt</A>");

  // Reference-hierarchy nodes: the class name without its namespace; a member
  // is named after its class even on a page whose topic is inherited.
  EXPECT_EQ(engine.MakeTopicLink(ref.Class(), "", "TA", {}), "<A href=\"TA.htm\">TA</A>");
  engine.CurrentTopic = Topic(p.TCColor);
  engine.CurrentMember = p.TCColor;
  engine.CurrentClass = ref.Class();
  EXPECT_EQ(engine.MakeLink("Caption", "Caption", {}), "<A href=\"TA_Caption.htm\">Caption</A>");
  // Making the link needs the class of the target, so the page's own class, member and topic must
  // be unchanged afterwards, or the rest of the page would be written for the wrong topic.
  EXPECT_EQ(engine.CurrentClass, ref.Class());
  EXPECT_EQ(engine.CurrentMember, p.TCColor);
  EXPECT_EQ(engine.CurrentTopic, Topic(p.TCColor));
  EXPECT_TRUE(engine.CurrentClassName.empty());
  EXPECT_TRUE(LogLines().empty());

  // Without definitions the text stands unlinked, which a link in a section
  // says once per kind; MakeLinkDefLink logs each time.
  engine.LinkOptions = {};
  EXPECT_EQ(engine.MakeTopicLink(p.TB, "TB", "TB", {}), "TB");
  EXPECT_EQ(engine.MakeLink("TC.Paint", "a<b", {}), "a&lt;b");
  EXPECT_EQ(engine.MakeLink("TC", "TC", {}), "TC");
  EXPECT_EQ(engine.MakeLink("TB.Color", "Color", {}), "Color");
  // Four links but two lines: TB and TC share the class warning, TC.Paint and TB.Color the member
  // warning.
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "WARNING: ClassLinkDef not defined: links to classes written as plain text",
                "WARNING: PmeLinkDef not defined: links to members written as plain text"}));
  log.Clear();
  EXPECT_EQ(engine.MakeLinkDefLink(p.TBColor, {}), "Color");
  EXPECT_EQ(engine.MakeLinkDefLink(p.TB, {}), "TB");
  // A group node such as Properties counts as a member here, so it reports PmeLinkDef a second
  // time.
  EXPECT_EQ(engine.MakeLinkDefLink(p.TBProps, {}), "Properties");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"ERROR: PmeLinkDef not defined",
                                                  "ERROR: ClassLinkDef not defined",
                                                  "ERROR: PmeLinkDef not defined"}));
}

TEST_F(HtmlFlavourTest, LinkedTopics) {
  // An inherited member's path gives the member that declares it.
  EXPECT_EQ(engine.FindLinkedTopic("TC.Color"), Topic(p.TBColor));
  // A path may start with the unit, and letter case does not matter.
  EXPECT_EQ(engine.FindLinkedTopic("unitb.tb.create"), Topic(p.TBCreate));
  engine.CurrentTopic = Topic(p.TCPaint);
  // The percent signs must reach the log as they are, which would fail if the name were used as a
  // format string.
  EXPECT_EQ(engine.FindLinkedTopic("No%s%d"), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "Can't find property, method or event: No%s%d linked from: TC.Paint"});
}

// #next and #prev lead only to pages the member listings write: an
// inherited member gets none, nor does a topic marked for no help.
TEST_F(HtmlFlavourTest, SiblingLinksSkipMembersWithoutAPage) {
  TTreeView tree{"siblings"};
  TTreeNode* cls = AddTopic(tree, nullptr, "TX", KindClass, "U");
  TTreeNode* group = AddTopic(tree, cls, "Methods", KindMethod);
  TTreeNode* a = AddTopic(tree, group, "A", KindMethod, "U");
  Topic(AddTopic(tree, group, "B", KindMethod, "U"))->Inherited = true;
  Topic(AddTopic(tree, group, "C", KindMethod, "U"))->NoHelp = 1;
  TTreeNode* d = AddTopic(tree, group, "D", KindMethod, "U");
  // B is inherited and C is marked NoHelp, so the next page after A is D. The way back from D
  // skips the same two.
  EXPECT_EQ(THelpTemplate::NextLinkSibling(a, false), d);
  EXPECT_EQ(THelpTemplate::PrevLinkSibling(d, false), a);
  EXPECT_EQ(THelpTemplate::NextLinkSibling(d, false), nullptr);
}

TEST_F(HtmlFlavourTest, JumpLinks) {
  // The ExecFile call and its quotes are removed, and the blank in the file name is kept.
  EXPECT_EQ(engine.WriteJumpLink("Doc", "!ExecFile(\"doc/read me.txt\")"),
            "<A  href=\"doc/read me.txt\">Doc</A>");
  // The __POPUP__ ending is taken off the target and turned into a new window, and "#" becomes "_"
  // in the page name.
  EXPECT_EQ(engine.WriteJumpLink("Pop", "a#b__POPUP__"),
            "<A  TARGET=\"_blank\" href=\"a_b.htm\">Pop</A>");
  // The part before the underscore names the page and the rest the anchor on it, so the member
  // does not get a page of its own as it does with MakeLink.
  EXPECT_EQ(engine.WriteJumpLink("M", "TB_Color"), "<A  href=\"TB.htm#PME__Color\">M</A>");
}

TEST_F(HtmlFlavourTest, CellWidthsAndControlWords) {
  // Holds the right edge of the previous cell, in twips, from one call to the next. The second
  // cell is 2880 - 1440 = 1440 twips wide, one inch or 96 pixels, just like the first. A negative
  // edge gives no attribute and leaves the value alone.
  int last = 0;
  EXPECT_EQ(THelpHtmlTemplate::CellWidthAttr(last, 1440), " width='96px'");
  EXPECT_EQ(THelpHtmlTemplate::CellWidthAttr(last, 2880), " width='96px'");
  EXPECT_EQ(THelpHtmlTemplate::CellWidthAttr(last, -1), "");
  EXPECT_EQ(last, 2880);

  struct Case {
    std::string Text, Out, Carry;
  };
  // A blank that ends a control word goes with it, so "a\b c" gives "ac". In "x\i<y> z" the word
  // ends at "<", and the later blank stays. Escaped backslashes and braces become plain
  // characters.
  const std::vector<Case> cases = {
      {"Caf\\'e9 Menu", "Caf\xe9 Menu", "XY"},
      {"a\\b c", "ac", "XY"},
      {"x\\i<y> z", "x<y> z", "XY"},
      {"\\\\ \\{\\}", "\\ {}", "XY"},
      {"ab\\par", "ab", "X\\parY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string text = c.Text;
    std::string carry = "XY";
    // A control word at the very end of the text is not dropped but moved into carry at the given
    // position: with position 1, "XY" becomes "X\parY".
    engine.StripRtfControls(text, carry, 1);
    EXPECT_EQ(text, c.Out);
    EXPECT_EQ(carry, c.Carry);
  }
}

TEST_F(HtmlFlavourTest, CopyFiles) {
  const std::string set = tmp / "Templates/Set";
  WriteFile(set + "/Img/Logo.PNG", "png");
  WriteFile(set + "/Img/a.gif", "gif");
  WriteFile(set + "/page.htm", "template");
  // Lies one level above the set, so the names with ".." below point at a file that really exists.
  WriteFile(tmp / "Templates/secret", "s");
  engine.TemplateFolder = tmp / "Templates/Set\\";
  const std::string out = engine.ExportFolder;

  // The pattern is matched without regard to case: img finds Img and *.png finds Logo.PNG, while
  // a.gif is left out. The copy goes into a folder spelled as in the pattern, but the file keeps
  // its own name.
  engine.CopyFiles("img\\*.png");
  EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"img/Logo.PNG"});
  EXPECT_EQ(ReadText(out + "img/Logo.PNG"), "png");

  log.Clear();
  for (const char* name :
       {"Missing\\*.x", "*.none", "..\\secret", "/etc/passwd", "Img/../../secret"})
    engine.CopyFiles(name);
  // Still only the file from the first copy: none of the five names may add anything.
  EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"img/Logo.PNG"});
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "Copying: Missing\\*.x",
                "ERROR: #Copy source not found: Missing\\*.x in template: Main",
                "Copying: *.none",
                "ERROR: Couldn't find files to copy: '*.none' in template: Main",
                "Copying: ..\\secret",
                "ERROR: #Copy name leads outside the template or export folder: ..\\secret in "
                "template: Main",
                "Copying: /etc/passwd",
                "ERROR: #Copy source not found: /etc/passwd in template: Main",
                "Copying: Img/../../secret",
                "ERROR: #Copy name leads outside the template or export folder: "
                "Img/../../secret in template: Main",
            }));
  // Each error line counts: the export's closing line and a script's exit
  // code tell the same.
  EXPECT_EQ(engine.ErrorCount, 5);

  // The page being written is never replaced.
  log.Clear();
  // The set has a page.htm too, so the copy below finds a source and has to be stopped at its
  // target.
  engine.NewOutputFile("page", "");
  engine.WriteOutput("live");
  // Differs from the open page in letter case only, so the comparison of the two must ignore case.
  engine.CopyFiles("PAGE.htm");
  engine.CloseOutputFile();
  EXPECT_EQ(ReadText(out + "page.htm"), "live");
  // The usual "Copying" line comes first and the failure second.
  ASSERT_EQ(log.Count(), 2);
  EXPECT_EQ(log.Line(1).rfind("Couldn't copy file: ", 0), 0u) << log.Line(1);
}

}  // namespace
}  // namespace qv::testing_templates
