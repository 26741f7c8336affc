// Section, file and page tokens: the languages each mode shows, linked
// examples and overviews, further output files, the topic footer and the
// deletion of export files.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "flavourproject.h"
#include "model/topicsearch.h"
#include "recording.h"

namespace qv::testing_templates {
namespace {

namespace fs = std::filesystem;

// Builds on EngineFixture with the trees of a FlavourProject and a loaded reference hierarchy.
// Each test writes texts into topics, sets the engine's current topic, class or member, passes one
// template line through Line and compares the whole result, so a stray title, separator or line
// break fails it.
class SectionTokensTest : public EngineFixture {
 protected:
  // The body runs after ref and p are constructed, although they are declared further down, so the
  // addresses taken here belong to finished trees.
  SectionTokensTest() {
    engine.TopicsTree = &p.topics;
    engine.HierarchyTree = &p.hierarchy;
    engine.ContentsTree = &p.contents;
    engine.TopicIndex = std::make_unique<TTopicSearchList>(&p.topics);
    // The hierarchy goes into ClassHierarchy rather than into the engine. A result that converts
    // to false is the good one here, so the check must not be turned round.
    EXPECT_FALSE(ClassHierarchy.LoadHierarchy(ReferenceHierarchy::File()));
  }
  // Cuts off one closing CR LF and no more. The footer's own last line break therefore stays
  // visible: the footer test still expects "F\r\n" at the end.
  std::string Line(const std::string& line, TTreeNode* node = nullptr) {
    const std::string page = Scan({line}, node);
    return page.ends_with("\r\n") ? page.substr(0, page.size() - 2) : page;
  }

  ReferenceHierarchy ref;
  FlavourProject p;
};

// Each text is a different short string, so an expected page tells at once which language supplied
// which part. Syntax texts appear as plain text, examples inside the [RTF:...] mark.
TEST_F(SectionTokensTest, LanguagesByMode) {
  TSection& t = *Topic(p.TBCreate);
  t.DelphiSyntax.Text = "D";
  t.CppSyntax.Text = "C";
  t.CsSyntax.Text = "S";
  t.DelphiExample.Text = "dx";
  t.CppExample.Text = "cx";
  t.CsExample.Text = "sx";
  engine.CurrentTopic = &t;
  // Eight tags with seven bars between them. The bars are literal text, so a tag that yields
  // nothing still leaves its place visible, and its title must vanish with it.
  const std::string line =
      "<#syntax Title=T:>|<#delphi Title=d>|<#cpp>|<#csharp>|<#example Title=E:>|"
      "<#delphiexample>|<#cppexample>|<#csharpexample Title=s>";
  // Mode 0 shows Delphi, 1 C++, 6 C#, 4 all three and 2 none, which leaves the seven bars. In mode
  // 4 the combined tags join the languages with [BR], as in T:D[BR]C[BR]S, with the title once in
  // front.
  const struct {
    std::uint8_t Mode;
    std::string Page;
  } cases[] = {
      {0, "T:D|dD|||E:[RTF:dx]|[RTF:dx]||"},
      {1, "T:C||C||E:[RTF:cx]||[RTF:cx]|"},
      {2, "|||||||"},
      {4, "T:D[BR]C[BR]S|dD|C|S|E:[RTF:dx][BR][RTF:cx][BR][RTF:sx]|[RTF:dx]|[RTF:cx]|s[RTF:sx]"},
      {6, "T:S|||S|E:[RTF:sx]|||s[RTF:sx]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    engine.LanguageMode = c.Mode;
    EXPECT_EQ(Line(line, p.TBCreate), c.Page);
  }
  // Mode 4 skips a missing language without a second break.
  t.CppSyntax.Text.clear();
  // The loop ends with mode 6, where C# alone would show; the check of the break needs a mode that
  // joins languages.
  engine.LanguageMode = 4;
  EXPECT_EQ(Line("<#syntax Title=T:>", p.TBCreate), "T:D[BR]S");
}

// Each step plants a competing text that must not win, so the expected value proves which topic
// was read and not just that something was printed.
TEST_F(SectionTokensTest, LinkedExamplesAndOverviews) {
  engine.LanguageMode = 4;
  Topic(p.TB)->CsExample.Text = "tb example";
  Topic(p.TB)->Overview.Text = "tb overview";
  Topic(p.TB)->Description.Text = "tb description";
  TSection& paint = *Topic(p.TCPaint);
  paint.DelphiExample.Text = "own";
  // The spaces round the name must not stop the lookup. TB's C# example then replaces the topic's
  // own Delphi example "own".
  paint.LinkExample = " TB ";
  engine.CurrentTopic = &paint;
  EXPECT_EQ(Line("<#example Title=E:>", p.TCPaint), "E:[RTF:tb example]");
  // A link to an unknown topic does not fall back to the topic's own example: title and text both
  // disappear.
  paint.LinkExample = "Nowhere";
  EXPECT_EQ(Line("<#example Title=E:><#delphiexample>", p.TCPaint), "");

  // The declaring member's overview stands in for an inherited member's.
  Topic(p.TBColor)->Overview.Text = "declared";
  TSection& color = *Topic(p.TCColor);
  color.Overview.Text = "own";
  engine.CurrentTopic = &color;
  EXPECT_EQ(Line("<#overview Title=O:>", p.TCColor), "O:[RTF:declared]");

  // LinkTo: the overview follows the declaring member's, the description
  // the page topic's own.
  color.LinkTo = "TB";
  // This text is the decoy. With LinkTo set to TB the description comes from TB, while the
  // overview still comes from TBColor.
  Topic(p.TBColor)->Description.Text = "declared description";
  EXPECT_EQ(Line("<#overview>|<#description>", p.TCColor), "[RTF:declared]|[RTF:tb description]");

  // A class of the reference hierarchy has no topic: Value stands in.
  engine.CurrentTopic = nullptr;
  engine.CurrentClass = ref.Class();
  EXPECT_EQ(Line("<#overview Title=O: Value=\"From the library\">"), "O:From the library");
  engine.CurrentClass = nullptr;
  // With neither a topic nor a current class, Value is not used either, so both titles are
  // dropped.
  EXPECT_EQ(Line("<#overview Title=O: Value=x><#description Title=D:>"), "");
}

TEST_F(SectionTokensTest, PageMarkupAndFooter) {
  // The page break ignores its Title and After, so neither x nor y may show up in the result.
  EXPECT_EQ(Line("a<#page Title=x After=y>b<#endhead>c"), "a[PAGE]b<HR><br>c");

  // The footer text is itself template text of several lines, expanded when the tag is met. #Class
  // and #UnitName show which names are in force at that moment.
  engine.FooterText = "<#text Title=\"[#Class|#UnitName]\">\r\nF";
  engine.CurrentClassName = "TB";
  engine.CurrentUnitName = "UnitB";
  engine.CurrentMember = p.TBColor;
  engine.TemplateName = "Main";
  // Name puts TOther in place of the class TB and leaves the unit empty, hence [TOther|]. The
  // title is printed but After is not. The four checks that follow make sure that class, unit,
  // member and template name are back as they were, since the rest of the page depends on them.
  EXPECT_EQ(Line("<#footer Title=T: After=A Name=TOther>"), "T:[TOther|]\r\nF\r\n");
  EXPECT_EQ(engine.CurrentClassName, "TB");
  EXPECT_EQ(engine.CurrentUnitName, "UnitB");
  EXPECT_EQ(engine.CurrentMember, p.TBColor);
  EXPECT_EQ(engine.TemplateName, "Main");
  engine.FooterText.clear();
  EXPECT_EQ(Line("<#footer Title=T:>"), "");
}

// Runs Generate against real files in a temporary folder: Run writes the main template, and the
// tests then compare the files, the log and the returned number.
class FileTokensTest : public ::testing::Test {
 protected:
  FileTokensTest() : root(tmp / "Templates"), env("QUORVELTEMPLATES", root + "/") {
    engine.LogList = &log;
    engine.TopicsTree = &topics;
    engine.ContentsTree = &contents;
    // The base folder is the parent of the export folder, so a name resolved from the wrong one of
    // the two ends up somewhere else and is noticed.
    engine.BaseFolder = tmp / "Project";
    engine.DeleteList = &deleteList;
    fs::create_directories(engine.BaseFolder);
    AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
    out = tmp / "Project/Out";
    fs::create_directories(out);
  }
  // The tests read the result as the number of errors. Messages that are not errors leave it at 0.
  int Run(const std::string& main) {
    WriteFile(root + "/Set/main.htm", main);
    return engine.Generate(out + "/", out + "/Lib.tpc", "Set", 0);
  }
  // Leaves out the progress lines, so that tests can compare the remaining messages exactly and in
  // order.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < log.Count(); ++i)
      if (log.Line(i) != "Caching symbols..." && !log.Line(i).starts_with("Expanding template"))
        lines.push_back(log.Line(i));
    return lines;
  }

  // Order matters: root is built from tmp and env from root, and engine comes last so that it is
  // destroyed before the log, trees and list it points to.
  TempFolder tmp;
  std::string root;
  ScopedEnv env;
  TMessageLog log;
  TTreeView topics{"topics"};
  TTreeView contents{"contents"};
  TStringList deleteList;
  std::string out;
  TRecordingTemplate engine;
};

TEST_F(FileTokensTest, FileOpensExpandsAndCloses) {
  WriteFile(root + "/Set/part.htm", "part of <#projname>\r\n");
  // The name is Name plus Suffix plus .htm unless Ext gives another ending: extra and _1 make
  // extra_1.htm. Neither the text after a file tag nor its line break reaches the main page. A
  // missing Template or Name is logged, yet the result stays 0.
  EXPECT_EQ(Run("before\r\n<#file Name=extra Template=part Suffix=_1>after\r\n"
                "<#file Name=data Ext=.txt Template=part>\r\n"
                "<#file Name=nothing>\r\n<#file Template=part>\r\n"),
            0);
  EXPECT_EQ(ReadText(out + "/Lib.htm"), "before\r\n");
  EXPECT_EQ(ReadText(out + "/extra_1.htm"), "part of Lib\r\n");
  EXPECT_EQ(ReadText(out + "/data.txt"), "part of Lib\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"No Template specified for <#File> Token",
                                                  "No Name specified for <#File> Token"}));
  EXPECT_FALSE(engine.HasOutput());
  EXPECT_EQ(engine.IncludeStack->Count(), 0);
}

TEST_F(FileTokensTest, RecursiveFileStillMakesItsFile) {
  // The template calls itself in capitals, so the recursion check has to ignore case.
  WriteFile(root + "/Set/loop.htm", "loop<#file Name=inner Template=LOOP>\r\n");
  EXPECT_EQ(Run("<#file Name=outer Template=loop>\r\n"), 1);  // the recursion's error line
  EXPECT_EQ(ReadText(out + "/outer.htm"), "loop");
  EXPECT_EQ(ReadText(out + "/inner.htm"), "");
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"ERROR: recursive template: LOOP in template: loop"}));
  EXPECT_EQ(engine.IncludeStack->Count(), 0);
}

TEST_F(FileTokensTest, DeleteAndPreDeleteStayInTheExportFolder) {
  const std::string sentinel = tmp / "Project/Sentinel";
  WriteFile(sentinel + "/keep.htm", "x");
  WriteFile(out + "/old.htm", "x");
  WriteFile(out + "/sub/old.htm", "x");
  WriteFile(out + "/CVS/Entries.htm", "x");
  WriteFile(out + "/Lib.htm", "previous");
  // Names count from the export folder, not from the project's.
  EXPECT_EQ(Run("page<#predelete Name=*.*>\r\n"
                "<#predelete Name=..\\Sentinel\\*.*>\r\n<#predelete Name=..\\..\\Project\\*.*>\r\n"
                "<#predelete Name=\\tmp\\*.*>\r\n<#predelete>\r\n"
                "<#delete Name=*.tmp><#delete Name=..\\Sentinel\\*.*><#delete Name=/etc/x>\r\n"),
            0);
  // Six template lines leave six line breaks, because the delete tags print nothing. Lib.htm,
  // being written at that moment, survives the *.* that removes old.htm and sub/old.htm, and so
  // does the CVS folder.
  EXPECT_EQ(ReadText(out + "/Lib.htm"), "page\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"CVS/Entries.htm", "Lib.htm"}));
  EXPECT_TRUE(fs::exists(sentinel + "/keep.htm"));
  // The names that lead outside are not passed on to the delete list.
  EXPECT_EQ(deleteList.Text(), "*.tmp\r\n");
  const auto lines = LogLines();
  // Stops the test here if the count differs, since the lines below index the list up to 3.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(
      lines[0].starts_with("Refused to delete files outside the export folder: ..\\Sentinel"));
  EXPECT_TRUE(lines[1].starts_with("Refused to delete files outside the export folder: ..\\.."));
  EXPECT_EQ(lines[2], "No files specified to Pre-Delete: Name empty");
  EXPECT_TRUE(
      lines[3].starts_with("Refused to delete files outside the export folder: ..\\Sentinel"));
}

// A template set or an export folder may hold symbolic links: nothing is
// read, copied or deleted through them outside their folder.
TEST_F(FileTokensTest, LinksLeadNothingOutOfTheSetOrTheExportFolder) {
  const std::string outside = tmp / "Outside";
  WriteFile(outside + "/secret.txt", "SECRET");
  WriteFile(outside + "/x.htm", "LEAKED");
  WriteFile(outside + "/sentinel.htm", "keep");
  WriteFile(root + "/Set/style.css", "css");
  fs::create_symlink(outside + "/secret.txt", root + "/Set/leak.css");
  fs::create_directory_symlink(outside, root + "/Set/inc");
  fs::create_directory_symlink(outside, out + "/linked");
  EXPECT_EQ(Run("page<#copy Name=*.css><#copy Name=inc\\*.*>\r\n"
                "<#file Name=a Template=inc/x><#file Name=b Template=../../Outside/x>\r\n"
                "<#predelete Name=linked\\*.*>\r\n"),
            4);  // one per refused name, as logged
  EXPECT_EQ(ReadText(out + "/style.css"), "css");
  EXPECT_FALSE(fs::exists(out + "/leak.css"));
  EXPECT_FALSE(fs::exists(out + "/inc"));
  // Looks for a single capital L or S, which SECRET and LEAKED contain and the pages of this set
  // do not. New template text here must avoid both letters.
  for (const std::string& page : FilesBelow(out))
    EXPECT_EQ(ReadText(out + "/" + page).find_first_of("LS"), std::string::npos) << page;
  // The predelete through the linked folder must leave all three outside files in place.
  EXPECT_EQ(FilesBelow(outside), (std::vector<std::string>{"secret.txt", "sentinel.htm", "x.htm"}));
  const auto lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "ERROR: Template outside the template set refused: Set\\inc/x.htm"),
            lines.end());
}

}  // namespace
}  // namespace qv::testing_templates
