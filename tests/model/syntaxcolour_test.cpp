/*
 * Checks that source text in three languages becomes RTF with bold keywords, coloured C++
 * preprocessor lines and escaped braces and backslashes. Results are compared byte for byte with
 * handwritten bodies and with golden files, and a brace count covers unfinished input. The keyword
 * lists outlive a single colourer, so the tests that add words run in a fixture that switches the
 * data folder and reloads the lists before and after.
 */
#include "model/syntaxcolour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

enum class Lang { Pascal, Cpp, Cs };

std::unique_ptr<SyntaxColor> MakeColourer(Lang lang) {
  switch (lang) {
    case Lang::Pascal:
      return std::make_unique<PascalSyntaxColor>();
    case Lang::Cpp:
      return std::make_unique<CppSyntaxColor>();
    case Lang::Cs:
      return std::make_unique<CsSyntaxColor>();
  }
  return nullptr;
}

// Expected bodies are written out by hand; Colorize appends "\pard\f0".
struct ColourCase {
  const char* what;
  Lang lang;
  const char* source;
  const char* body;
};

// A keyword becomes "\b word\b0 ", whose last blank only ends the control word, so a blank in the
// source shows up as a second one. Line ends depend on the token: CR LF after a C++ preprocessor
// line gives "\line" and LF, but inside a C++ block comment the CR stays and "\line " goes before
// the LF.
const ColourCase kCases[] = {
    {"pascal keywords in any case", Lang::Pascal, "BEGIN Begin begin beginx",
     R"(\b BEGIN\b0  \b Begin\b0  \b begin\b0  beginx)"},
    {"pascal string with backslash and doubled quote", Lang::Pascal, "s := 'a\\b''c';",
     R"(s := 'a\\b''c';)"},
    {"pascal brace comment holding a backslash", Lang::Pascal, "{ a\\b\r\nc }x",
     "\\{ a\\\\b\\line\r \nc \\}x"},
    {"pascal line comment, then LF-only line comment", Lang::Pascal, "// c\r\nend // d\nx",
     "// c\\line \n\\b end\\b0  // d\\line \nx"},
    {"pascal comments in a row are one token, no preprocessor", Lang::Pascal, "{a}/*b*/#c",
     R"(\{a\}/*b*/#c)"},
    {"cpp keywords only in lower case", Lang::Cpp, "class Class CLASS int_t",
     R"(\b class\b0  Class CLASS int_t)"},
    {"cpp include at line start and after code", Lang::Cpp,
     "#include <a.h>\r\n  #define X {1}\r\nx = 1; #include",
     "\\cf3#include <a.h>\\cf0\\line\n  \\cf3#define X \\{1\\}\\cf0\\line\nx = 1; #include"},
    {"cpp block comment with * and / apart", Lang::Cpp, "/* a *\r\n/ b */x",
     "/* a *\r\\line \n/ b */x"},
    {"cpp line comment ends with its CR", Lang::Cpp, "// c\r\nvoid",
     "// c\r\\line \n\\b void\\b0 "},
    {"cpp string ending in an escaped backslash", Lang::Cpp, R"(s = "x\n{\\"; "q\"" y)",
     R"(s = "x\\n\{\\\\"; "q\\"" y)"},
    {"cpp word after a string keeps the line start", Lang::Cpp, "\"s\" #x", R"("s" \cf3#x\cf0)"},
    {"cs keywords", Lang::Cs, "namespace N { new Namespace }",
     R"(\b namespace\b0  N \{ \b new\b0  Namespace \})"},
    {"lone CR gets a delimiter", Lang::Cs, "a\rb\r\n", "a\\line b\\line\n"},
    {"digits and other bytes pass through", Lang::Pascal, "x1 := 2e5 + \xE9;", "x1 := 2e5 + \xE9;"},
};

TEST(SyntaxColour, ColorizeCases) {
  for (const auto& c : kCases) {
    auto colourer = MakeColourer(c.lang);
    EXPECT_EQ(colourer->Colorize(c.source, false), std::string(c.body) + "\\pard\\f0") << c.what;
  }
}

TEST(SyntaxColour, EmptyTextWithAndWithoutHeader) {
  CppSyntaxColor cpp;
  EXPECT_EQ(cpp.Colorize("", false), "\\pard\\f0");
  EXPECT_EQ(
      cpp.Colorize("", true),
      "{\\rtf{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red255\\green0\\blue0;"
      "\\red0\\green128\\blue0;}{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Arial;}"
      "{\\f2\\fswiss Arial;}{\\f3\\fmodern Courier New;}}\\pard\\sa80\\fs20\\f3 \\pard\\f0}");
  // A colourer can be used again: state starts afresh.
  EXPECT_EQ(cpp.Colorize("x = 1; ", false), "x = 1; \\pard\\f0");
  // "#" is coloured only where nothing but blanks precedes it on the line. The call before ended
  // in the middle of a line, so colour here proves that the line state was reset.
  EXPECT_EQ(cpp.Colorize("#a", false), "\\cf3#a\\cf0\\pard\\f0");
}

// Every brace written is escaped or belongs to the frame, so the document
// holds exactly one balanced group, whatever the input.
TEST(SyntaxColour, OutputGroupsStayBalanced) {
  const char* const sources[] = {"{ unterminated", "\"{ open", "/* { */ }", "'{'",
                                 "#x {\r\n}",      "\\",       "a\\",       "\"\\"};
  for (Lang lang : {Lang::Pascal, Lang::Cpp, Lang::Cs}) {
    for (const char* src : sources) {
      const std::string rtf = MakeColourer(lang)->Colorize(src, true);
      // Counting starts behind the header, whose document group is still open, so the final brace
      // takes depth from 0 to -1. That last character is left out of minDepth, which must
      // therefore stay at 0; a lower value means the body closed a group it had not opened.
      int depth = 0, minDepth = 1;
      for (size_t i = SyntaxColor::kRtfHeader.size(); i < rtf.size(); ++i) {
        // Skips the escaped character too: the brace in "\{" is not counted, and the second
        // backslash of "\\" does not hide a real brace after it.
        if (rtf[i] == '\\') {
          ++i;
          continue;
        }
        if (rtf[i] == '{') ++depth;
        if (rtf[i] == '}') --depth;
        if (i + 1 < rtf.size()) minDepth = std::min(minDepth, depth);
      }
      EXPECT_EQ(depth, -1) << src;  // only the closing brace of the document
      EXPECT_EQ(minDepth, 0) << src;
    }
  }
}

// Keyword files extend the built-in tables; the lists are loaded once per
// language, so the test reloads them around a data folder of its own.
class KeywordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart; leftovers under a reused id are
    // removed first.
    dir_ = fs::temp_directory_path() / ("qv_syn_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    SetDataFolder(dir_.string() + "/");
    Reload();
  }
  void TearDown() override {
    // The folder has to change before the reload, or words from this test's files could stay in
    // the lists that later tests use.
    SetDataFolder("");
    Reload();
    fs::remove_all(dir_);
  }
  static void Reload() {
    PascalSyntaxColor::ReloadKeywordList();
    CppSyntaxColor::ReloadKeywordList();
    CsSyntaxColor::ReloadKeywordList();
  }
  void Write(const char* name, const char* text) {
    // Binary mode keeps the line ends as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before a colourer reads it.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(KeywordFileTest, FilesExtendTheTables) {
  // Must come before the first colourer, since a loaded list is not read again. Blanks, tabs and
  // line ends all separate words. Pascal finds "Final" as "FINAL", while C++ wants the exact case
  // and refuses "q_object".
  Write("PasTokens.syn", "  operator Final\r\n\tsealed  \r\n");
  Write("CppTokens.syn", "__int64 Q_OBJECT\n");
  // No "CsTokens.syn": C# keeps its table alone.
  PascalSyntaxColor pas;
  CppSyntaxColor cpp;
  CsSyntaxColor cs;
  const struct {
    const SyntaxColor& colourer;
    const char* word;
    bool keyword;
  } cases[] = {
      {pas, "Operator", true}, {pas, "FINAL", true},     {pas, "sealed", true},
      {pas, "BEGIN", true},    {pas, "Q_OBJECT", false}, {pas, "", false},
      {cpp, "__int64", true},  {cpp, "Q_OBJECT", true},  {cpp, "q_object", false},
      {cpp, "class", true},    {cpp, "operator", false}, {cs, "sealed", true},
      {cs, "__int64", false},  {cs, "Sealed", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.colourer.IsKeyword(c.word), c.keyword) << c.word;
  EXPECT_EQ(pas.Colorize("Final x", false), "\\b Final\\b0  x\\pard\\f0");

  // The list stays loaded: a later colourer does not read the file again.
  fs::remove(dir_ / "CppTokens.syn");
  EXPECT_TRUE(CppSyntaxColor().IsKeyword("__int64"));
  EXPECT_GE(CppSyntaxColor::InstanceCount(), 1);
}

TEST_F(KeywordFileTest, MissingFilesLeaveTheTablesAlone) {
  // A missing file gives no value, which is distinct from an empty list. "operator" is then
  // unknown to Pascal, so in the test above it came from the file.
  EXPECT_FALSE(LoadSynTokens("PasTokens").has_value());
  PascalSyntaxColor pas;
  EXPECT_TRUE(pas.IsKeyword("Begin"));
  EXPECT_FALSE(pas.IsKeyword("operator"));
}

// ---------------------------------------------------------------------------
// Golden files: tests/fixtures/syntax/<name>.<ext> -> <name>.rtf.  Run with
// QV_UPDATE_GOLDEN=1 to rewrite the expected files on purpose.

std::string ReadAll(const fs::path& p) {
  // A file that cannot be opened reads as an empty string without an error, which is why the
  // golden test asserts that its input exists.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SyntaxColour, GoldenFiles) {
  const fs::path dir = fs::path(QV_FIXTURES_DIR) / "syntax";
  const struct {
    const char* input;
    Lang lang;
  } files[] = {{"sample.pas", Lang::Pascal}, {"sample.h", Lang::Cpp}, {"sample.cs", Lang::Cs}};
  // Any value turns updating on, even "0"; the results are then written out and not compared.
  const bool update = std::getenv("QV_UPDATE_GOLDEN") != nullptr;
  for (const auto& f : files) {
    const fs::path input = dir / f.input;
    // Appends to the extension instead of replacing it: "sample.pas" gives "sample.pas.rtf". The
    // three inputs share one stem and would otherwise all use the same expected file.
    const fs::path expected =
        fs::path(input).replace_extension(std::string(input.extension()) + ".rtf");
    ASSERT_TRUE(fs::exists(input)) << input;
    const std::string got = MakeColourer(f.lang)->Colorize(ReadAll(input), true);
    if (update) {
      std::ofstream(expected, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, ReadAll(expected)) << f.input;
  }
}

}  // namespace
}  // namespace qv
