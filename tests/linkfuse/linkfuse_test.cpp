/*
 * Runs the tool end to end in temporary folders, then takes its parts one by one. The first two
 * tests build a prefix with a registry file and a d7.als, call RunLinkfuse with a source file, and
 * compare the exit code, the printed text, the merged d7.als and its backup. The next ones drive
 * the line list directly; one compares it on random input with a plain walk over strings, which
 * serves as the statement of the merge rule. The rest check that bad paths are refused without
 * harm to what is there, and that the registry reader returns strings as UTF-8.
 */
#include "tests/linkfuse/linkfuse_fixture.h"
#include "tools/linkfuse/faststringlist.h"
#include "tools/linkfuse/fileio.h"
#include "tools/linkfuse/linkfuse.h"
#include "tools/linkfuse/wineregistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace qv {
namespace {

using namespace qv::testing;

// The zero padding makes byte order equal number order, so the list is already sorted and a merge
// into an empty d7.als must give it back unchanged. That holds for up to 1000 lines; "k1000" would
// sort before "k101".
std::string Lines(int count) {
  std::string s;
  char buf[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "k%03d\n", i);
    s += buf;
  }
  return s;
}

// One run of the tool against a prefix holding "d7.als" and a source file.
struct Scenario {
  // The table below names its fields in designated initializers, which must follow the order of
  // declaration, so a new field has to go where the rows can still name it in order. A row sets
  // just what it tests and takes the rest from these defaults.
  const char* name;
  std::string reg = SystemReg();
  std::string helpFile = kHelpFile;  // below drive_c
  std::string target = "alpha\nbeta\n";
  // What is passed to the tool, without the temporary folder. It differs from sourceFile, the file
  // really written, in rows where the tool must work out the .als name itself.
  std::string arg = "proj.als";
  std::string sourceFile = "proj.als";
  std::string source = "gamma\n";
  bool merged = true;  // false: quiet exit 0, nothing touched
  // Compared just when merged is true; the other rows expect the target to keep its first content.
  std::string wantTarget = "alpha\nbeta\ngamma\n";
  std::string wantDots = "";
};

TEST(Linkfuse, MergeScenarios) {
  // RootDir is present but empty, so the root has to come from App: dropping the file name and the
  // Bin folder leaves the Delphi7 folder. The doubled backslashes belong to the registry format,
  // as this is a raw string.
  const std::string appOnly = R"("RootDir"=""
"App"="C:\\Program Files\\Borland\\Delphi7\\Bin\\delphi32.exe")";
  // The out-of-order row shows the placing rule. Starting from b a d c, the line c goes before d,
  // a goes before the first b although another a follows, e goes to the end, bb goes before the
  // first c, and d meets an equal line and is dropped. The result is a b a bb c d c e.
  const Scenario scenarios[] = {
      {.name = "inserts in byte order; exact duplicates dropped, case variants kept",
       .target = "abc\nfoo\nzed\n",
       .source = "foo\nFoo\nbar\nZED\n",
       .wantTarget = "Foo\nZED\nabc\nbar\nfoo\nzed\n"},
      {.name = "a first ~ @ _ sorts before digits and keeps its character",
       .target = "!top\n10\nalpha\nb1\n",
       .source = "~tilde\n@at\n_under\nb~x\n",
       .wantTarget = "!top\n@at\n_under\n~tilde\n10\nalpha\nb1\nb~x\n"},
      // Each line goes before the first line from the top that is not smaller.
      {.name = "d7.als out of order",
       .target = "b\na\nd\nc\n",
       .source = "c\na\ne\nbb\nd\n",
       .wantTarget = "a\nb\na\nbb\nc\nd\nc\ne\n"},
      {.name = "empty d7.als takes the lines in placed order",
       .target = "",
       .source = "b\na\nc\n",
       .wantTarget = "a\nb\nc\n"},
      {.name = "empty source changes nothing", .source = "", .wantTarget = "alpha\nbeta\n"},
      {.name = "CR LF source adds no duplicates; last line gets its line end",
       .source = "beta\r\nalpha\r\ngamma",
       .wantTarget = "alpha\nbeta\ngamma\n"},
      // Line ends of every kind split lines, in d7.als as in the source.
      {.name = "bare CR source is split into its lines",
       .source = "gamma\rbeta\rdelta",
       .wantTarget = "alpha\nbeta\ndelta\ngamma\n"},
      {.name = "mixed line ends in one source",
       .source = "gamma\r\ndelta\repsilon\nzeta",
       .wantTarget = "alpha\nbeta\ndelta\nepsilon\ngamma\nzeta\n"},
      {.name = "bare CR d7.als is split and written with LF",
       .target = "alpha\rbeta\r",
       .wantTarget = "alpha\nbeta\ngamma\n"},
      {.name = "empty source lines are not merged; those of d7.als stay",
       .target = "\nalpha\n\nbeta\n",
       .source = "\n\ngamma\r\n\r\n\r\r",
       .wantTarget = "\nalpha\n\nbeta\ngamma\n"},
      {.name = "CR LF d7.als keeps CR LF, merged lines too",
       .target = "alpha\r\nbeta\r\n",
       .wantTarget = "alpha\r\nbeta\r\ngamma\r\n"},
      {.name = "LF d7.als keeps LF for a CR LF source",
       .target = "alpha\nbeta\n",
       .source = "gamma\r\n",
       .wantTarget = "alpha\nbeta\ngamma\n"},
      {.name = "a dot after every 300th source line (600 lines)",
       .target = "",
       .source = Lines(600),
       .wantTarget = Lines(600),
       .wantDots = ".."},
      {.name = "name without extension", .arg = "proj"},
      {.name = "other extension replaced", .arg = "proj.hlp"},
      {.name = "dot in a folder name is not an extension",
       .arg = "out.v2/proj",
       .sourceFile = "out.v2/proj.als"},
      {.name = "root from App when RootDir is empty", .reg = SystemReg(kPlainKey, appOnly)},
      {.name = "64-bit prefix reads Wow6432Node first",
       .reg = SystemReg(kWowKey, kRootDir, true) + "[" + kPlainKey +
              "]\n\"RootDir\"=\"C:\\\\Elsewhere\"\n"},
      {.name = "folders and file matched ignoring case",
       .helpFile = "program files/BORLAND/Delphi7/help/D7.ALS"},
      {.name = "no Delphi 7 key",
       .reg = SystemReg(R"(Software\\Borland\\Delphi\\7.0\\Sub)"),
       .merged = false},
      {.name = "RootDir and App empty",
       .reg = SystemReg(kPlainKey, "\"RootDir\"=\"\"\n\"App\"=\"\""),
       .merged = false},
      {.name = "App folder too short",
       .reg = SystemReg(kPlainKey, R"("App"="C:\\delphi32.exe")"),
       .merged = false},
      {.name = "no d7.als",
       .helpFile = "Program Files/Borland/Delphi7/Help/d6.als",
       .merged = false},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // A new folder for each row, so a backup or source left by an earlier row can't make a later
    // one pass.
    TempFolder tmp;
    const fs::path prefix = tmp.Path / "prefix";
    MakePrefix(prefix, s.reg);
    const fs::path target = prefix / "drive_c" / s.helpFile;
    WriteFile(target, s.target);
    WriteFile(tmp.Path / s.sourceFile, s.source);

    std::ostringstream out;
    // The first element stands in the place of the program name; the second is the file to merge.
    // The prefix is passed in, so the test needs no environment variable of its own.
    int code =
        RunLinkfuse({"/usr/bin/linkfuse", (tmp.Path / s.arg).string()}, prefix.string(), out);

    EXPECT_EQ(code, 0);
    // replace_extension changes the path it is called on, hence the copy. In the row without
    // d7.als this gives d6.~als, the name next to the file that row does write.
    const fs::path backup = fs::path(target).replace_extension(".~als");
    if (s.merged) {
      // The message names the file that was read, not the argument: "proj.hlp" is reported as
      // "proj.als". The dots follow the last line feed directly.
      EXPECT_EQ(out.str(), "Merging Als file:\n " + (tmp.Path / s.sourceFile).string() +
                               "\n into Delphi 7 Als file\n" + s.wantDots);
      EXPECT_EQ(ReadFile(target), s.wantTarget);
      // The backup must hold the bytes from before the merge, so a bare CR or CR LF target is
      // compared unconverted.
      EXPECT_EQ(ReadFile(backup), s.target);
    } else {
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(ReadFile(target), s.target);
      EXPECT_FALSE(fs::exists(backup));
    }
  }
}

// A link named d7.~als is replaced by the backup; the file it points to, or
// the missing one it names, is never written.
TEST(Linkfuse, BackupReplacesALinkInItsPlace) {
  struct Row {
    const char* name;
    const char* linkTo;  // relative to the temporary folder
    bool exists;         // the link's target exists (and must stay as it is)
  };
  // In the last row, writing through the link would hit d7.als itself, so the backup and the
  // merged file would be one and the same.
  const Row rows[] = {
      {"link to a file elsewhere", "sentinel.txt", true},
      {"link to a missing file", "nowhere/new.txt", false},
      {"link to d7.als itself", "prefix/drive_c/Program Files/Borland/Delphi7/Help/d7.als", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder tmp;
    const fs::path prefix = tmp.Path / "prefix";
    MakePrefix(prefix, SystemReg());
    const fs::path target = prefix / "drive_c" / kHelpFile;
    const fs::path backup = fs::path(target).replace_extension(".~als");
    WriteFile(target, "alpha\r\nbeta\r\n");
    WriteFile(tmp.Path / "proj.als", "gamma\n");
    WriteFile(tmp.Path / "sentinel.txt", "sentinel\n");
    // The folder must exist: otherwise a write through the dangling link would fail for want of a
    // parent, and the check that new.txt was not created would prove nothing.
    fs::create_directories(tmp.Path / "nowhere");
    fs::create_symlink(tmp.Path / row.linkTo, backup);

    std::ostringstream out;
    EXPECT_EQ(RunLinkfuse({"linkfuse", (tmp.Path / "proj.als").string()}, prefix.string(), out), 0);

    // symlink_status looks at the entry itself; status would follow a link and could not tell that
    // one is still there.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(backup)));
    EXPECT_EQ(ReadFile(backup), "alpha\r\nbeta\r\n");
    EXPECT_EQ(ReadFile(target), "alpha\r\nbeta\r\ngamma\r\n");
    EXPECT_EQ(ReadFile(tmp.Path / "sentinel.txt"), "sentinel\n");
    if (!row.exists) {
      EXPECT_FALSE(fs::exists(tmp.Path / row.linkTo));
    }
    // The backup takes the mode of d7.als, not that of a link.
    EXPECT_EQ(fs::status(backup).permissions(), fs::status(target).permissions());
  }
}

TEST(Linkfuse, MergeKeepsLoadedCountAndCopiesLines) {
  TempFolder tmp;
  WriteFile(tmp.Path / "a", "b\nd\n");
  WriteFile(tmp.Path / "b", "a\nd\ne\n");
  TFastStringList target, source;
  ASSERT_TRUE(target.FastLoad((tmp.Path / "a").string()));
  ASSERT_TRUE(source.FastLoad((tmp.Path / "b").string()));
  std::ostringstream dots;
  target.FastMerge(source, dots);
  // Count is the number of lines loaded. The merge adds a and e and drops the second d, so the
  // list holds four lines while Count stays 2.
  EXPECT_EQ(target.Count, 2);
  EXPECT_EQ(target.Joined(), "a\nb\nd\ne\n");
  // The source list is still whole after the merge, so its lines were copied, not moved out of it.
  EXPECT_EQ(source.Joined(), "a\nd\ne\n");
}

// A list holding these texts (each ending with its line feed) in this order.
void Fill(TFastStringList& list, const std::vector<std::string>& texts) {
  // Points at the empty slot that will own the next line, first Head and then each Next, so the
  // first line needs no special case.
  std::unique_ptr<TFastLine>* tail = &list.Head;
  for (const std::string& t : texts) {
    *tail = std::make_unique<TFastLine>();
    (*tail)->Text = t;
    tail = &(*tail)->Next;
  }
  // The lines are hooked in by hand, so Count must be set by hand too; the random test later
  // compares it with the number of target lines.
  list.Count = static_cast<int>(texts.size());
}

// Short lines over a few bytes, so that exact duplicates, keys made equal by the
// first-character mapping ("~a" and ",a"), case variants, empty lines, CRs, NULs
// and bytes above 127 occur often.
std::string RandomLine(std::mt19937& rng) {
  // Arrays of single characters rather than string literals: sizeof then counts just the listed
  // bytes, with no terminator, and a NUL can be one of the choices.
  static const char kFirst[] = {'~', ',', '@', '(', '_', ')', 'a', 'A', '0', '\xE9'};
  static const char kRest[] = {'a', 'b', 'A', '~', '_', '\r', '\0', '\xE9'};
  // Zero to three characters before the line feed. Zero gives an empty line, and the short lengths
  // make collisions frequent.
  const size_t len = rng() % 4;
  std::string s;
  for (size_t i = 0; i < len; ++i)
    s += i == 0 ? kFirst[rng() % sizeof kFirst] : kRest[rng() % sizeof kRest];
  return s + '\n';
}

// The merge as one walk from the top for every line, on plain strings.
std::vector<std::string> WalkMerge(std::vector<std::string> list,
                                   const std::vector<std::string>& other) {
  for (const std::string& n : other) {
    if (n == "\n") continue;
    // Finds the first line that is not smaller, even if the list is out of order. With d c in the
    // list, a new c stops at d and is inserted there, giving c d c; the later c is not noticed.
    const auto stop = std::find_if(list.begin(), list.end(),
                                   [&](const std::string& l) { return CompareAlsKeys(l, n) >= 0; });
    // The end must be tested before stop is read. Equality is that of the keys, not of the bytes,
    // so "~a" is dropped when the walk stops at ",a".
    if (stop == list.end() || CompareAlsKeys(*stop, n) != 0) list.insert(stop, n);
  }
  return list;
}

bool KeyLess(const std::string& a, const std::string& b) { return CompareAlsKeys(a, b) < 0; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// d7.als files come from other tools in any order; the merge places each line
// where the walk from the top does, in every one of them.
TEST(Linkfuse, MergeWritesWhatTheWalkWritesInAnyOrder) {
  using Lines = std::vector<std::string>;
  struct Order {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; the
    // generator is handed in so that all draws come from one sequence.
    void (*arrange)(Lines&, std::mt19937&);
  };
  const Order orders[] = {
      {"in order, duplicates kept",
       [](Lines& t, std::mt19937&) { std::stable_sort(t.begin(), t.end(), KeyLess); }},
      {"in order but for one swapped pair",
       [](Lines& t, std::mt19937& rng) {
         std::stable_sort(t.begin(), t.end(), KeyLess);
         // The index runs from 0 to size - 2, so the last line is never swapped with itself. The
         // size check keeps the modulus from being zero.
         if (t.size() > 1) std::swap(t[rng() % (t.size() - 1)], t.back());
       }},
      {"in order ignoring letter case",
       [](Lines& t, std::mt19937&) {
         // Puts "b" before "C", while byte order wants it the other way round, so the list looks
         // sorted but is not by the merge's key.
         std::stable_sort(t.begin(), t.end(), [](const std::string& a, const std::string& b) {
           return std::lexicographical_compare(
               a.begin(), a.end(), b.begin(), b.end(),
               [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
         });
       }},
      {"in reverse order",
       [](Lines& t, std::mt19937&) {
         // Lines with equal keys may come out in either order here. That does no harm, since the
         // expected text is built from the same arranged target.
         std::sort(t.begin(), t.end(), [](const std::string& a, const std::string& b) {
           return CompareAlsKeys(a, b) > 0;
         });
       }},
      {"as drawn", [](Lines&, std::mt19937&) {}},
  };
  // A constant seed, and plain remainders instead of library distributions, make the same lines
  // come up in every run.
  std::mt19937 rng(18);
  int dotRuns = 0;
  for (const Order& order : orders) {
    for (int round = 0; round < 600; ++round) {
      SCOPED_TRACE(std::string(order.name) + ", round " + std::to_string(round));
      // Every 100th round is big enough to print dots.
      const size_t maxSize = round % 100 == 0 ? 700 : 30;
      // Either list may come out empty, so merging into nothing and merging nothing are covered
      // too.
      Lines target(rng() % (maxSize + 1)), source(rng() % (maxSize + 1));
      for (std::string& t : target) t = RandomLine(rng);
      for (std::string& t : source) t = RandomLine(rng);
      order.arrange(target, rng);
      // Odd rounds use a sorted source. The big rounds are all even, so their sources stay as
      // drawn.
      if (round % 2) std::stable_sort(source.begin(), source.end(), KeyLess);

      TFastStringList merged, other;
      Fill(merged, target);
      Fill(other, source);
      std::ostringstream dots;
      merged.FastMerge(other, dots);
      std::string want;
      // WalkMerge takes its first list by value, so target keeps its size for the Count check
      // below.
      for (const std::string& l : WalkMerge(target, source)) want += l;
      ASSERT_EQ(merged.Joined(), want);
      // Every source line counts towards the dots, also an empty or dropped one: 299 lines print
      // none, 300 print one, and the largest size of 700 prints two.
      ASSERT_EQ(dots.str(), std::string(source.size() / 300, '.'));
      ASSERT_EQ(merged.Count, static_cast<int>(target.size()));
      dotRuns += !dots.str().empty();
    }
  }
  // Makes sure the dot check was not met by empty strings alone. Six big rounds in each of five
  // orders give 30 chances.
  EXPECT_GT(dotRuns, 5);
}

TEST(Linkfuse, UnreadableAndUnwritableFilesFailWithoutDamage) {
  TempFolder tmp;
  TFastStringList list;
  EXPECT_FALSE(list.FastLoad(tmp.Path.string()));  // a folder
  EXPECT_FALSE(list.FastLoad((tmp.Path / "missing").string()));
  // Only regular files are read: a named pipe would block in open, a device
  // like /dev/zero would grow the buffer without end.
  ASSERT_EQ(::mkfifo((tmp.Path / "pipe").c_str(), 0600), 0);
  // The old content shows that a refused read empties the buffer instead of leaving it as it was.
  std::string bytes = "stale";
  EXPECT_FALSE(ReadWholeFile((tmp.Path / "pipe").string(), bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(list.FastLoad((tmp.Path / "pipe").string()));
  EXPECT_FALSE(list.FastLoad("/dev/zero"));
  EXPECT_FALSE(WineRegistry().LoadFromFile("/dev/zero"));
  // The pipe has to go, or the count of folder entries at the end would be five.
  fs::remove(tmp.Path / "pipe");

  WriteFile(tmp.Path / "d7.als", "old\n");
  ASSERT_TRUE(list.FastLoad((tmp.Path / "d7.als").string()));
  WriteFile(tmp.Path / "plain", "x");
  // The inner folder makes this one non-empty, so the check below would notice if a failed save
  // had cleared it away.
  fs::create_directories(tmp.Path / "folder" / "inside");
  EXPECT_FALSE(list.FastSave((tmp.Path / "plain" / "d7.als").string()));  // parent is a file
  EXPECT_FALSE(list.FastSave((tmp.Path / "folder").string()));            // a folder in its place
  EXPECT_TRUE(fs::is_directory(tmp.Path / "folder" / "inside"));

  // A successful save replaces the file, keeps its mode and leaves no temporary file.
  fs::permissions(tmp.Path / "d7.als", fs::perms(0640));
  WriteFile(tmp.Path / "new", "a\nnew\n");
  TFastStringList more;
  ASSERT_TRUE(more.FastLoad((tmp.Path / "new").string()));
  std::ostringstream dots;
  list.FastMerge(more, dots);
  // The list is the one whose two earlier saves failed; it must still hold its line "old" for the
  // merged text to come out right.
  ASSERT_TRUE(list.FastSave((tmp.Path / "d7.als").string()));
  EXPECT_EQ(ReadFile(tmp.Path / "d7.als"), "a\nnew\nold\n");
  EXPECT_EQ(fs::status(tmp.Path / "d7.als").permissions(), fs::perms(0640));
  int entries = 0;
  // The iterator does not descend, so folder/inside is not counted. A temporary file left beside
  // d7.als would raise the number.
  for ([[maybe_unused]] auto& e : fs::directory_iterator(tmp.Path)) ++entries;
  EXPECT_EQ(entries, 4);  // d7.als, plain, folder, new
}

TEST(Linkfuse, ReadsWineRegistryFile) {
  WineRegistry reg;
  reg.LoadFromText(
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\Machine\n"
      "#arch=win64\n\n"
      "[Software\\\\Vendor\\\\Tool] 1700000000\n"
      "#time=1d9a\n"
      "@=\"default\"\n"
      "\"Path\"=\"C:\\\\Tools\\\\\"\n"
      "\"Quoted\"=\"say \\\"hi\\\"\"\n"
      "\"Expand\"=str(2):\"%ProgramFiles%\\\\Tool\"\n"
      "\"Count\"=dword:00000003\n"
      "\"Blob\"=hex:22,41,\\\n"
      "  42,22\n"
      "\"Accent\"=\"Caf\\x00e9\"\r\n"
      "[Software\\\\Vendor\\\\Tool\\\\Sub] 1700000001\n"
      "\"Path\"=\"sub\"\n");
  struct Case {
    const char* key;
    const char* name;
    const char* want;  // nullptr: no string
  };
  // Key and value names are matched ignoring case, and the empty name reads the "@" default.
  // Values of type dword and hex give no string, and the hex value's second line must not be taken
  // for an entry. In Accent, the unit 00e9 becomes the two bytes C3 A9, and the CR at the line end
  // is not part of the value.
  const Case cases[] = {
      {"Software\\Vendor\\Tool", "Path", "C:\\Tools\\"},
      {"SOFTWARE\\vendor\\TOOL", "path", "C:\\Tools\\"},
      {"Software\\Vendor\\Tool", "", "default"},
      {"Software\\Vendor\\Tool", "Quoted", "say \"hi\""},
      {"Software\\Vendor\\Tool", "Expand", "%ProgramFiles%\\Tool"},
      {"Software\\Vendor\\Tool", "Accent", "Caf\xC3\xA9"},
      {"Software\\Vendor\\Tool", "Count", nullptr},
      {"Software\\Vendor\\Tool", "Blob", nullptr},
      {"Software\\Vendor\\Tool", "Missing", nullptr},
      {"Software\\Vendor\\Tool\\Sub", "Path", "sub"},
      {"Software\\Vendor", "Path", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.name);
    auto got = reg.ReadString(c.key, c.name);
    if (c.want) {
      // Has to be an ASSERT: reading an empty optional on the next line would be undefined.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.want);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
  EXPECT_TRUE(reg.IsWin64());
  // This key occurs just as the front part of longer ones and has no section of its own, so it
  // doesn't count as existing.
  EXPECT_FALSE(reg.KeyExists("Software\\Vendor"));
}

// The paths read here name installed files: escaped units and UTF-8 bytes
// alike come back as UTF-8, the file system's encoding.
TEST(Linkfuse, WineRegistryTextsStayUtf8) {
  WineRegistry reg;
  ASSERT_TRUE(reg.LoadFromFile(QV_FIXTURES_DIR "/platform/system_escapes.reg"));
  struct Case {
    const char* name;
    const char* want;
  };
  // The last row has a non-ASCII value name, and the key read below has one too, so names need the
  // same decoding as values. Pair expects one four-byte sequence: a character above U+FFFF takes
  // two UTF-16 units, which must be joined before they are encoded.
  const Case cases[] = {
      {"Escaped", "Dir\\Caf\xC3\xA9"}, {"Raw", "Dir\\Caf\xC3\xA9"},
      {"Euro", "\xE2\x82\xAC"},        {"Han", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"Pair", "<\xF0\x9F\x98\x80>"},  {"Wide", "C\xC3\xA9"},
      {"Caf\xC3\xA9", "named"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reg.ReadString("Software\\Caf\xC3\xA9", c.name), c.want) << c.name;
}

}  // namespace
}  // namespace qv
