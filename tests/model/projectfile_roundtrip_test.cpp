// Golden round trips: a fixture is read and written, the result read and
// written again.  The first write is compared with its expected file (set
// QV_UPDATE_GOLDEN=1 to rewrite the expected files on purpose, then review
// their diff); the second write must equal the first byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/helptopic.h"
#include "projectfile_fixture.h"

namespace qv {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TpcProject;

void ExpectGolden(const std::string& written, const std::string& expectedName) {
  const std::string path = Fixture(expectedName);
  if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(WriteFileBytes(path, written));
  }
  EXPECT_EQ(written, ReadBytes(path)) << expectedName;
}

// Reads `fixture` (as a file of `folder`), writes it, reads that and writes again.
std::string RoundTrip(const TempFolder& tmp, const std::string& fixture,
                      const std::string& expected) {
  TpcProject first;
  const std::string input = tmp.Write(fixture, ReadBytes(Fixture(fixture)));
  first.LoadFile(input);
  const std::string once = first.SaveText(tmp, "once.tpc");

  TpcProject second;
  second.LoadFile(tmp / "once.tpc");
  const std::string twice = second.SaveText(tmp, "twice.tpc");
  EXPECT_EQ(once, twice) << fixture << " changes on its second round trip";
  ExpectGolden(once, expected);
  return once;
}

TEST(ProjectFileRoundTrip, CurrentFormat) {
  TempFolder tmp;
  RoundTrip(tmp, "minimal_v3.tpc", "minimal_v3.expected.tpc");
}

// Every record of the format at a value other than its default: every
// header record, every slot of a unit and of a topic record, the member
// flags, the records only the reader accepts and the to-do records.  A
// swapped slot or a dropped record changes the written file.
TEST(ProjectFileRoundTrip, EveryRecord) {
  TempFolder tmp;
  RoundTrip(tmp, "every_record.tpc", "every_record.expected.tpc");

  TpcProject p;
  p.LoadFile(tmp.Write("every.tpc", ReadBytes(Fixture("every_record.tpc"))));
  const TProjectSettings& s = p.settings;
  const TProjectSettings d;
  for (auto text : {&TProjectSettings::HelpTitle, &TProjectSettings::HelpCopyright,
                    &TProjectSettings::Citation, &TProjectSettings::WindowSizes,
                    &TProjectSettings::HtmlWindowSizes, &TProjectSettings::DefaultTopic,
                    &TProjectSettings::WinHelpTemplate, &TProjectSettings::ManualTemplate,
                    &TProjectSettings::HtmlHelpTemplate, &TProjectSettings::HtmlHelpVersion,
                    &TProjectSettings::HtmlTemplate, &TProjectSettings::TemplateVars,
                    &TProjectSettings::Footer, &TProjectSettings::IndexSeparators})
    EXPECT_NE(s.*text, d.*text);
  for (auto number : {&TProjectSettings::Charset, &TProjectSettings::HelpLanguage,
                      &TProjectSettings::VclVersionMask, &TProjectSettings::DotNetVersionMask})
    EXPECT_NE(s.*number, d.*number);
  EXPECT_NE(s.HelpLanguage, kDefaultHelpLanguage);
  for (auto flag : {&TProjectSettings::IgnoreNonSpacing, &TProjectSettings::IgnoreSymbols,
                    &TProjectSettings::DontCompress, &TProjectSettings::NoVclVersion})
    EXPECT_NE(s.*flag, d.*flag);
  for (auto files : {&TProjectSettings::WinFilesCreated, &TProjectSettings::HtmlHlpFilesCreated,
                     &TProjectSettings::HtmlFilesCreated, &TProjectSettings::ManFilesCreated})
    EXPECT_NE(s.*files, d.*files);
  EXPECT_EQ(s.VclVersionMask, 2 | 1 << 5 | 1 << 7);  // "%VCL_VERSIONS%" adds its bits
  EXPECT_EQ(p.log.Items().IndexOf("ERROR: Illegal token"), -1) << p.LogText();
}

TEST(ProjectFileRoundTrip, OldestFormatIsConverted) {
  TempFolder tmp;
  const std::string once = RoundTrip(tmp, "version0.tpc", "version0.expected.tpc");
  EXPECT_NE(once.find("%FILE_VERSION%\n3\n"), std::string::npos);
}

TEST(ProjectFileRoundTrip, MergeAndSelection) {
  TempFolder tmp;
  TpcProject p;
  // Read copies, so the imported-file paths written back do not depend on
  // where the sources are checked out.
  p.LoadFile(tmp.Write("minimal_v3.tpc", ReadBytes(Fixture("minimal_v3.tpc"))));
  p.LoadFile(tmp.Write("merge_other.tpc", ReadBytes(Fixture("merge_other.tpc"))), /*clear=*/false);
  const std::string merged = p.SaveText(tmp, "merged.tpc");
  ExpectGolden(merged, "merged.expected.tpc");

  TpcProject again;
  again.LoadFile(tmp / "merged.tpc");
  EXPECT_EQ(again.SaveText(tmp, "merged2.tpc"), merged);

  // The selection of a member writes its class with all its members.
  again.topics.SetSelected(FindTopicByPath(again.topics, "TFoo.Properties.Color"));
  ASSERT_TRUE(again.Save(tmp / "selection.tpc", /*selection=*/true));
  const std::string selection = ReadBytes(tmp / "selection.tpc");
  ExpectGolden(selection, "selection.expected.tpc");

  TpcProject reread;
  EXPECT_EQ(reread.LoadFile(tmp / "selection.tpc"), 0);
  EXPECT_EQ(reread.topics.Items.TopLevelCount(), 1);
  EXPECT_NE(FindTopicByPath(reread.topics, "TFoo.Methods.Paint"), nullptr);
}

// Topic names made of "%" and "\\" (operators, an author's names) come back
// as they were, however often the project is saved and loaded.
TEST(ProjectFileRoundTrip, NamesWithPercentAndBackslash) {
  const std::vector<std::string> names = {"%",    "%=",  "operator %", "a\\b",  "\\",
                                          "\\%x", "\\%", "%%",         "\\\\%y"};
  std::string text = "%FILE_VERSION%\n3\n%RICH_TEXT%\n%COMPONENT%\nGlobals\n%METHOD%\n";
  for (std::size_t i = 0; i < names.size(); ++i) text.append("m").append(std::to_string(i)) += '\n';
  text += "%CONTENTS%\n";
  TempFolder tmp;
  TpcProject first;
  // The names are given in the tree: some cannot be written plainly.
  EXPECT_EQ(first.LoadText(text), 0);
  TTreeNode* methods = FindTopicByPath(first.topics, "Globals.Methods");
  ASSERT_NE(methods, nullptr);
  int i = 0;
  for (TTreeNode* m = methods->getFirstChild(); m; m = m->getNextSibling(), ++i)
    m->SetText(names[static_cast<std::size_t>(i)]);
  ASSERT_EQ(i, static_cast<int>(names.size()));
  const std::string once = first.SaveText(tmp, "once.tpc");
  TpcProject second;
  EXPECT_EQ(second.LoadFile(tmp / "once.tpc"), 0) << second.LogText();
  std::vector<std::string> read;
  methods = FindTopicByPath(second.topics, "Globals.Methods");
  ASSERT_NE(methods, nullptr);
  for (TTreeNode* m = methods->getFirstChild(); m; m = m->getNextSibling())
    read.push_back(m->Text());
  EXPECT_EQ(read, names);
  EXPECT_EQ(second.SaveText(tmp, "twice.tpc"), once);
}

// A hand-made or older section reaches its stored form with the first save
// and keeps it: every character it holds survives, and no line comes or goes
// on a later save.
TEST(ProjectFileRoundTrip, SectionsAreAFixedPointAfterTheFirstSave) {
  struct Case {
    const char* lines;  // the section's lines in the file
    const char* kept;   // what the first save writes for them
  } cases[] = {
      {"She wrote \\ldblquote done\\rdblquote\\par", "She wrote \\ldblquote done\\rdblquote\\par"},
      {"It\\rquote s\\rquote", "It\\rquote s\\rquote\\par"},
      {"\\rquote", "\\rquote\\par"},
      {"Price \\uc0\\u8364\\par", "Price \\uc0\\u8364\\par"},
      {"\\pard\nFirst line\\par\nSecond\\par", "First line\\par\nSecond\\par"},
      {"\\sa80\r\nSome text\\par", "Some text\\par"},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    const std::string text =
        std::string("%FILE_VERSION%\n3\n%RICH_TEXT%\n%COMPONENT%\nTFoo\n%OVERVIEW%\n") + c.lines +
        "\n%CONTENTS%\n";
    TpcProject first;
    first.LoadText(text);
    const std::string once = first.SaveText(tmp, "once.tpc");
    EXPECT_NE(once.find(std::string("%OVERVIEW%\n") + c.kept + "\r\n%"), std::string::npos)
        << c.lines << "\n"
        << once;
    TpcProject second;
    second.LoadFile(tmp / "once.tpc");
    EXPECT_EQ(second.SaveText(tmp, "twice.tpc"), once) << c.lines;
  }
}

// A file read piece by piece gives what the same bytes in memory give, also
// where a line end falls on the edge of a piece.
TEST(ProjectFileRoundTrip, FileReadInPiecesEqualsBytesInMemory) {
  TempFolder tmp;
  std::string text = "%FILE_VERSION%\n3\n%RICH_TEXT%\n%COMPONENT%\nTBig\n%DESCRIPTION%\n";
  auto lines = [&](size_t upTo) {
    for (int i = 0; text.size() < upTo; ++i)
      text += "Line " + std::to_string(i) + std::string(i % 97, 'x') +
              (i % 3 == 0   ? "\\par\r\n"
               : i % 3 == 1 ? "\n"
                            : "\r");
  };
  // The first piece is 1 MiB: its last byte is the CR of a CR LF.
  lines((1u << 20) - 300);
  text += std::string((1u << 20) - 1 - text.size(), 'p') + "\r\n";
  lines(3u << 20);
  text += "%CONTENTS%\n0,TBig\tTBig\r";
  const std::string path = tmp.Write("big.tpc", text);
  TpcProject inMemory, fromFile;
  inMemory.LoadText(text, true, tmp.Path() + "/");
  fromFile.LoadFile(path);
  EXPECT_EQ(inMemory.SaveText(tmp, "a.tpc"), fromFile.SaveText(tmp, "b.tpc"));
  EXPECT_EQ(fromFile.contents.Items.Count(), 1);
}

}  // namespace
}  // namespace qv
