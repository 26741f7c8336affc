/*
 * Checks the helpers for encoding names, turning text into HTML, working on folders and reading
 * debug settings. The string tests are tables of input and expected output; what links them is
 * TDistinctContextCase, which changes EncodeContextString for as long as an object of it lives.
 * The folder tests use a fixture that gives each test its own folder below the temporary directory
 * and removes it afterwards. ScopedEnv points the environment variables for templates and settings
 * into that folder and restores them.
 */
#include "model/misc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/stringlist.h"

namespace qv {
namespace {

TEST(NameEncodings, ContextStrings) {
  // Letters, digits, dots and underscores stay; other characters become a name between
  // underscores, or their hex code if they have no name. A closing ">Main", ">pme" or ">Example"
  // is kept, so "a>b>Main" encodes just the first ">". Text that starts with "!Alink(" keeps the
  // macro's own punctuation, but "b=c" inside it still becomes "b_EQ_c".
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"operator<", "operator_LT_"},
      {"operator\x8B", "operator_x8B_"},  // 1252 angle quote is no "<", nor plain
      {"RingBuffer_operator []", "RingBuffer_operator_SP__LB__RB_"},
      {"TFoo_~TFoo", "TFoo__TILDE_TFoo"},
      {"TList<T>_Add", "TList_LT_T_GT__Add"},
      {"TList<T>_Add>Main", "TList_LT_T_GT__Add>Main"},
      {"a::b-c,d'e\x01", "a_COL__COL_b_MINUS_c_COMMA_d_SQ_e_x01_"},
      {"Ns.T_Foo9", "Ns.T_Foo9"},
      {"a!b#c%d*e+f=g@h>i", "a_BANG_b_HASH_c_PCENT_d_STAR_e_PLUS_f_EQ_g_AT_h_GT_i"},
      {"X__Example>Example", "X__Example>Example"},
      {"T.Foo>Main", "T.Foo>Main"},
      {"T.Foo>pme", "T.Foo>pme"},
      {"a>b>Main", "a_GT_b>Main"},
      {"T>main", "T_GT_main"},  // suffix is case-sensitive
      {"!Alink(a!b,1)", "!Alink(a!b,1)"},
      {"!Alink(a b=c,1,,Main)", "!Alink(a b_EQ_c,1,,Main)"},  // a macro keeps its punctuation
      {"x!Alink(a)", "x_BANG_Alink_LP_a_RP_"},
      {"!ALink(a)", "_BANG_ALink_LP_a_RP_"},
      {"Name (with, dots.) [x]", "Name_SP__LP_with_COMMA__SP_dots._RP__SP__LB_x_RB_"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeContextString(c.in), c.out) << c.in;
}

// While the scope lives, the second of two contexts that differ only in case gets "_2", and the
// names built on it follow.
TEST(NameEncodings, ContextStringsAlikeButForCaseAreKeptApart) {
  // Topic contexts in tree order: the first of each case pair keeps its own.
  const TDistinctContextCase scope({"x_flag", "x_flag_lower", "X_flag", "X_flag_upper", "Digest",
                                    "Digest_Digest", "Digest_digest", "Plain"});
  // The number goes directly behind the clashing name, so "X_flag_upper" becomes "X_flag_2_upper".
  // The name must be whole, from the start or after the popup mark up to an underscore or the end,
  // which is why "AX_flag" and "X_flags" stay.
  const std::pair<const char*, const char*> cases[] = {
      {"x_flag", "x_flag"},
      {"X_flag", "X_flag_2"},
      {"X_flag_upper", "X_flag_2_upper"},
      {"X_flag__Example>Example", "X_flag_2__Example>Example"},
      {"X_flag_Properties>pme", "X_flag_2_Properties>pme"},
      {"Digest_Digest", "Digest_Digest"},
      {"Digest_digest", "Digest_digest_2"},
      {"__POPUP__Digest_digest", "__POPUP__Digest_digest_2"},
      {"AX_flag", "AX_flag"},  // another name that holds it
      {"X_flags", "X_flags"},  // another name it begins
      {"Plain", "Plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EncodeContextString(in), out) << in;
}

TEST(NameEncodings, ContextStringsKeepTheirCaseOutsideAScope) {
  { const TDistinctContextCase scope({"a", "A"}); }
  // Inside the scope this would be the second of a pair; once the scope has ended no number may be
  // added.
  EXPECT_EQ(EncodeContextString("A"), "A");
}

TEST(NameEncodings, FileNames) {
  // Brackets, dots and high bytes stay in file names. The codes are not those of context strings:
  // "*" gives "_ST_" here and "_STAR_" there, and "#" becomes a single underscore.
  EXPECT_EQ(EncodeFileName("a<b>:c"), "a_LT_b_GT__COL_c");
  EXPECT_EQ(EncodeFileName("x\\y/z?*#&"), "x_BSL_y_SL_z_Q__ST___AMP_");
  EXPECT_EQ(EncodeFileName("TList.operator[]\xE9"), "TList.operator[]\xE9");
}

TEST(Html, Escape) {
  // An ampersand is escaped even where it begins an entity, so the text shows exactly as written.
  // Quotes stay, unlike in HtmlEncodeRtfText.
  EXPECT_EQ(HtmlEscape("a<b> & \"c\" &lt;"), "a&lt;b&gt; &amp; \"c\" &amp;lt;");
}

TEST(Html, EncodeRtfText) {
  // Hex escapes are decoded before the HTML escaping; the other way round, a decoded "<" would end
  // up in the page as markup. A letter decoded right after a control word gets a blank in front,
  // because "\bA" would read as a different word. Escapes without two hex digits are left as they
  // stand.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"&lt;", "&amp;lt;"},
      {"caf\\'e9", "caf\xE9"},
      {"\\'3c\\'26", "&lt;&amp;"},  // decoded, then escaped
      {"\"x\" <y> \xA9 \xAE", "&quot;x&quot; &lt;y&gt; &#169; &reg;"},
      {"\\'a9", "&#169;"},
      {"\\b\\'41", "\\b A"},  // control word stays delimited
      {"\\b \\'41\\'42", "\\b AB"},
      {"\\par x\\'41", "\\par xA"},
      {"\\'4", "\\'4"},  // incomplete escape stays
      {"\\'zz", "\\'zz"},
      {"\\'4G", "\\'4G"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEncodeRtfText(c.in), c.out) << c.in;
}

TEST(Html, HexDigitValue) {
  const std::string digits = "0123456789abcdefABCDEF";
  const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                        11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(HexDigitValue(digits[i]), values[i]);
  // 63 lies outside 0 to 15 and so marks a character that is no hex digit. Several of these are
  // direct neighbours of the valid ranges, and '\xE9' is negative where char is signed.
  for (char c : {'g', 'G', ' ', '\0', '/', ':', '@', '`', '\xE9'}) EXPECT_EQ(HexDigitValue(c), 63);
}

// ---------------------------------------------------------------------------
// Folders

namespace fs = std::filesystem;

// Sets (or with nullptr unsets) an environment variable for one test.
class ScopedEnv {
 public:
  // The old value is copied, as setenv may make the pointer from getenv invalid. The name is kept
  // as a pointer and must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable did not exist, which differs from one that was set but
    // empty.
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time apart.
    root_ = fs::temp_directory_path() /
            ("qv_misc_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a broken-off run with the same process id may have left.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // The data folder is a setting of the whole process, so it is reset before the folder it may
    // name is removed.
    SetDataFolder("");
    fs::remove_all(root_);
  }
  // Creates a file (and its folders) below the root.
  fs::path Touch(const std::string& rel, const std::string& content = "x") {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // Ends in a slash, so a mask can be appended directly.
  std::string Dir(const std::string& rel = "") const { return (root_ / rel).string() + "/"; }
  static std::string Read(const fs::path& p) {
    std::string s;
    ReadFileBytes(p.string(), s);
    return s;
  }

  fs::path root_;
};

// The order is the variable, the common data folders, the user's data folder and last the program
// folder. The variable is taken without a look at the disk, as is the program folder, which is
// never created here.
TEST_F(FolderTest, TemplateRootRules) {
  fs::create_directories(root_ / "common/Quorvel/Templates");
  fs::create_directories(root_ / "home/Quorvel/Templates");
  SetDataFolder(Dir("prog"));
  const std::string none = Dir("none");
  // The first of the two folders does not exist, so the search has to go on past the colon.
  const std::string common = none + ":" + Dir("common");
  const struct {
    const char* what;
    const char* variable;
    std::string dataDirs;
    std::string dataHome;
    std::string want;
  } cases[] = {
      {"variable without separator", "/opt/t", common, Dir("home"), "/opt/t/"},
      {"variable with separator", "/opt/t/", common, Dir("home"), "/opt/t/"},
      {"variable with backslash", "C:\\T\\", common, Dir("home"), "C:\\T\\"},
      {"common data folder", nullptr, common, Dir("home"), Dir("common") + "Quorvel/Templates/"},
      {"empty variable is unset", "", common, Dir("home"), Dir("common") + "Quorvel/Templates/"},
      {"user data folder", nullptr, none, Dir("home"), Dir("home") + "Quorvel/Templates/"},
      {"program folder", nullptr, none, none, Dir("prog") + "Templates/"},
  };
  for (const auto& c : cases) {
    // All three are restored at the end of each round, so no case sees the variables of the one
    // before.
    ScopedEnv var("QUORVELTEMPLATES", c.variable);
    ScopedEnv dirs("XDG_DATA_DIRS", c.dataDirs.c_str());
    ScopedEnv home("XDG_DATA_HOME", c.dataHome.c_str());
    EXPECT_EQ(GetTemplatesFolder(), c.want) << c.what;
  }
}

// A template set is a subfolder that holds the entry template, main.rtf or main.htm, in any letter
// case. Hidden folders and plain files are not sets.
TEST_F(FolderTest, FillTemplateCombosListsSetsByEntryTemplate) {
  Touch("t/Both/main.rtf");
  Touch("t/Both/Main.HTM");
  Touch("t/rtfonly/MAIN.RTF");
  Touch("t/Neither/other.htm");
  Touch("t/.hidden/main.rtf");
  Touch("t/main.htm");  // a file, not a set
  ScopedEnv var("QUORVELTEMPLATES", Dir("t").c_str());

  TStringList rtf, html;
  rtf.Add("stale");
  // The wanted name is found ignoring case, here at index 1. One that is not in the list selects
  // the first entry.
  TemplateSelection sel = FillTemplateCombos(&rtf, &html, "RTFONLY", "missing");
  EXPECT_EQ(rtf.CommaText(), "Both,rtfonly");
  EXPECT_EQ(html.CommaText(), "Both");
  EXPECT_EQ(sel.RtfIndex, 1);
  EXPECT_EQ(sel.HtmlIndex, 0);

  // A list that is not passed reports -1.
  sel = FillTemplateCombos(nullptr, &html, "", "Both");
  EXPECT_EQ(sel.RtfIndex, -1);
  EXPECT_EQ(sel.HtmlIndex, 0);

  // Covers the first setting of the same variable. It is destroyed first, so the values are
  // restored in the right order.
  ScopedEnv empty("QUORVELTEMPLATES", Dir("none").c_str());
  sel = FillTemplateCombos(&rtf, &html, "Both", "Both");
  EXPECT_EQ(rtf.Count() + html.Count(), 0);
  EXPECT_EQ(sel.RtfIndex, -1);
}

TEST_F(FolderTest, ScanFolderTreeVisitsMatchingEntriesOneLevelDeep) {
  Touch("src/a.pas");
  Touch("src/b.PAS");
  Touch("src/c.txt");
  Touch("src/sub.pas/d.pas");           // a matching folder is searched
  Touch("src/sub.pas/deep.pas/e.pas");  // but not deeper
  Touch("src/other/f.pas");             // a folder that does not match is not
  // The link's name matches the mask, so f.pas would appear below if links were searched.
  fs::create_directory_symlink(root_ / "src/other", root_ / "src/link.pas");

  TStringList list;
  EXPECT_EQ(ScanFolderTree(Dir("src") + "*.pas", list, false), 2);
  EXPECT_EQ(list.CommaText(), Dir("src") + "a.pas," + Dir("src") + "b.PAS");

  list.Clear();
  // The list gets three files, but the result counts the ones in the named folder alone, here 2.
  EXPECT_EQ(ScanFolderTree(Dir("src") + "*.pas", list, true), 2);
  EXPECT_EQ(list.CommaText(),
            Dir("src") + "a.pas," + Dir("src") + "b.PAS," + Dir("src") + "sub.pas/d.pas");

  list.Clear();
  EXPECT_EQ(ScanFolderTree(Dir("none") + "*.pas", list, true), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(FolderTest, DeleteFolderTreeKeepsCvsAndNeverFollowsLinks) {
  Touch("out/a.htm");
  Touch("out/CVS/Entries");
  Touch("out/sub/c.htm");
  Touch("out/sub/deep/e.txt");
  Touch("outside/precious.txt");
  fs::create_directory_symlink(root_ / "outside", root_ / "out/ext");

  // "*.*" also matches names without a dot, such as "sub" and "ext". The two files below "sub" are
  // deleted but not counted.
  EXPECT_EQ(DeleteFolderTree(Dir("out") + "*.*"), 2);  // a.htm and the link
  EXPECT_TRUE(fs::exists(root_ / "out/CVS/Entries"));
  EXPECT_FALSE(fs::exists(root_ / "out/a.htm"));
  EXPECT_FALSE(fs::exists(root_ / "out/sub"));
  // symlink_status looks at the link itself, where a plain test for existence would follow it.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(root_ / "out/ext")));
  EXPECT_TRUE(fs::exists(root_ / "outside/precious.txt"));
  EXPECT_TRUE(fs::exists(root_ / "out"));  // still holds CVS
}

// The mask applies at each level. "sub.htm" matches and is entered, but y.txt does not and keeps
// the folder in place; "other" is not entered at all. The result is 1 for a.htm, since x.htm lies
// in a subfolder.
TEST_F(FolderTest, DeleteFolderTreeOnlyVisitsMatchingEntries) {
  Touch("out/a.htm");
  Touch("out/b.txt");
  Touch("out/sub.htm/x.htm");
  Touch("out/sub.htm/y.txt");
  Touch("out/other/z.htm");
  EXPECT_EQ(DeleteFolderTree(Dir("out") + "*.htm"), 1);
  EXPECT_FALSE(fs::exists(root_ / "out/a.htm"));
  EXPECT_FALSE(fs::exists(root_ / "out/sub.htm/x.htm"));
  EXPECT_TRUE(fs::exists(root_ / "out/sub.htm/y.txt"));
  EXPECT_TRUE(fs::exists(root_ / "out/other/z.htm"));
  EXPECT_TRUE(fs::exists(root_ / "out/b.txt"));

  // When everything matches, the folder itself goes too.
  EXPECT_EQ(DeleteFolderTree(Dir("out") + "*"), 1);
  // The count of 1 was b.txt; y.txt and z.htm went too, but lie in subfolders.
  EXPECT_FALSE(fs::exists(root_ / "out"));
  EXPECT_TRUE(fs::exists(root_));
}

TEST_F(FolderTest, CopyFolderFilesCountsTriesAndLogsFailures) {
  Touch("set/a.css", "new a");
  Touch("set/b.CSS", "b");
  Touch("set/c.txt");
  Touch("set/dir.css/x");
  Touch("dest/a.css", "old a");

  std::vector<std::string> log;
  auto logger = [&](const std::string& text, const std::string& subject) {
    log.push_back(text + subject);
  };
  // The mask ignores case, the folder dir.css is left out, and a file already in the destination
  // is overwritten.
  EXPECT_EQ(CopyFolderFiles(Dir("set") + "*.css", Dir("dest"), logger), 2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Read(root_ / "dest/a.css"), "new a");
  EXPECT_EQ(Read(root_ / "dest/b.CSS"), "b");
  EXPECT_FALSE(fs::exists(root_ / "dest/dir.css"));

  FileFaultHooks hooks;
  // Makes each open of a path containing "dest" fail. The source path must not contain that word,
  // or reading would fail as well.
  hooks.FailOpen = [](const std::string& p) { return p.find("dest") != std::string::npos; };
  ScopedFileFaults faults(hooks);
  // The failed copy still counts as a try; the log line is the sign that it went wrong.
  EXPECT_EQ(CopyFolderFiles(Dir("set") + "a.css", Dir("dest"), logger), 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("a.css"), std::string::npos);
  EXPECT_EQ(CopyFolderFiles(Dir("set") + "*.none", Dir("dest"), logger), 0);
}

TEST_F(FolderTest, ReadDebugSetting) {
  ScopedEnv config("XDG_CONFIG_HOME", Dir("config").c_str());
  EXPECT_EQ(ReadDebugSetting("Compiler"), 0);  // no settings file at all
  // Asking for a setting must not create the settings file.
  EXPECT_FALSE(fs::exists(root_ / "config/Kestrane/QuorvelPro.ini"));
  {
    // The inner block destroys the registry object before the values are read back.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kestrane\\QuorvelPro\\Debug", true));
    reg.WriteInteger("Compiler", 7);
    reg.WriteString("Text", "abc");
  }
  EXPECT_EQ(ReadDebugSetting("Compiler"), 7);
  EXPECT_EQ(ReadDebugSetting("Missing"), 0);
  // A value that is no number gives 0, just like a missing one, so a caller cannot tell the two
  // apart.
  EXPECT_EQ(ReadDebugSetting("Text"), 0);
}

}  // namespace
}  // namespace qv
