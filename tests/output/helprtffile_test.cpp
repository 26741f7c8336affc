// The topic file writer's frame: header, footnotes and links, stored
// sections, hierarchy pop-ups and the whole run.
#include <filesystem>

#include "model/rtfprops.h"
#include "output/helpfile.h"
#include "output/winhelpfile.h"
#include "platform/files.h"
#include "services/controls.h"
#include "tests/output/rtfwriter.h"

namespace qv::testing {
namespace {

// The header is compared byte for byte. The line breaks inside the raw strings belong to the
// expected text, so rewrapping or indenting those lines changes what the test asks for. Only the
// font and colour tables come from helpers.
TEST_F(RtfWriterTest, HeaderBytes) {
  rtf_->WriteRtfHeader();
  const std::string expected =
      std::string("{\\rtf1\\ansi \\deff4\\deflang2057\n") + FontTableLine() + ColourTableLine() +
      R"({\stylesheet
{\s0\f0\fs16\sa80 Normal;}
{\s1\f0\b\fs20 Description;}
{\s2\f4\b0\fs16 Syntax;}
{\s3 \cs10 Default Paragraph Font;}
{\s4\f0\b0\fs20 Unit Name;}
{\s5\f0\b\fs20 Unit Title;}
{\s6\sb50\f0\b\fs26\sa65 Component;}
{\s7\b\f0\fs22 PME Title;}
{\s8\sb60\b\f0\fs26\sa60 Example Title;}
{\s9\b\f0\fs18 Inh Class;}
{\s12\b\f0\fs16\sa80 Section Title;}
{\s11\li200\f0\fs16\sa80 Section Text;}
})"
      R"({\info{\vern57431}}\paperw11909\paperh16834 \widowctrl\ftnbj\aenddoc\formshade )"
      R"(\fet0\sectd \psz9\linex0\headery706\footery706\colsx709\endnhere )"
      R"({\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang{\pntxta .}}{\*\pnseclvl2
\pnucltr\pnstart1\pnindent720\pnhang{\pntxta .}}{\*\pnseclvl3\pndec\pnstart1\pnindent720\pnhang{\pntxta .}})"
      R"({\*\pnseclvl4\pnlcltr\pnstart1\pnindent720\pnhang{\pntxta )}})"
      R"({\*\pnseclvl5\pndec\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}}{\*\pnseclvl6
\pnlcltr\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}})"
      R"({\*\pnseclvl7\pnlcrm\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}})"
      R"({\*\pnseclvl8\pnlcltr\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}})"
      R"({\*\pnseclvl9\pnlcrm\pnstart1\pnindent720\pnhang
{\pntxtb (}{\pntxta )}}\f0
)";
  EXPECT_EQ(Take(), expected);
}

// The topics are indexed after the class and member exist, because MakeTopicJump has to find
// TFoo.Open to turn it into TFoo_Open.
TEST_F(RtfWriterTest, FootnoteAndLinkForms) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  trees_.AddMember(foo, KindMethod, "Open");
  IndexTopics();
  struct Case {
    std::string got;
    std::string expected;
  };
  // The same text goes into both notes: the "#" note holds a context string and is escaped, the
  // "$" note holds a title and stays readable. Each is taken at once so that the two do not run
  // together.
  rtf_->WriteFootnote('#', "A<B>");
  const std::string contextNote = Take();
  rtf_->WriteFootnote('$', "A<B>");
  const std::string titleNote = Take();
  const Case cases[] = {
      {contextNote, "{\\cs15\\f0\\fs20\\up6 #{\\footnote\\pard\\plain\\widctlpar # A_LT_B_GT_}}\n"},
      {titleNote, "{\\cs15\\f0\\fs20\\up6 ${\\footnote\\pard\\plain\\widctlpar $ A<B>}}\n"},
      {rtf_->MakeJump("Go", "C+D>Main"), "{\\cf11{\\b0\\ul0\\uldb Go}{\\v C_PLUS_D>Main\\v0}}"},
      {rtf_->MakeBoldJump("Go", "X"), "{\\cf11{\\ul0\\b\\uldb Go\\b0}{\\v X\\v0}}"},
      {rtf_->MakeALink("See", "a;b", 3),
       "{\\b0\\ul0\\uldb\\cf11 See}{\\v\\fs20\\cf11  !ALink(a;b,3,,Main) \\v0}"},
      {rtf_->MakePmeALink("Units", "u"),
       "{\\b0\\ul0\\uldb\\cf11 Units}{\\v\\fs20\\cf11  !ALink(u,1,,pme) \\v0}"},
      // A link target naming a member becomes its context string.
      {rtf_->MakeTopicJump("Open", "TFoo.Open", false), Jump("Open", "TFoo_Open")},
      {rtf_->MakeTopicJump("Foo", "TFoo", false), Jump("Foo", "TFoo")},
      {rtf_->MakeTopicJump("X", "Nowhere#1", false), Jump("X", "Nowhere_HASH_1")},
      {rtf_->MakeTopicJump("Tip", "__POPUP__Tip", false),
       "{\\cf11{\\b0\\ul0\\ul Tip}{\\v __POPUP__Tip\\v0}}"},
      {rtf_->MakeTopicJump("Web", "!ExecFile(\"a\")", true), Jump("Web", "!ExecFile(\"a\")")},
      {THelpRtfFile::EscapeBackslashes("C:\\a\\\\b"), "C:\\\\a\\\\\\\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(RtfWriterTest, SectionLineLinks) {
  // Class and member name make up the topic named in the log message at the end of this test.
  rtf_->ClassName = "TFoo";
  rtf_->MemberName = "Open";
  const std::string link = "\\ul\\protect TBar\\ulnone\\protect0\\v TBar\\v0";
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"text, link, text", "See " + link + " here.",
       "See " + Jump("TBar", "TBar") + "\\ulnone here."},
      {"pop-up target", "\\ul\\protect Note\\ulnone\\protect0\\v __POPUP__Note\\v0",
       "{\\cf11{\\b0\\ul0\\ul Note}{\\v __POPUP__Note\\v0}}\\ulnone"},
      {"only the start mark", "a \\protect b", "a \\protect b"},
      {"only the end mark", "a\\protect0 b", "a\\protect0 b"},
      {"end mark before start mark", "a\\protect0 b\\protect c", "a\\protect0 b\\protect c"},
      {"two links", link + " and " + link + ".",
       Jump("TBar", "TBar") + "\\ulnone and " + Jump("TBar", "TBar") + "\\ulnone."},
      {"underline word apart from the mark stays", "\\ul x\\protect Y\\protect0\\v T\\v0",
       "\\ul x" + Jump("Y", "T")},
      {"escaped backslashes start no word", "C:\\\\protect\\\\pn \\\\protect0",
       "C:\\\\protect\\\\pn \\\\protect0"},
      {"web link written raw", "\\ul\\protect Web\\ulnone\\protect0\\v !ExecFile(\"x\")\\v0",
       Jump("Web", "!ExecFile(\"x\")") + "\\ulnone"},
      // A target holding RTF's own characters stays escaped: the help
      // compiler reads it back as written.
      {"escaped target",
       "\\ul\\protect Doc\\ulnone\\protect0\\v !ExecFile(\"C:\\\\docs\\\\\\{a\\}\\\\v0.pdf\")\\v0",
       Jump("Doc", "!ExecFile(\"C:\\\\docs\\\\\\{a\\}\\\\v0.pdf\")") + "\\ulnone"},
  };
  for (const Case& c : cases) {
    rtf_->WriteSectionLine(c.line);
    EXPECT_EQ(Take(), c.expected) << c.name;
  }
  // Checked before the next call, which logs a message on purpose.
  EXPECT_EQ(log_.Count(), 0);

  // With no hidden text after the end mark the link is still written, with an empty target, and
  // the rest of the line follows. The missing target is reported with the link text and the
  // current topic.
  rtf_->WriteSectionLine("\\ul\\protect X\\ulnone\\protect0 tail");
  EXPECT_EQ(Take(), "{\\cf11{\\b0\\ul0\\uldb X}{\\v \\v0\\v0}}\\ulnone tail");
  EXPECT_TRUE(Logged("No hidden link target for link: 'X' in Topic: TFoo.Open"));
}

TEST_F(RtfWriterTest, SectionCopy) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Control words are dropped only as whole words: \pn goes, but \pnindent0 and \pnf1 stay. Lines
  // are split at LF, so "A\r\n" keeps its CR and a line holding just a CR counts as empty. For a
  // picture over several lines the second line is joined to the first, 0102 and 0304 becoming
  // 01020304, the later ones stay separate, and what follows the closing brace starts a new line.
  const Case cases[] = {
      {"empty", "", "{\\s0\\fs20\\sa80 }"},
      {"bullet words dropped", "\\pnlvlblt\\pnindent0{\\pn B}\\par\n{\\pn\\pnf1 C}",
       "{\\s0\\fs20\\sa80 \\pnindent0{ B}\\par\n{\\pnf1 C}\n}"},
      {"empty and CR lines skipped", "A\r\n\r\n\nB", "{\\s0\\fs20\\sa80 A\r\nB\n}"},
      {"picture over three lines", "A\\par\n{\\pict\\wmetafile8 0102\n0304\n0506}\\par\n",
       "{\\s0\\fs20\\sa80 A\\par\n{\\pict\\wmetafile8 01020304\n0506}\n\\par\n}"},
      {"picture on one line", "{\\pict 0102}\n", "{\\s0\\fs20\\sa80 {\\pict 0102}\n}"},
  };
  for (const Case& c : cases) {
    rtf_->WriteSectionRtf(c.text);
    EXPECT_EQ(Take(), c.expected) << c.name;
  }
  EXPECT_EQ(log_.Count(), 0);

  // This picture is never closed. The copy ends after its first line, the remaining lines are not
  // written, and the message tells the user why.
  rtf_->WriteSectionRtf("A\n{\\pict 0102\n0304\nB\n");
  EXPECT_EQ(Take(), "{\\s0\\fs20\\sa80 A\n{\\pict 0102\n}");
  EXPECT_TRUE(Logged("Bitmap must be within a paragraph"));
}

TEST_F(RtfWriterTest, LegendPage) {
  // One-letter names make it visible in the output which bitmap stands beside which label.
  rtf_->PublishedBitmap = "P";
  rtf_->ProtectedBitmap = "R";
  rtf_->PrivateBitmap = "V";
  rtf_->ReadOnlyBitmap = "O";
  rtf_->DelphiBitmap = "D";
  rtf_->CppBitmap = "C";
  rtf_->LanguageMode = kModeCombined;
  rtf_->WriteLegendPage("Property__Popup__Legend");
  const std::string out = Take();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // page begins with this text: the context footnote comes before the heading.
  EXPECT_EQ(out.rfind("{\\cs15\\f0\\fs20\\up6 #{\\footnote\\pard\\plain\\widctlpar # "
                      "Property__Popup__Legend}}\n{\\cs19\\f0\\fs20\\par\\b Scope\\b0\\par",
                      0),
            0u);
  EXPECT_NE(out.find("\\{bmc P\\}\\tab Published\\par\\{bmc R\\}\\tab Protected\\par"
                     "\\{bmc V\\}\\tab Private\\par"),
            std::string::npos);
  EXPECT_NE(out.find("\\{bmc D\\}\\tab Delphi\\par\\{bmc C\\}\\tab C++\\par\\par\\par\\page\n}"),
            std::string::npos);
  // The language rows belong to the combined file; a file for one language leaves them out. Only
  // the second page is searched, since Take has already removed the first.
  rtf_->LanguageMode = kModeDelphi;
  rtf_->WriteLegendPage("L");
  EXPECT_EQ(Take().find("Delphi"), std::string::npos);
}

// The data folder is put back before the names are checked, so the writer must have built them
// when it was constructed. A path without a drive is placed on Z:, its slashes become backslashes,
// and each one is doubled for RTF. A path that has a drive only gets the doubling.
TEST_F(RtfWriterTest, BitmapNamesAreCompilerPaths) {
  SetDataFolder("/opt/qv/");
  THelpRtfFile writer(nullptr);
  SetDataFolder("");
  EXPECT_EQ(writer.PrivateBitmap, "Z:\\\\opt\\\\qv\\\\Private.bmp");
  EXPECT_EQ(writer.CppBitmap, "Z:\\\\opt\\\\qv\\\\BCB.bmp");
  EXPECT_EQ(CompilerBitmapPath("C:\\Glyphs\\A.bmp"), "C:\\\\Glyphs\\\\A.bmp");
}

TEST_F(RtfWriterTest, CollectMembersByMode) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  // A method named like its class and one with a leading "~" are the C++ constructor and
  // destructor. Only the combined mode lists them under these names.
  trees_.AddMember(foo, KindMethod, "TFoo");
  trees_.AddMember(foo, KindMethod, "~TFoo");
  // A constructor under its Pascal name with C++ syntax of its own. It is listed in C++ mode too.
  trees_.Rec(trees_.AddMember(foo, KindMethod, "Create"))->CppSyntax.Text = "TFoo();";
  trees_.Rec(trees_.AddMember(foo, KindMethod, "Open"))->LinkTo = "TBar.Open";
  TSection* color = trees_.Rec(trees_.AddMember(foo, KindProperty, "Color"));
  // Inherited and published together mark a member the class only redeclares. It goes to the
  // Redeclared list and must not show up in Own.
  color->Inherited = 1;
  color->Published = 1;
  TSection* click = trees_.Rec(trees_.AddMember(foo, KindMethod, "Click"));
  click->Inherited = 1;
  click->Published = 1;
  trees_.AddMember(foo, KindEvent, "OnClick");

  // Joins the names with commas, in list order, so that one comparison covers content and order.
  // An empty list gives "".
  const auto names = [](const TStringList& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) out += (i ? "," : "") + list[i];
    return out;
  };
  struct Case {
    std::uint8_t mode;
    const char* methods;
    const char* events;
  };
  const Case cases[] = {
      {kModeDelphi, "Create,Open", "OnClick"},
      {kModeCpp, "Create,Open", ""},
      {kModeCombined, "TFoo,~TFoo,Create,Open", "OnClick"},
      {kModeCSharp, "", ""},
  };
  for (const Case& c : cases) {
    // One writer serves all modes and CollectMembers adds to its lists, so the published names are
    // cleared before each run and the member lists after it. Otherwise names from one mode would
    // show up in the next.
    rtf_->LanguageMode = c.mode;
    rtf_->PublishedNames.Clear();
    rtf_->CollectMembers(foo);
    // The mode is an 8-bit type, which a stream would print as a character; the cast makes the
    // failure message show a number.
    EXPECT_EQ(names(rtf_->Methods.Own), c.methods) << int(c.mode);
    EXPECT_EQ(names(rtf_->Events.Own), c.events) << int(c.mode);
    EXPECT_EQ(names(rtf_->Properties.Own), "");
    EXPECT_EQ(names(rtf_->Properties.Redeclared), "Color");
    EXPECT_EQ(names(rtf_->Methods.Redeclared), "Click");
    // A redeclared published property counts as published; a method does not.
    EXPECT_EQ(names(rtf_->PublishedNames), "Color");
    for (TPmeStringLists* lists : {&rtf_->Properties, &rtf_->Methods, &rtf_->Events})
      THelpRtfFile::ClearPmeLists(*lists);
  }
}

// --- Hierarchy pop-ups.

constexpr char kReference[] =
    "0,0,System.TObject\r\n1,0,TPersistent\r\n2,0,TComponent\r\n3,0,TControl\r\n";

// What stands between two ancestors in a pop-up: a new line with a small vertical bar, then
// another new line back at the normal size.
std::string Separator() { return "\\par\\fs12\\~\\~ |\\par\\fs20"; }

// The null node means the class has no place in the project's hierarchy, so its ancestors come
// from the reference alone. The page runs from the root down to TComponent; TControl, which
// derives from it, must not appear. The unit in "System.TObject" is shown but is not part of the
// link's key.
TEST_F(RtfWriterTest, HierarchyOfReferenceAncestor) {
  LoadReference(kReference);
  rtf_->HierarchyPages.AddObject("TComponent", nullptr);
  rtf_->WriteHierarchyPages();
  EXPECT_EQ(Take(),
            "{\\cs15\\f0\\fs20\\up6 #{\\footnote\\pard\\plain\\widctlpar # "
            "__ppdrvTComponent}}\n\\cs19\\f0\\fs20\\b Hierarchy\\b0\\par\\par\n" +
                ALink("System.TObject", "TObject") + Separator() +
                ALink("TPersistent", "TPersistent") + Separator() +
                ALink("TComponent", "TComponent") + "\\par\\page\n");
}

// The ancestors come from two sources. From TMid the project's hierarchy nodes lead up to TBase,
// which has no parent node there; its parent's name, TComponent, is then looked up in the
// reference. The page lists the joined chain root first, without a break where the two meet.
TEST_F(RtfWriterTest, HierarchyOfProjectAncestorContinuesInReference) {
  LoadReference(kReference);
  TTreeNode* base = trees_.AddClass("TBase", {}, "TComponent");
  TTreeNode* mid = trees_.AddClass("TMid", {}, "TBase");
  TTreeNode* leaf = trees_.AddClass("TLeaf", {}, "TMid");
  // AddClass only records the parent's name; the hierarchy nodes have to be linked by hand. An
  // assertion is used because the rest of the test means nothing without the links.
  ASSERT_TRUE(trees_.Rec(mid)->HierarchyNode->MoveTo(trees_.Rec(base)->HierarchyNode, naAddChild));
  ASSERT_TRUE(trees_.Rec(leaf)->HierarchyNode->MoveTo(trees_.Rec(mid)->HierarchyNode, naAddChild));

  rtf_->HierarchyPages.AddObject("TMid", trees_.Rec(leaf)->HierarchyNode->Parent());
  rtf_->WriteHierarchyPages();
  const std::string out = Take();
  EXPECT_NE(out.find(ALink("System.TObject", "TObject") + Separator() +
                     ALink("TPersistent", "TPersistent") + Separator() +
                     ALink("TComponent", "TComponent") + Separator() + ALink("TBase", "TBase") +
                     Separator() + ALink("TMid", "TMid") + "\\par\\page\n"),
            std::string::npos)
      << out;
}

// The parent's name leads back to the class itself, so following names without a check would never
// end. The class is listed once and the page closes.
TEST_F(RtfWriterTest, HierarchyOfSelfDerivedClassEnds) {
  TTreeNode* self = trees_.AddClass("TSelf", {}, "TSelf");
  rtf_->HierarchyPages.AddObject("TSelf", trees_.Rec(self)->HierarchyNode);
  rtf_->WriteHierarchyPages();
  const std::string out = Take();
  EXPECT_NE(out.find("\\b0\\par\\par\n" + ALink("TSelf", "TSelf") + "\\par\\page\n"),
            std::string::npos)
      << out;
}

TEST_F(RtfWriterTest, AncestorLinkAndPopupShareTheirContextString) {
  TTreeNode* cls = trees_.AddClass("TIntList", {}, "TList<int>");
  // Writing the class page also queues the pop-up for its ancestor, which WriteHierarchyPages
  // writes afterwards. Both must escape "TList<int>" in the same way, or the link would lead
  // nowhere.
  rtf_->WriteClassPage("TIntList", "", "", trees_.Rec(cls));
  EXPECT_NE(Take().find("{\\v __ppdrvTList_LT_int_GT_\\v0}"), std::string::npos);
  rtf_->WriteHierarchyPages();
  EXPECT_NE(Take().find("# __ppdrvTList_LT_int_GT_}}"), std::string::npos);
}

// --- Whole runs.

class GenerateRtfTest : public RtfWriterTest {
 protected:
  // Drops the stream that the other tests write to, because GenerateRtf is to create its own file.
  // The data folder is where it looks for the reference hierarchy.
  GenerateRtfTest() {
    rtf_->RtfStream.reset();
    SetDataFolder(std::string(QV_FIXTURES_DIR) + "/output/");
  }
  // The data folder is a setting of the whole program, not of the writer, so it must not stay set
  // for later tests.
  ~GenerateRtfTest() override { SetDataFolder(""); }

  std::string Base() const { return home_ / "Compsd7"; }
  // Counts log lines equal to the whole text, so a message with "WARNING: " in front is not
  // counted as the plain one.
  int Count(const std::string& line) const {
    const auto lines = LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  std::string HierarchyFile() const {
    return std::string(QV_FIXTURES_DIR) + "/output/VclHierarchy7.trv";
  }
};

// A worker that reports itself cancelled after `limit` questions.
class StopAfter : public TWinHelpFile {
 public:
  explicit StopAfter(int limit) : limit_(limit) {}
  // Counts the question first, then compares. With a limit of 1 the first call gives 1 > 1, false,
  // and each later call gives true. The counter is mutable because the question is asked through a
  // const method.
  bool IsTerminated() const override { return ++asked_ > limit_; }

 private:
  int limit_;
  mutable int asked_ = 0;
};

// Having nothing to write is no error: the result is 0, and the closing message is logged although
// no file was made.
TEST_F(GenerateRtfTest, EmptyTreeWritesNoFile) {
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 0);
  EXPECT_FALSE(FileExists(Base() + ".rtf"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Generating RTF File ...", "No components!",
                                                  "... created RTF file"}));
}

// THidden is marked as having no help, yet it counts as a top-level topic and as a step of the
// bar. A bar sized by the number of topics would otherwise stop short of its end.
TEST_F(GenerateRtfTest, WritesAFileAndStepsTheBarForEveryTopLevelTopic) {
  trees_.AddClass("TFoo");
  trees_.Rec(trees_.AddClass("THidden"))->NoHelp = 1;
  TProgressBar bar;
  rtf_->ProgressBar = &bar;
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 0);
  EXPECT_EQ(bar.Position(), 2);
  const std::string out = Slurp(Base() + ".rtf");
  EXPECT_EQ(out.rfind("{\\rtf1\\ansi \\deff4\\deflang2057\n", 0), 0u);
  EXPECT_NE(out.find("Property__Popup__Legend"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "}\n");
  EXPECT_EQ(rtf_->TopLevelTopics.Count(), 2);
  EXPECT_TRUE(Logged("... created RTF file"));
}

// Two ways to fail: the target cannot be opened because a folder has its name, and every write
// fails. Both return one error, log one message and still end with the closing line.
TEST_F(GenerateRtfTest, FailuresEndInOneErrorAndKeepTheOldFile) {
  trees_.AddClass("TFoo");
  const std::string line = "Error creating RTF or Contents file: " + Base() + ".rtf( or .cnt)";

  std::filesystem::create_directories(Base() + ".rtf");
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 1);
  EXPECT_EQ(LogLines().back(), "... created RTF file");
  EXPECT_TRUE(Logged(line));
  // The folder has to go before a file of the same name can be written for the second half.
  std::filesystem::remove(Base() + ".rtf");

  WriteFileBytes(Base() + ".rtf", "old");
  // The first run logged the same message; without clearing, the count of 1 below would not hold.
  log_.Clear();
  {
    // The faults last only as long as this block, so they hit the run but not the later reading of
    // the file. Since "old" is still there, the writer must not empty an existing file before its
    // new content is safely written.
    FileFaultHooks hooks;
    hooks.FailWrite = [](const std::string&) { return true; };
    ScopedFileFaults faults(hooks);
    EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 1);
  }
  EXPECT_EQ(Count(line), 1);
  EXPECT_EQ(LogLines().back(), "... created RTF file");
  EXPECT_EQ(Slurp(Base() + ".rtf"), "old");
}

TEST_F(GenerateRtfTest, CancelStillClosesTheFile) {
  trees_.AddClass("TOne");
  trees_.AddClass("TTwo");
  // The first question is answered with no, so one of the two topics is processed and the bar
  // stops at 1. The legend page and the closing brace are written all the same, so the cancelled
  // run leaves complete RTF, and cancelling is not counted as an error.
  StopAfter owner(1);
  THelpRtfFile writer(&owner);
  writer.TopicsTree = &trees_.topics;
  writer.Log = &log_;
  TProgressBar bar;
  writer.ProgressBar = &bar;
  EXPECT_EQ(writer.GenerateRtf(Base(), kModeDelphi), 0);
  EXPECT_EQ(bar.Position(), 1);
  const std::string out = Slurp(Base() + ".rtf");
  EXPECT_NE(out.find("Property__Popup__Legend"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "}\n");
}

// ClassHierarchy is shared by the writers. The second one has the same version and finds the
// hierarchy in place, so each load message appears once for two runs, although language and file
// name differ.
TEST_F(GenerateRtfTest, ReferenceHierarchyLoadsOncePerVersion) {
  trees_.AddClass("TFoo");
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 0);
  THelpRtfFile second(nullptr);
  second.TopicsTree = &trees_.topics;
  second.Log = &log_;
  second.VclVersion = 7;
  EXPECT_EQ(second.GenerateRtf(home_ / "Compsb7", kModeCpp), 0);
  EXPECT_EQ(Count("Loading Hierarchy File: " + HierarchyFile()), 1);
  EXPECT_EQ(Count("...Done"), 1);
  EXPECT_NE(ClassHierarchy.FindHierarchyClass("TComponent"), nullptr);
  // The worker and the label served the load only.
  EXPECT_EQ(ClassHierarchy.Owner, nullptr);
  EXPECT_EQ(ClassHierarchy.StatusLabel, nullptr);
}

// A help file for an application has no use for the reference classes, so the file is not even
// looked at and no index is built.
TEST_F(GenerateRtfTest, ApplicationFileLoadsNoHierarchy) {
  trees_.AddClass("TFoo");
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeApplication), 0);
  EXPECT_EQ(Count("Loading Hierarchy File: " + HierarchyFile()), 0);
  EXPECT_FALSE(ClassHierarchy.HasIndex());
}

// There is no hierarchy file for version 6 in the data folder. The run reports the path it tried
// and goes on without an error.
TEST_F(GenerateRtfTest, MissingHierarchyIsLogged) {
  trees_.AddClass("TFoo");
  rtf_->VclVersion = 6;
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 0);
  EXPECT_TRUE(
      Logged("Hierarchy not found: " + std::string(QV_FIXTURES_DIR) + "/output/VclHierarchy6.trv"));
}

// A missing parent can be judged only when the reference is loaded. Without it TComponent is as
// unknown as TMissing and both are warnings, with a result of 0; with version 7 TComponent is
// found, and TMissing alone makes the result 1.
TEST_F(GenerateRtfTest, UnknownParentsAreErrorsOnlyWithTheVersionsHierarchy) {
  trees_.AddClass("TFoo", {}, "TComponent");
  trees_.AddClass("TBar", {}, "TMissing");
  const std::string missing = "Parent class not found: \"TMissing\" for class TBar";
  const struct {
    int version;
    std::vector<std::string> lines;  // in this order, each once
    int errors;
  } cases[] = {
      // No version, or its file missing: one line says so, parents warn.
      {0,
       {kMsgNoReferenceHierarchy, "WARNING: Parent class not found: \"TComponent\" for class TFoo",
        "WARNING: " + missing},
       0},
      {6,
       {"Hierarchy not found: " + std::string(QV_FIXTURES_DIR) + "/output/VclHierarchy6.trv",
        "WARNING: Parent class not found: \"TComponent\" for class TFoo", "WARNING: " + missing},
       0},
      // Loaded: TComponent is known, TMissing an error, once.
      {7, {"...Done", missing}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    log_.Clear();
    rtf_->VclVersion = c.version;
    EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), c.errors);
    const auto lines = LogLines();
    // Each search starts at the line found before it. A line that is missing or comes too early
    // moves the position to the end, where it stays, so one check after the loop covers the order
    // of all lines.
    auto from = lines.begin();
    for (const std::string& line : c.lines) {
      EXPECT_EQ(Count(line), 1) << line;
      from = std::find(from, lines.end(), line);
    }
    EXPECT_NE(from, lines.end()) << "in order";
    EXPECT_FALSE(Logged("WARNING: Parent class not found: \"TComponent\" for class TFoo") &&
                 c.version == 7);
  }
}

// A Pascal generic hierarchy as the import stores it: each parent names the
// generic topic it derives from.
TEST_F(GenerateRtfTest, GenericParentsAreFound) {
  // TIntList names TList<T>, the generic topic, as its parent. The lookup must match names with
  // their type parameters, at every level of the chain.
  TTreeNode* base = trees_.AddClass("TCustomList<T>");
  TTreeNode* list = trees_.AddClass("TList<T>", {}, "TCustomList<T>");
  TTreeNode* objects = trees_.AddClass("TObjectList<T>", {}, "TList<T>");
  TTreeNode* ints = trees_.AddClass("TIntList", {}, "TList<T>");
  // (As the hierarchy is built from the parents' names.)
  trees_.Rec(list)->HierarchyNode->MoveTo(trees_.Rec(base)->HierarchyNode, naAddChild);
  trees_.Rec(objects)->HierarchyNode->MoveTo(trees_.Rec(list)->HierarchyNode, naAddChild);
  trees_.Rec(ints)->HierarchyNode->MoveTo(trees_.Rec(list)->HierarchyNode, naAddChild);
  rtf_->VclVersion = 7;
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 0);
  for (const std::string& line : LogLines())
    EXPECT_EQ(line.find("Parent class not found"), std::string::npos) << line;
}

// C++ libraries derive from classes of other libraries and from template
// parameters: with the reference hierarchy loaded such a base is warned
// about, once per class, and is no error; a base the project's own
// namespace should hold still is.
TEST_F(GenerateRtfTest, ExternalBasesOfCppClassesAreWarnings) {
  // The stored parent name often lacks its qualifier, so the declaration decides: "vector" is
  // external because the syntax says std::vector. T in Holder and Base in Pack are template
  // parameters of the class itself, while U in Param is not one and stays an error. Vec::Gone and
  // mine::Missing point into the project's own classes and namespace, so they are errors too.
  const struct {
    const char* name;
    const char* derivedFrom;
    const char* syntax;  // the class's declaration as the C++ import stores it
    bool external;
  } classes[] = {
      {"Vec", "vector", "class Vec : public std::vector<int>", true},
      {"Flag", "std::true_type", "", true},
      {"Other", "noncopyable", "class Other : private ::boost :: noncopyable", true},
      {"Holder", "T", "template <typename T> class Holder : public T", true},
      {"Pack", "type", "template <class Base, int N = 0> struct Pack : Base::type", true},
      {"Own", "Missing", "class Own : public mine::Missing", false},
      {"Nested", "Gone", "class Nested : public Vec::Gone", false},
      {"Plain", "TMissing", "class Plain : public TMissing", false},
      {"Param", "U", "template <typename T> class Param : public U", false},
      // The project adds a specialisation to namespace std (below): std's
      // classes are still not the project's.
      {"IsPair", "true_type",
       "template <typename T> struct IsPair<std::pair<T, T>>: std::true_type", true},
      {"IsCallable", "decltype", "template <typename F> struct IsCallable : decltype(Check<F>(0))",
       true},
  };
  for (const auto& c : classes) {
    TTreeNode* n = trees_.AddClass(c.name, {}, c.derivedFrom);
    // Flag keeps an empty syntax, so its case rests on the qualifier in the parent name alone.
    if (*c.syntax != '\0')
      trees_.Rec(n)->CppSyntax.Text = std::string("\\f4\\s2 ") + c.syntax + "\\f0\\s0 ";
    trees_.Rec(n)->Namespace = "mine";
  }
  // This class makes std a namespace in which the project has a topic, which must not turn the std
  // bases above into errors.
  trees_.Rec(trees_.AddClass("hash"))->Namespace = "std";
  // A specialisation the project adds inside namespace std names its base
  // from there.
  TTreeNode* size = trees_.AddClass("tuple_size", {}, "integral_constant");
  trees_.Rec(size)->Namespace = "std";
  trees_.Rec(size)->CppSyntax.Text =
      "\\f4\\s2 template <> struct tuple_size<Vec> : public integral_constant<int, 2>\\f0\\s0 ";
  rtf_->VclVersion = 7;
  // The distinction holds for the C++ file only. In C++ mode the four classes not marked external
  // give 4 errors; in Delphi mode all eleven and tuple_size do, giving 12.
  for (const TLanguageMode mode : {kModeCpp, kModeDelphi}) {
    SCOPED_TRACE(mode);
    log_.Clear();
    int errors = mode == kModeDelphi ? 1 : 0;  // tuple_size
    for (const auto& c : classes) errors += mode == kModeDelphi || !c.external;
    EXPECT_EQ(rtf_->GenerateRtf(Base(), mode), errors);
    for (const auto& c : classes) {
      const std::string line =
          std::string("Parent class not found: \"") + c.derivedFrom + "\" for class " + c.name;
      // Each class must give exactly one line, of the right kind: the first count asks for it, the
      // second rules out the other form.
      const bool warned = mode == kModeCpp && c.external;
      EXPECT_EQ(Count(warned ? "WARNING: " + line : line), 1) << c.name;
      EXPECT_EQ(Count(warned ? line : "WARNING: " + line), 0) << c.name;
    }
  }
}

// C++ tells names apart by case. The keyword void must not link to the topic Void, while string
// and String each lead to the topic spelled the same way.
TEST_F(GenerateRtfTest, CppSyntaxLinksOnlyTopicsOfTheWordsOwnCase) {
  trees_.AddClass("Void");
  trees_.AddClass("String");
  trees_.AddClass("string");
  TTreeNode* box = trees_.AddClass("Box");
  const std::string syntax = "\\f4\\s2 void put(string s, String t)\\f0\\s0 ";
  trees_.Rec(trees_.AddMember(box, KindMethod, "put"))->CppSyntax.Text = syntax;
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeCpp), 0);
  const std::string cpp = Slurp(Base() + ".rtf");
  EXPECT_EQ(cpp.find("\\uldb void}"), std::string::npos);
  EXPECT_NE(cpp.find("\\uldb string}{\\v string\\v0}"), std::string::npos);
  EXPECT_NE(cpp.find("\\uldb String}{\\v String\\v0}"), std::string::npos);
}

// With the topic tree set as the hierarchy's tree, loading would put the reference classes among
// the project's topics. The load is refused, so the node count stays the same and the file does
// not count as loaded, but the topic file is still generated without an error.
TEST_F(GenerateRtfTest, LoadIntoTheTopicTreeIsRefused) {
  trees_.AddClass("TFoo");
  trees_.AddMember(trees_.AddClass("TBar"), KindMethod, "Go");
  const int before = trees_.topics.Items.Count();
  ClassHierarchy.Tree = &trees_.topics;
  EXPECT_EQ(rtf_->GenerateRtf(Base(), kModeDelphi), 0);
  EXPECT_EQ(trees_.topics.Items.Count(), before);
  EXPECT_FALSE(ClassHierarchy.IsLoaded(HierarchyFile()));
}

// Goes through the worker and the default writers instead of calling the topic file writer
// directly. The tree, log and mode set on the worker have to reach it, and the base name again
// gets its ".rtf" there.
TEST_F(GenerateRtfTest, WinHelpPassWritesTheTopicFile) {
  trees_.AddClass("TFoo");
  TWinHelpFile worker;
  worker.TopicsTree = &trees_.topics;
  worker.Log = &log_;
  worker.LanguageMode = kModeDelphi;
  EXPECT_EQ(DefaultHelpSourceWriters().WriteTopicFile(worker, Base()), 0);
  EXPECT_EQ(Slurp(Base() + ".rtf").rfind("{\\rtf1", 0), 0u);
}

}  // namespace
}  // namespace qv::testing
