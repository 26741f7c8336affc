/*
 * Exercises TIniFile on real files in temporary folders, comparing both what is read back and the
 * exact bytes left on disk. The tests cover quoting and number parsing, rewriting a file with
 * foreign content, several objects on one path, and writes that fail. A write through one object
 * has to be visible to the others at once. A write that cannot reach the disk stays pending in its
 * object until UpdateFile succeeds or Reload drops it.
 */
#include "platform/inifile.h"

#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::Slurp;
using testing::TempFolder;

const std::string kFixtures = QV_FIXTURES_DIR "/platform/";

TEST(IniFile, RoundTripKeepsValuesByteForByte) {
  TempFolder t;
  const std::string path = t / "Settings.ini";
  const std::pair<const char*, const char*> values[] = {
      {"Accents", "Caf\xe9 \xa9 \x80\xff"},
      {"Padded", "  both ends  "},
      {"Quoted", "\"quoted\""},
      {"Backslashes", "C:\\Lib\\"},
      {"Equals", "a=b=c"},
      {"Empty", ""},
      {"Controls", "\x01x\x1f"},
  };
  {
    TIniFile ini(path);
    for (const auto& [key, value] : values) ini.WriteString("Sec\xe9", key, value);
    ini.WriteInteger("Numbers", "Negative", -42);
    ini.WriteBool("Numbers", "Flag", true);
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
  }
  TIniFile ini(path);
  // Written as Sec\xe9 and read as SEC\xc9: section names match without regard to case for
  // accented Windows-1252 letters too, not just for ASCII.
  for (const auto& [key, value] : values)
    EXPECT_EQ(ini.ReadString("SEC\xc9", key, "?"), value) << key;
  EXPECT_EQ(ini.ReadInteger("numbers", "negative", 0), -42);
  EXPECT_TRUE(ini.ReadBool("numbers", "flag", false));
  // Text that is no number gives the caller's default.
  EXPECT_EQ(ini.ReadInteger("Sec\xe9", "Accents", 7), 7);
  // rfind with position 0 can match only at the start, so this is a prefix test. The padded value
  // is stored in quotes, yet the loop above got it back without them.
  EXPECT_EQ(Slurp(path).rfind(
                "[Sec\xe9]\r\nAccents=Caf\xe9 \xa9 \x80\xff\r\nPadded=\"  both ends  \"\r\n", 0),
            0u);

  struct IntCase {
    const char* text;
    int value;
  };
  // Blanks around the number and a sign before the prefix are accepted, but no blank after the
  // sign. Hex may use all 32 bits, so $FFFFFFFF wraps to -1, while decimal must fit a signed int:
  // 2147483648 is one too many and gives the default 99.
  const IntCase ints[] = {{"12", 12},
                          {" -7 ", -7},
                          {"$1F", 31},
                          {"0x10", 16},
                          {"$FFFFFFFF", -1},
                          {"12a", 99},
                          {"", 99},
                          {"99999999999", 99},
                          {"-2147483648", INT_MIN},
                          {"2147483648", 99},
                          {"-$80000000", INT_MIN},
                          {"$100000000", 99},
                          {"0x", 99},
                          {"$", 99},
                          {"- 5", 99}};
  for (const auto& c : ints) {
    ini.WriteString("Ints", "v", c.text);
    EXPECT_EQ(ini.ReadInteger("Ints", "v", 99), c.value) << c.text;
  }
}

TEST(IniFile, WindowsFileSurvivesRewrite) {
  std::string original = Slurp(kFixtures + "windows.ini");
  std::string lfOnly;
  // Dropping every CR yields the same text with bare LF. Both forms must read alike and be
  // rewritten to the same expected file.
  for (char c : original)
    if (c != '\r') lfOnly += c;
  TempFolder t;
  for (const std::string& text : {original, lfOnly}) {
    const std::string path = t.Write("Comps.ini", text);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("options", "HTMLDIRECTORY", ""), "C:\\Lib\\Web\\");
    EXPECT_EQ(ini.ReadInteger("OPTIONS", "treewidth", 0), 250);
    EXPECT_EQ(ini.ReadString("Foreign Section", "Quoted", ""), "  padded  ");
    // A line without "=" still counts as a key, whereas an indented comment does not.
    EXPECT_TRUE(ini.ValueExists("Foreign Section", "NoEquals line"));
    EXPECT_FALSE(ini.ValueExists("Options", "; indented comment"));
    EXPECT_EQ(ini.ReadString("CAF\xc9", "name", ""), "R\xe9sum\xe9 \xa9");
    EXPECT_EQ(ini.ReadSections(),
              (std::vector<std::string>{"Options", "Foreign Section", "BOOKMARKS", "Caf\xe9"}));
    EXPECT_EQ(ini.ReadSection("bookmarks"), (std::vector<std::string>{"BookMark0", "bookmark3"}));
    EXPECT_EQ(ini.ReadSectionValues("Options"),
              (std::vector<std::string>{"Selected=TMyComponent.Properties.Caption",
                                        "HtmlDirectory=C:\\Lib\\Web\\", "PageHeight=300",
                                        "TreeWidth=250"}));

    // Changes, additions, a deletion, and a section that is added and erased again. The whole file
    // is compared afterwards, so the foreign lines nobody touched are checked as well.
    ini.WriteString("options", "pageheight", "420");
    ini.WriteBool("Options", "CsVisible", true);
    ini.DeleteKey("bookmarks", "BOOKMARK0");
    ini.WriteString("BookMarks", "BookMark5", "TBaz");
    ini.WriteString("New", "Key", " x ");
    ini.WriteString("Gone", "Key", "1");
    ini.EraseSection("GONE");
    EXPECT_FALSE(ini.SectionExists("Gone"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Slurp(path), Slurp(kFixtures + "windows_rewritten.ini"));
  }
}

TEST(IniFile, ObjectsOnOneFileSeeAndKeepEachOthersWrites) {
  TempFolder t;
  // Either order of destruction must leave the same file, so no destructor may write an older copy
  // over the other object's changes. In the first round the last a.reset() does nothing, as a is
  // already empty.
  for (bool aGoesFirst : {true, false}) {
    const std::string path = t.Write("Lib.ini", "; foreign\r\n[Other]\r\nX=\xe9\r\n");
    auto a = std::make_unique<TIniFile>(path);
    auto b = std::make_unique<TIniFile>(path);
    a->WriteString("Options", "PageHeight", "300");
    b->WriteString("BookMarks", "BookMark0", "TFoo");
    // b existed before a wrote this key, so an answer from content loaded earlier would be the
    // default 0.
    EXPECT_EQ(b->ReadInteger("options", "pageheight", 0), 300);
    EXPECT_EQ(a->ReadSections(), (std::vector<std::string>{"Other", "Options", "BookMarks"}));
    b->DeleteKey("Options", "PageHeight");
    a->WriteInteger("Options", "TreeWidth", 250);
    EXPECT_FALSE(a->ValueExists("Options", "PageHeight"));
    EXPECT_FALSE(a->Modified());
    EXPECT_FALSE(b->Modified());
    if (aGoesFirst) a.reset();
    b.reset();
    a.reset();
    EXPECT_EQ(Slurp(path),
              "; "
              "foreign\r\n[Other]\r\nX=\xe9\r\n\r\n[Options]\r\nTreeWidth=250\r\n\r\n[BookMarks]"
              "\r\nBookMark0=TFoo\r\n");
  }

  // Another program rewriting the file in place, same size, right after a read.
  const std::string path = t.Write("Same.ini", "[S]\r\nA=1\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("S", "A", 0), 1);
  for (int v : {2, 3}) {
    t.Write("Same.ini", "[S]\r\nA=" + std::to_string(v) + "\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "A", 0), v);
  }
  // The new key must be added to the latest content, A=3, and not to the A=1 this object read
  // first.
  ini.WriteString("S", "B", "x");
  EXPECT_EQ(Slurp(path), "[S]\r\nA=3\r\nB=x\r\n");
}

TEST(IniFile, FailuresAreReported) {
  TempFolder t;
  auto always = [](const std::string&) { return true; };
  struct FaultCase {
    const char* name;
    FileFaultHooks hooks;
  };
  // Counts opens while the hooks are installed, so that the third fault fails only the first of
  // them. The lambda holds a reference, hence the reset to 0 in each round.
  int opens = 0;
  const FaultCase faults[] = {
      {"data write", {nullptr, always, nullptr}},
      {"rename", {nullptr, nullptr, always}},
      // The file changed since it was read and cannot be read again: writing
      // now would replace it without the other object's key.
      {"read before write",
       {[&opens](const std::string&) { return opens++ == 0; }, nullptr, nullptr}},
  };
  for (const auto& c : faults) {
    SCOPED_TRACE(c.name);
    opens = 0;
    const std::string path = t.Write("Comps.ini", "[Options]\r\nA=1\r\n");
    TIniFile ini(path);
    TIniFile other(path);
    // Written after ini was created; if ini later saved only what it knew from before, B would be
    // lost.
    other.WriteInteger("Options", "B", 2);
    const std::string before = Slurp(path);
    {
      ScopedFileFaults scoped(c.hooks);
      ini.WriteInteger("Options", "A", 3);
    }
    EXPECT_TRUE(ini.Modified());
    EXPECT_NE(ini.LastError().find("Comps.ini"), std::string::npos) << ini.LastError();
    EXPECT_EQ(Slurp(path), before);
    // The object answers with its pending 3 although the file still says 1.
    EXPECT_EQ(ini.ReadInteger("Options", "A", 0), 3);
    // The pending change goes onto the file as it is when written at last.
    other.WriteInteger("Options", "C", 4);
    EXPECT_TRUE(ini.UpdateFile()) << ini.LastError();
    EXPECT_FALSE(ini.Modified());
    // A=3 comes from the pending change, B=2 and C=4 from the file as the other object left it.
    EXPECT_EQ(Slurp(path), "[Options]\r\nA=3\r\nB=2\r\nC=4\r\n");
  }

  const std::string path = t.Write("Comps.ini", "[Options]\r\nA=1\r\n");
  TIniFile ini(path);
  // A line break in a value, "=" in a key or "]" in a section name could not be read back as
  // written, so each is refused before it becomes a pending change.
  EXPECT_THROW(ini.WriteString("Options", "Key", "two\r\nlines"), EIniFileException);
  EXPECT_THROW(ini.WriteString("Options", "a=b", "x"), EIniFileException);
  EXPECT_THROW(ini.WriteString("Opt]ions", "a", "x"), EIniFileException);
  EXPECT_FALSE(ini.Modified());

  ASSERT_TRUE(SetFileReadOnly(path, true));
  ini.WriteInteger("Options", "A", 3);
  EXPECT_TRUE(ini.Modified());
  EXPECT_FALSE(ini.UpdateFile());
  // Reload gives up the pending 3, so the value is the file's 1 again.
  ini.Reload();
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ini.ReadInteger("Options", "A", 0), 1);

  // Changes that change nothing write nothing; a missing folder is reported.
  TIniFile missing(t / "none.ini");
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");
  missing.EraseSection("a");
  missing.DeleteKey("a", "b");
  EXPECT_FALSE(missing.Modified());
  EXPECT_FALSE(FileExists(t / "none.ini"));
  TIniFile nowhere(t / "no/such/folder.ini");
  // The write itself does not throw when the file cannot be created; the failure shows in
  // UpdateFile and LastError.
  nowhere.WriteString("a", "b", "c");
  EXPECT_FALSE(nowhere.UpdateFile());
  EXPECT_FALSE(nowhere.LastError().empty());
}

}  // namespace
}  // namespace qv
