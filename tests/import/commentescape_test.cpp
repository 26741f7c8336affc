// Comment text reaches the topics exactly as the author wrote it: backslashes,
// braces and 8-bit characters of a comment survive the import into section
// RTF (read back as text) and into the plain lists, in every comment style,
// and the links that the documentation tags build stay links.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/cppimport.h"
#include "import/pasimport.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/rtfreader.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "services/options.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using Link = std::pair<std::string, std::string>;  // visible text, target
using Links = std::vector<Link>;

// The visible text of a stored section, without the final paragraph end.
std::string Visible(const std::string& rtf) {
  // Every trailing newline goes, not just one, so "abc\n\n" compares as "abc", and a test cannot
  // tell how many empty paragraphs end a section. Newlines inside the text stay and count in the
  // comparison.
  std::string text = RtfToPlainText(rtf);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The links of a stored section: underlined protected text, then hidden text.
class LinkCollector : public RtfListener {
 public:
  // Works as a small state machine over the runs of a section: protected underlined runs gather in
  // visible_, and the hidden run after them closes the link. The runs "the bar" (protected,
  // underlined) and "TBar" (hidden) give the pair {"the bar", "TBar"}. Either part may arrive in
  // several runs, so both are appended to.
  void Text(std::string_view utf8, const RtfCharFormat& f) override {
    if (f.hidden) {
      // Only the first hidden run of a row opens a link; the following ones extend its target.
      // With no link text gathered before it, the link still counts, with an empty visible text,
      // and so fails the comparison.
      if (!inTarget_) links.emplace_back(std::move(visible_), "");
      inTarget_ = true;
      links.back().second += utf8;
      // A moved-from string has an unspecified value, so it is emptied before the next link text
      // is gathered.
      visible_.clear();
      return;
    }
    // A visible run ends the target, so the next hidden run starts a new link.
    inTarget_ = false;
    // Both marks are required. Any other visible run drops what was gathered, so ordinary text
    // between a link's text and hidden text breaks the pair.
    if (f.protect && f.underline != RtfUnderline::None)
      visible_ += utf8;
    else
      visible_.clear();
  }
  // Paragraph ends leave the state alone: a link text that runs across one is still gathered as
  // one.
  void ParagraphEnd(const RtfParaFormat&) override {}
  Links links;

 private:
  std::string visible_;
  bool inTarget_ = false;
};

// The collector must outlive the reader, which calls back into it; links come out in the order of
// the text.
Links LinksOf(const std::string& rtf) {
  LinkCollector c;
  RtfReader reader(c);
  reader.Read(rtf);
  return c.links;
}

// What the author writes, as the source file holds it (Windows-1252), and as
// the sections show it (UTF-8).
const std::string kPath = R"(C:\temp\new)";
// In RTF two backslashes stand for one, so a share name stored without escaping would lose one of
// its leading pair.
const std::string kShare = R"(\\server\share)";
// One byte in the source file; the section must show the same letter as the two UTF-8 bytes below.
const std::string kWord = "caf\xE9";
const std::string kWordUtf8 = "caf\xC3\xA9";
const std::string kText = kPath + " a { b c } d " + kShare + " " + kWord;
const std::string kTextUtf8 = kPath + " a { b c } d " + kShare + " " + kWordUtf8;
// A brace comment of Pascal cannot hold its closing brace.
const std::string kBraceText = kPath + " a { b " + kShare + " " + kWord;
// The opening brace has no partner here. Stored unescaped, it would open an RTF group that nothing
// closes.
const std::string kBraceTextUtf8 = kPath + " a { b " + kShare + " " + kWordUtf8;

// Plain means that none of the three tag styles is switched on.
enum class Style { Plain, XmlDoc, JavaDoc, PasDoc };

// One source file to import and what its topic must hold afterwards. An empty overview or
// description is itself an expectation: the section must show nothing.
struct Case {
  const char* name;
  const char* ext;  // "pas" or "h"
  Style style;
  int commentPos;  // 0 comments before declarations, 1 after
  // Holds the bytes of the file, so it is built from the Windows-1252 constants, while the
  // expected section texts use the UTF-8 ones.
  std::string source;
  const char* topic;
  std::string overview;  // visible text
  std::string description;
  // Looked for as a part of the syntax section; empty skips the check.
  std::string syntax;  // of the importer's language
  Links links;         // of overview and description, in that order
};

// The declarations land directly after "type", so they must be type declarations; a comment at
// their start stands before the first type's name.
std::string PasUnit(const std::string& decls) {
  return "unit U;\ninterface\ntype\n" + decls + "implementation\nend.\n";
}

// The order in a test is Options, then Import, then At. Options calls CreateGlobals, so topics
// must be looked up after the last call of it, and option changes of a test's own come after it
// too.
class CommentEscape : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
    deleted.SetSorted(true);
    // An empty folder name would make Import write to the root, as "/u.h", so the test stops here.
    ASSERT_FALSE(temp.Path().empty());
    tempDir = temp.Path();
  }
  // Runs before the fixture's members are destroyed, so queued calls still find the globals and
  // lists alive.
  void TearDown() override { MainThreadQueue::Instance().Drain(); }
  // Work still queued from the case before is run first, ahead of CreateGlobals. All three style
  // boxes are assigned, not just the chosen one, so no two are ever on together.
  void Options(Style style, int commentPos) {
    MainThreadQueue::Instance().Drain();
    CreateGlobals();
    OptionsForm->IgnoreAllComments.Checked = false;
    OptionsForm->DefaultSection.ItemIndex = 1;  // Overview
    OptionsForm->CommentPos.ItemIndex = commentPos;
    OptionsForm->FunctionComments.ItemIndex = 2;
    OptionsForm->XmlDoc.Checked = style == Style::XmlDoc;
    OptionsForm->JavaDoc.Checked = style == Style::JavaDoc;
    OptionsForm->PasDoc.Checked = style == Style::PasDoc;
  }
  // The text is written byte for byte and the extension picks the importer: "pas" is Pascal,
  // anything else C++. Imports with the same name and extension overwrite each other's file, which
  // is why a second file within one case needs its own name.
  void Import(const std::string& ext, const std::string& text, bool examples = false,
              const std::string& name = "u") {
    const std::string path = tempDir + "/" + name + "." + ext;
    WriteFileBytes(path, text);
    if (ext == "pas") {
      TPasImport imp(nullptr);
      imp.UnitList = &units;
      imp.DeletedTopics = &deleted;
      imp.ExamplesMode = examples;
      imp.ImportFile(path);
    } else {
      TCppImport imp(nullptr);
      imp.DeletedTopics = &deleted;
      imp.ExamplesMode = examples;
      imp.ImportFile(path);
    }
  }
  // Null when the path leads to no topic, so callers assert before they use the result. The path
  // is dotted, as in "TFoo.Run".
  TSection* At(const std::string& path) {
    TTreeNode* n = FindTopicByPath(QuorvelForm->TopicsTreeView, path);
    return n ? n->RecordAs<TSection>() : nullptr;
  }

  // Declared first and so destroyed last, after the lists and the folder below.
  GlobalsScope globals;
  TUnitList units;
  TStringList deleted;
  testing::TempFolder temp;  // removed with what the test wrote there
  std::string tempDir;
};

TEST_F(CommentEscape, SectionsShowTheCommentAsWritten) {
  // Some expectations are less than obvious. After a see tag the blank is not kept, hence
  // "TBar.Runend". Link targets are dotted whatever the source wrote: "TBar::Run" becomes
  // "TBar.Run", and "TBar#Run(int)" inside namespace N becomes "N.TBar.Run". In the anchor case
  // 998 letters and the two characters of an escaped backslash make 1000; the expected text loses
  // the backslash and the "y" whole, never half an escape.
  const Case cases[] = {
      {"pascal line comment before",
       "pas",
       Style::Plain,
       0,
       PasUnit("  // " + kText + "\n  TFoo = class\n  end;\n"),
       "TFoo",
       kTextUtf8,
       "",
       "",
       {}},
      {"pascal block comment before a method",
       "pas",
       Style::Plain,
       0,
       PasUnit("  TFoo = class\n  public\n    (* " + kText + " *)\n    procedure Run;\n  end;\n"),
       "TFoo.Run",
       kTextUtf8,
       "",
       "",
       {}},
      {"pascal brace comment after a method",
       "pas",
       Style::Plain,
       1,
       PasUnit("  TFoo = class\n  public\n    procedure Run; { " + kBraceText + " }\n  end;\n"),
       "TFoo.Run",
       kBraceTextUtf8,
       "",
       "",
       {}},
      {"pasdoc: abstract, inline link, then a second comment",
       "pas",
       Style::PasDoc,
       0,
       PasUnit("  { " + kBraceText +
               " @link(TBar the bar) }\n  // c } d \\x\n  TFoo = class\n  end;\n"),
       "TFoo",
       kBraceTextUtf8 + " the bar",
       "c } d \\x",
       "",
       {{"the bar", "TBar"}}},
      {"pascal xmldoc with see",
       "pas",
       Style::XmlDoc,
       0,
       PasUnit("  /// <summary>" + kText +
               " <see cref=\"TBar.Run\"/> end</summary>\n"
               "  /// <remarks>c } d</remarks>\n  TFoo = class\n  end;\n"),
       "TFoo",
       kTextUtf8 + " TBar.Runend",
       "c } d",
       "",
       {{"TBar.Run", "TBar.Run"}}},
      {"c++ line comment before",
       "h",
       Style::Plain,
       0,
       "// " + kText + "\nclass TFoo {\n};\n",
       "TFoo",
       kTextUtf8,
       "",
       "",
       {}},
      {"c++ trailing comment after a member",
       "h",
       Style::Plain,
       1,
       "class TFoo {\npublic:\n  void Run(); // " + kText + "\n};\n",
       "TFoo.Run",
       kTextUtf8,
       "",
       "",
       {}},
      {"c++ block comment before a member",
       "h",
       Style::Plain,
       0,
       "class TFoo {\npublic:\n  /* " + kText + " */\n  void Run();\n};\n",
       "TFoo.Run",
       kTextUtf8,
       "",
       "",
       {}},
      {"c++ comment in a parameter list",
       "h",
       Style::Plain,
       0,
       "class TFoo {\npublic:\n  void Run(int a, // " + kPath + " {x}\n    int b);\n};\n",
       "TFoo.Run",
       "",
       "",
       "a: " + kPath + " {x}",
       {}},
      {"c++ xmldoc: summary with see, remarks",
       "h",
       Style::XmlDoc,
       0,
       "/// <summary>" + kText +
           "\n/// <see cref=\"TBar::Run\"/> end</summary>\n/// <remarks>c } d " + kShare +
           "</remarks>\nclass TFoo {\n};\n",
       "TFoo",
       kTextUtf8 + " TBar.Runend",
       "c } d " + kShare,
       "",
       {{"TBar.Run", "TBar.Run"}}},
      {"c++ javadoc with a link and a see tag",
       "h",
       Style::JavaDoc,
       0,
       "namespace N {\n/** " + kText + " {@link TBar#Run(int) run " + kShare +
           "} tail\n * @see TBar\n */\n"
           "class TFoo {\n};\n}\n",
       "TFoo",
       kTextUtf8 + " run " + kShare + " tail",
       "",
       "",
       {{"run " + kShare, "N.TBar.Run"}}},
      {"an anchor's visible text cut inside an escape",
       "h",
       Style::Plain,
       0,
       "// <A HREF=\"TBar\">" + std::string(998, 'x') + "\\y</A> end\nclass TFoo {\n};\n",
       "TFoo",
       std::string(998, 'x') + " end",
       "",
       "",
       {{std::string(998, 'x'), "TBar"}}},
      {"c++ javadoc after a member",
       "h",
       Style::JavaDoc,
       1,
       "class TFoo {\npublic:\n  void Run(); /** " + kText + " */\n};\n",
       "TFoo.Run",
       kTextUtf8,
       "",
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases reuse the topic TFoo, so each one sets up the globals anew before its import.
    Options(c.style, c.commentPos);
    Import(c.ext, c.source);
    TSection* r = At(c.topic);
    // A missing topic ends the whole test, not just this case, since the lines below read through
    // the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Visible(r->Overview.Text), c.overview) << r->Overview.Text;
    EXPECT_EQ(Visible(r->Description.Text), c.description) << r->Description.Text;
    const std::string& syntax =
        std::string(c.ext) == "pas" ? r->DelphiSyntax.Text : r->CppSyntax.Text;
    if (!c.syntax.empty()) {
      EXPECT_NE(Visible(syntax).find(c.syntax), std::string::npos) << syntax;
    }
    // The lists are compared in sequence, so overview links must come before those of the
    // description. An empty expected list means that no link may appear.
    Links links = LinksOf(r->Overview.Text);
    for (Link& l : LinksOf(r->Description.Text)) links.push_back(std::move(l));
    EXPECT_EQ(links, c.links);
  }
}

// The see-also and keyword lists, the link fields and the see-also entries of
// the documentation tags hold plain text, not RTF.
TEST_F(CommentEscape, ListsAndLinkFieldsHoldThePlainText) {
  struct ListCase {
    const char* name;
    const char* ext;
    Style style;
    std::string source;
    std::vector<std::string> seeAlso;
    std::vector<std::string> keywords;
    std::string linkTo;
  };
  // Semicolons separate the entries of a list. In the link field "C:\a::b" is expected as
  // "C:\a.b": the double colon turns into a dot, the single one after the drive stays.
  const std::string tokens = "// See: " + kPath + "; a{b}\n// Keywords: " + kShare + "; x}y; " +
                             kWord + "\n// LinkTo: C:\\a::b\n";
  // The accented keyword is expected as kWord, the single source byte, and not as the UTF-8 form
  // that sections show.
  const ListCase cases[] = {
      {"pascal section tokens",
       "pas",
       Style::Plain,
       PasUnit(tokens + "  TFoo = class\n  end;\n"),
       {kPath, "a{b}"},
       {kShare, kWord, "x}y"},
       "C:\\a.b"},
      {"c++ section tokens",
       "h",
       Style::Plain,
       tokens + "class TFoo {\n};\n",
       {kPath, "a{b}"},
       {kShare, kWord, "x}y"},
       "C:\\a.b"},
      {"xmldoc seealso",
       "h",
       Style::XmlDoc,
       "/// <summary>s</summary>\n/// <seealso cref=\"A\\B::C\"/>\nclass TFoo {\n};\n",
       {"A\\B.C"},
       {},
       ""},
      {"javadoc see",
       "h",
       Style::JavaDoc,
       "/** s\n * @see A\\B#C\n */\nclass TFoo {\n};\n",
       {"A\\B.C"},
       {},
       ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options(c.style, 0);
    // Taken after Options, which calls CreateGlobals, so that it refers to the current form's
    // list.
    TListBox& t = OptionsForm->TokenListBox;
    // Leaves just the three tokens added below, spelled as in the test sources.
    t.Items.Clear();
    t.AddItem("See", csSeeAlso);
    t.AddItem("Keywords", csKeywords);
    t.AddItem("LinkTo", csLinkedTo);
    Import(c.ext, c.source);
    TSection* r = At("TFoo");
    ASSERT_NE(r, nullptr);
    // Sorted copies on both sides make the comparison independent of list order, while a missing
    // or doubled entry still fails.
    auto entries = [](const TStringList& l) {
      std::vector<std::string> v;
      for (int i = 0; i < l.Count(); ++i) v.push_back(l.Strings(i));
      std::sort(v.begin(), v.end());
      return v;
    };
    std::vector<std::string> seeAlso = c.seeAlso, keywords = c.keywords;
    std::sort(seeAlso.begin(), seeAlso.end());
    std::sort(keywords.begin(), keywords.end());
    EXPECT_EQ(entries(*r->SeeAlso), seeAlso);
    EXPECT_EQ(entries(*r->Keywords), keywords);
    EXPECT_EQ(r->LinkTo, c.linkTo);
  }
}

// Example files: the description is comment text, the code is coloured,
// which escapes it once; both show what the file holds.
TEST_F(CommentEscape, ExamplesShowDescriptionAndCodeAsWritten) {
  // Has backslashes and a brace inside a string, and a brace pair outside one, so differently
  // coloured parts all need the escaping. The same line serves both languages.
  const std::string code = "  s := 'C:\\temp\\new'; { a } b := '}';";
  const std::string description =
      "// example: TFoo\n// " + kPath + " {x} " + kWord + "\n// codeexample:\n";
  for (const char* ext : {"pas", "h"}) {
    SCOPED_TRACE(ext);
    const bool pas = std::string(ext) == "pas";
    Options(Style::Plain, 0);
    // This import makes the topic that the "example: TFoo" line of the second file names. Options
    // must not be called between the two.
    Import(ext, pas ? PasUnit("  TFoo = class\n  end;\n") : "class TFoo {\n};\n");
    Import(ext, description + code + "\n// endexample:\n", true, "example");
    TSection* r = At("TFoo");
    ASSERT_NE(r, nullptr);
    const std::string& stored = pas ? r->DelphiExample.Text : r->CppExample.Text;
    // The marker lines are gone, description and code are one newline apart, and the code keeps
    // its two leading blanks.
    EXPECT_EQ(Visible(stored), kPath + " {x} " + kWordUtf8 + "\n" + code) << stored;
  }
}

}  // namespace
}  // namespace qv
