// The help project file: golden files for the two window layouts, and the
// lines that depend on the project (default topic, language, map).
#include "output/helpproj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output/helpsourceerror.h"
#include "tests/output/outputtrees.h"

namespace qv {
namespace {

using testing::OutputTrees;
using testing::Slurp;
using testing::TempFolder;

// Three window definitions in one string, separated by CR LF and with no line end after the last.
// Captions, geometry and colours are partly empty or zero, so the golden files also show how the
// writer completes them.
const char kWindows[] =
    "Main=\"Help\",(0,0,0,0),0,(r16777215),(r16777215),0\r\n"
    "Pme=\"\",(0,0,0,0),4,\r\n"
    "Example=\"\",(0,0,0,0),4,";

// Splits at CR LF and drops the line ends. After the loop, start stands behind the last CR LF, so
// the expectation fails when text is left over: "A\r\nB\r\n" ends with start at 6, the size, while
// "A\r\nB" stops at 3 of 4. Empty text passes and gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return out;
}

// The lines from `first` up to (not including) the next "[" section line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& first) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines) {
    // The header itself is not collected, and it must match the whole line, brackets included.
    if (l == first) {
      in = true;
    } else if (in && !l.empty() && l[0] == '[') {
      break;
    } else if (in) {
      out.push_back(l);
    }
  }
  // A missing section and an empty one both come back as an empty list. A test that must tell them
  // apart has to search the lines itself, as NoTopicIdsLeaveTheMapEmpty does.
  return out;
}

// The line that begins with `key`, or "" when none does.
std::string LineOf(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& l : lines)
    if (l.rfind(key, 0) == 0) return l;
  return {};
}

class HelpProjTest : public ::testing::Test {
 protected:
  // Create gets no topic id, and the ids 3, 4 and 2 do not rise in tree order. The map test can
  // therefore tell tree order from number order and see that members without an id are left out.
  void SetUp() override {
    TTreeNode* foo = trees.AddClass("TFoo", "Foo");
    caption = trees.AddMember(foo, KindProperty, "Caption");
    trees.AddMember(foo, KindMethod, "Create");
    TTreeNode* bar = trees.AddClass("TBar");
    OutputTrees::Rec(foo)->TopicId = 3;
    OutputTrees::Rec(caption)->TopicId = 4;
    OutputTrees::Rec(bar)->TopicId = 2;
  }

  // BaseName carries the folder but no extension; the writer adds ".hpj". The input points to the
  // fixture's own tree, so it must not outlive the test.
  THelpProjectInput Input(const std::string& name = "Compsd7") const {
    THelpProjectInput in;
    in.BaseName = tmp / name;
    in.TopicsTree = &trees.topics;
    in.Title = "Comps Help";
    in.VclVersion = 7;
    return in;
  }
  // For runs that must succeed: expects a result of 0 and reads the file back. A second call with
  // the same base name overwrites the first file, so compare the returned lines, not the file.
  std::vector<std::string> Write(const THelpProjectInput& in) const {
    EXPECT_EQ(THelpProj().WriteHelpProject(in), 0);
    return Lines(Slurp(in.BaseName + ".hpj"));
  }

  OutputTrees trees;
  TTreeNode* caption = nullptr;
  TempFolder tmp;
};

TEST_F(HelpProjTest, GoldenFiles) {
  const struct {
    int version;
    bool windows;
    const char* golden;
  } cases[] = {
      {5, false, "v5_builtin.hpj"},
      {5, true, "v5_windows.hpj"},
      {7, false, "v7_builtin.hpj"},
      {7, true, "v7_windows.hpj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    THelpProjectInput in = Input("Compsd" + std::to_string(c.version));
    in.VclVersion = c.version;
    in.Copyright = "Copyright (c) 2026 Kestrane";
    in.Citation = "From the Comps help";
    in.DefaultTopic = "TFoo";
    // Left empty, the definitions make the writer fall back on its built-in windows, which is the
    // layout of the "builtin" golden files.
    if (c.windows) in.WindowDefinitions = kWindows;
    THelpProj().WriteHelpProject(in);
    testing::ExpectGolden(Slurp(in.BaseName + ".hpj"), c.golden);
  }
}

TEST_F(HelpProjTest, OlderVersionsColourTheMainWindow) {
  THelpProjectInput in = Input();
  in.VclVersion = 4;
  EXPECT_EQ(Section(Write(in), "[WINDOWS]").at(0),
            "Main=\"Comps Help\",(425,350,580,615),27904,,(r12632256),f2");
  // No version chosen is no old version: the current windows.
  in.VclVersion = 0;
  // Both inputs use the same base name. That is harmless here because Write returns the lines of
  // one run before the other run starts.
  THelpProjectInput current = Input();
  current.VclVersion = 7;
  EXPECT_EQ(Section(Write(in), "[WINDOWS]"), Section(Write(current), "[WINDOWS]"));
}

TEST_F(HelpProjTest, EmptyTitleIsTheFileName) {
  THelpProjectInput in = Input();
  in.Title.clear();
  const std::vector<std::string> lines = Write(in);
  EXPECT_EQ(LineOf(lines, "TITLE="), "TITLE=Compsd7");
  for (const std::string& w : Section(lines, "[WINDOWS]"))
    EXPECT_NE(w.find("=\"Compsd7\","), std::string::npos) << w;
  EXPECT_EQ(LineOf(lines, "COPYRIGHT"), "");
  EXPECT_EQ(LineOf(lines, "CITATION"), "");
}

// A topic is found as class or class and member, with or without the unit in front and in any
// case, but the line always carries the stored spelling. A member without its class, such as
// "Caption", matches nothing, and then no CONTENTS line is written. In the context string the dot
// becomes "_" and "+" becomes "_PLUS_".
TEST_F(HelpProjTest, DefaultTopicContext) {
  TTreeNode* plus = trees.AddClass("A+B");
  trees.AddMember(plus, KindMethod, "operator+");
  const struct {
    const char* topic;
    const char* line;
  } cases[] = {
      {"Foo.TFoo.Caption", "CONTENTS=TFoo_Caption;"},
      {"TFoo.Caption", "CONTENTS=TFoo_Caption;"},  // without its unit
      {"tfoo.caption", "CONTENTS=TFoo_Caption;"},
      {"TFoo", "CONTENTS=TFoo;"},
      {"Foo.TFoo", "CONTENTS=TFoo;"},
      {"TBar", "CONTENTS=TBar;"},
      {"A+B.operator+", "CONTENTS=A_PLUS_B_operator_PLUS_;"},
      {"TMissing", ""},
      {"Caption", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    THelpProjectInput in = Input();
    in.DefaultTopic = c.topic;
    EXPECT_EQ(LineOf(Write(in), "CONTENTS="), c.line);
  }
}

// The language is written in hex, so 2057 gives 0x809, and 0 stays a plain 0. The second number
// adds 2 for non-spacing marks and 4 for symbols: both flags give 0x6.
TEST_F(HelpProjTest, LanguageAndCharset) {
  const struct {
    int language;
    bool nonSpacing, symbols;
    int charset;
    const char* lcid;
    const char* charsetLine;
  } cases[] = {
      {2057, false, false, 0, "LCID=0x809 0 0", "CHARSET=0"},
      {1033, true, true, 238, "LCID=0x409 0x6 0", "CHARSET=238"},
      {1031, true, false, 0, "LCID=0x407 0x2 0", "CHARSET=0"},
      {0, false, true, 0, "LCID=0 0x4 0", "CHARSET=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lcid);
    THelpProjectInput in = Input();
    in.HelpLanguage = c.language;
    in.IgnoreNonSpacing = c.nonSpacing;
    in.IgnoreSymbols = c.symbols;
    in.Charset = c.charset;
    const std::vector<std::string> lines = Write(in);
    EXPECT_EQ(LineOf(lines, "LCID="), c.lcid);
    EXPECT_EQ(LineOf(lines, "CHARSET="), c.charsetLine);
  }
}

TEST_F(HelpProjTest, MapNamesWhatTheTopicFileDefines) {
  TTreeNode* plus = trees.AddClass("A+B");
  TTreeNode* op = trees.AddMember(plus, KindMethod, "operator+");
  OutputTrees::Rec(plus)->TopicId = 7;
  OutputTrees::Rec(op)->TopicId = 8;
  OutputTrees::Rec(caption->Parent())->TopicId = 9;  // a group node is never mapped
  EXPECT_EQ(Section(Write(Input()), "[MAP]"),
            (std::vector<std::string>{"TFoo=3", "TFoo_Caption=4", "TBar=2", "A_PLUS_B=7",
                                      "A_PLUS_B_operator_PLUS_=8"}));
}

TEST_F(HelpProjTest, NoTopicIdsLeaveTheMapEmpty) {
  OutputTrees empty;
  THelpProjectInput in = Input();
  in.TopicsTree = &empty.topics;
  const std::vector<std::string> lines = Write(in);
  const auto map = std::find(lines.begin(), lines.end(), "[MAP]");
  // Must stop the test here, since the next line reads the element behind the one found.
  ASSERT_NE(map, lines.end());
  EXPECT_EQ(*(map + 1), "[CONFIG]");
}

// The input uses bare LF, the file CR LF. The line end after the last definition must not add an
// empty line to the section.
TEST_F(HelpProjTest, WindowDefinitionsAreCopiedLineByLine) {
  THelpProjectInput in = Input();
  in.WindowDefinitions = "Main=\"A\",(1,2,3,4),0,(r1),(r2),0\nPme=\"B\"\n";
  EXPECT_EQ(Section(Write(in), "[WINDOWS]"),
            (std::vector<std::string>{"Main=\"A\",(1,2,3,4),0,(r1),(r2),0", "Pme=\"B\""}));
}

// Each part is completed on its own. The Popup line keeps its caption and colours and only its
// all-zero geometry is replaced, and the Pme line gets other defaults than Main. A system colour
// is the high bit plus an index: -2147483643 is index 5, the window colour, -2147483624 is index
// 24, the info background, and -2147483515 is index 133, which is unknown.
TEST_F(HelpProjTest, WindowLinesTheCompilerCannotUseAreCompleted) {
  const struct {
    const char* line;
    const char* written;
  } cases[] = {
      // The window page's default lines: caption, geometry and colours.
      {"Main=\"\",(0,0,0,0),0,", "Main=\"T\",(425,350,580,615),0,(r16777215),(r16777215),0"},
      {"Pme=\"\",(0,0,0,0),4,", "Pme=\"T\",(210,350,210,600),4,(r14811135),(r12632256),0"},
      {"Popup=\"P\",(0,0,0,0),0,(r255),(r65280),1",
       "Popup=\"P\",(425,350,580,615),0,(r255),(r65280),1"},
      // System colours (window, info background; an unknown index is white).
      {"Example=\"E\",(1,2,3,4),0,(r-2147483643),(r-2147483624),0",
       "Example=\"E\",(1,2,3,4),0,(r16777215),(r14811135),0"},
      {"Main=\"M\",(1,2,3,4),0,(r-2147483515),(r5),0", "Main=\"M\",(1,2,3,4),0,(r16777215),(r5),0"},
      // Lines the compiler reads stay as written.
      {"Main=\"A\",(1,2,3,4),0,(r1),(r2),0", "Main=\"A\",(1,2,3,4),0,(r1),(r2),0"},
      {"Pme=\"B\"", "Pme=\"B\""},
  };
  for (const auto& c : cases) {
    THelpProjectInput in = Input();
    in.Title = "T";
    in.WindowDefinitions = c.line;
    EXPECT_EQ(Section(Write(in), "[WINDOWS]"), (std::vector<std::string>{c.written})) << c.line;
  }
}

TEST_F(HelpProjTest, UnwritableFileThrowsAndKeepsTheFolder) {
  THelpProjectInput in = Input();
  // A folder that already has the output file's name makes writing fail. The writer must report
  // this by throwing and must not remove the folder to make room.
  std::filesystem::create_directory(in.BaseName + ".hpj");
  EXPECT_THROW(THelpProj().WriteHelpProject(in), EHelpSourceError);
  EXPECT_TRUE(std::filesystem::is_directory(in.BaseName + ".hpj"));
}

}  // namespace
}  // namespace qv
