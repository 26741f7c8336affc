// Writing project files: records, the selection, the backup and failed saves.
#include <gtest/gtest.h>

#include <string>

#include "model/helptopic.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "projectfile_fixture.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::TpcProject;

// Version and format lines for the tests that load a project from text; each of them appends its
// own records.
const std::string kHead = "%FILE_VERSION%\n3\n%RICH_TEXT%\n";

// Saves a project that has settings and lists but no topics, then reads the file into a second
// project to show that the written values can be recovered.
TEST(ProjectFileWrite, EmptyProjectKeepsItsSettings) {
  TempFolder tmp;
  TpcProject p;
  FontTable.ResetFontTable();
  p.settings.HelpTitle = "Title";
  // A value that begins with "%" could be taken for a heading, so "\%" is expected in front of it:
  // "%footer" goes out as "\%%footer", and the load takes those two characters off again. The
  // deleted name "%Old" is treated the same way.
  p.settings.Footer = "%footer\r\nline";
  p.settings.HtmlHelpVersion = "1";
  // Held as a full path, written relative to the folder of the saved file with backslashes, and
  // made full again by the load.
  p.imported.Add(tmp / "src/A.pas");
  p.deleted.Add("%Old");
  p.units.AddUnit("Comps", std::make_unique<TSection>(KindUnit));
  const std::string text = p.SaveText(tmp);
  for (const char* part :
       {"%TITLE%\nTitle\n", "%FOOTER%\n\\%%footer\r\nline\n", "%FONTS%\nArial\r\n",
        "%IMPORTED_FILES%\nsrc\\A.pas\n", "%TEMPUNIT%\nComps\n", "%DELETED%\n\\%%Old\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The contents heading comes last and is written even when the tree has no entries.
  EXPECT_TRUE(text.ends_with("%CONTENTS%\n"));
  // The version "1" set above leaves no record in the file.
  EXPECT_EQ(text.find("%HTMLHELP_VERSION%"), std::string::npos);

  TpcProject back;
  back.LoadFile(tmp / "out.tpc");
  EXPECT_EQ(back.settings.HelpTitle, "Title");
  EXPECT_EQ(back.settings.Footer, "%footer\r\nline");
  EXPECT_EQ(back.imported[0], tmp / "src/A.pas");
  EXPECT_EQ(back.deleted[0], "%Old");
  EXPECT_EQ(back.units.Count(), 1);
}

TEST(ProjectFileWrite, TopicRecords) {
  TempFolder tmp;
  TpcProject p;
  TTreeNode* globals = p.AddClass("Globals");
  TTreeNode* run = p.AddMember(globals, KindMethod, "Run", "Comps");
  TSection* runRec = p.Rec(run);
  runRec->Namespace = "Ns";
  runRec->Protected = 1;
  TTreeNode* foo = p.AddClass("%Odd", "Comps");
  TTreeNode* bar = p.AddMember(foo, KindProperty, "Bar", "Comps");
  // Run, below Globals, gets unit and namespace records. Bar has both fields set too, yet its
  // expected record goes straight from the name to the syntax text.
  p.Rec(bar)->Namespace = "Ns";
  // The four texts try the normalising steps: a leading "\pard\f0" goes, underline and protection
  // words go, a lone "\par" leaves nothing, and the outer blanks, line ends and closing "\b0" of
  // the last one go. What remains ends with "\par" and a line end.
  p.Rec(bar)->Overview.Text = "\\pard\\f0 Hello world\\par";
  p.Rec(bar)->DelphiSyntax.Text = "\\ul\\protect Link\\ul0\\protect0 text";
  p.Rec(bar)->CppSyntax.Text = "\\par";
  p.Rec(bar)->CsSyntax.Text = " \r\n\\f0 plain\\b  syntax\\b0\r\n ";
  // An empty name does not stop the save: the heading is followed by an empty line, a message is
  // logged, and this node becomes the selected one.
  TTreeNode* blank = p.AddMember(foo, KindEvent, "");
  p.Rec(foo)->GlyphFile = tmp / "res/foo.bmp";
  const std::string text = p.SaveText(tmp);

  EXPECT_NE(text.find("%METHOD%\nRun\n%UNIT%\nComps\n%NAMESPACE%\nNs\n%PROTECTED%\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("%COMPONENT%\n\\%%Odd\n%UNIT%\nComps\n%GLYPH%\nres\\foo.bmp\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      // A section that normalises to nothing is not written: a load would
      // read none, and the next save would differ.
      text.find("%PROPERTY%\nBar\n%DELPHI_SYNTAX%\nLink text\\par\r\n%CS_SYNTAX%\n"
                "plain\\b  syntax\\par\r\n%OVERVIEW%\nHello world\\par\r\n%EVENT%\n\n"),
      std::string::npos)
      << text;
  // Saving stored the normalised texts.
  EXPECT_EQ(p.Rec(bar)->Overview.Text, "Hello world\\par\r\n");
  EXPECT_EQ(p.Rec(bar)->DelphiSyntax.Text, "Link text\\par\r\n");
  EXPECT_EQ(p.Rec(bar)->CsSyntax.Text, "plain\\b  syntax\\par\r\n");
  EXPECT_EQ(p.Rec(bar)->CppSyntax.Text, "");
  EXPECT_TRUE(p.Logged("Selected node has a blank name!"));
  EXPECT_EQ(p.topics.Selected(), blank);
}

// A save puts every syntax section of a loaded project into its stored form
// (its lines tightened afresh, the leads the load gave them merged); the
// texts stay where they lie, so a big project does not grow by a save, and
// the file comes out as it was read.
TEST(ProjectFileWrite, SaveOfALoadedProjectKeepsTheTextsWhereTheyLie) {
  TempFolder tmp;
  const std::string records =
      "%COMPONENT%\nTFoo\n"
      "%DELPHI_SYNTAX%\n\\f4 \\b property\\b0  A\\par\r\n"
      "\\f0 \\f4   \\b read\\b0  FA\\par\r\n\\f0 \\f4   \\b write\\b0  SetA\\par\r\n"
      "%DESCRIPTION%\nline one\nline two\\par\r\n";
  TpcProject p;
  ASSERT_EQ(p.LoadText(kHead + records), 0);
  TSection* rec = p.Rec(p.topics.Items.GetFirstNode());
  ASSERT_NE(rec, nullptr);
  // Taken before the save, so that equal addresses afterwards show the texts were rewritten within
  // their own buffers. Comparing the contents alone would not notice a reallocation.
  const char* syntax = rec->DelphiSyntax.Text.data();
  const char* description = rec->Description.Text.data();
  const std::string text = p.SaveText(tmp);
  EXPECT_NE(text.find(records), std::string::npos) << text;
  EXPECT_EQ(rec->DelphiSyntax.Text.data(), syntax);
  EXPECT_EQ(rec->Description.Text.data(), description);
  // A second save must give the same bytes, so normalising a text that is already normalised
  // changes nothing.
  EXPECT_EQ(p.SaveText(tmp, "again.tpc"), text);
}

TEST(ProjectFileWrite, BackupIsMadeOnceAndOnlyOfTheFirstFile) {
  TempFolder tmp;
  const std::string path = tmp.Write("Lib.tpc", "earliest");
  TpcProject p;
  p.AddClass("TFirst");
  ASSERT_TRUE(p.Save(path));
  EXPECT_EQ(ReadBytes(tmp / "Lib.~tpc"), "earliest");
  const std::string first = ReadBytes(path);
  EXPECT_NE(first.find("TFirst"), std::string::npos);

  p.AddClass("TSecond");
  ASSERT_TRUE(p.Save(path));
  // The second save must not replace the backup with the file the first save wrote; it still holds
  // what lay there before either of them.
  EXPECT_EQ(ReadBytes(tmp / "Lib.~tpc"), "earliest");
  EXPECT_NE(ReadBytes(path).find("TSecond"), std::string::npos);
  EXPECT_EQ(FindFiles(tmp.Path(), "*").size(), 2u);  // no temporary file left behind
}

TEST(ProjectFileWrite, FailedSaveKeepsTheOldFiles) {
  struct Case {
    const char* name;
    std::string target;  // relative to the folder
    // The hooks stand for open, write and rename, in that order, as the case names show. Cases
    // with an empty set rely on a real error from the system instead.
    FileFaultHooks faults;
    bool withBackup;
    const char* why;  // the system's reason the box ends with (null: injected, any reason)
  };
  // Matching by the end of the path works for whichever temporary folder a case gets, and leaves
  // out the backup, since "Lib.~tpc" does not end with "Lib.tpc".
  auto onTarget = [](const std::string& path) { return path.ends_with("Lib.tpc"); };
  const Case cases[] = {
      {"target is a folder", "Dir.tpc", {}, false, "Is a directory"},
      {"missing folder", "missing/Lib.tpc", {}, false, "No such file or directory"},
      {"folder is a file", "plain/Lib.tpc", {}, false, "Not a directory"},
      {"write fails", "Lib.tpc", {nullptr, onTarget, nullptr}, false, nullptr},
      {"write fails, backup there", "Lib.tpc", {nullptr, onTarget, nullptr}, true, nullptr},
      {"rename fails", "Lib.tpc", {nullptr, nullptr, onTarget}, false, nullptr},
      {"open fails", "Lib.tpc", {onTarget, nullptr, nullptr}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    ASSERT_TRUE(ForceDirectories(tmp / "Dir.tpc"));
    tmp.Write("plain", "a file");
    tmp.Write("Lib.tpc", "old project");
    if (c.withBackup) tmp.Write("Lib.~tpc", "old backup");
    // Renewed for each case, because the check below expects exactly one recorded box.
    HeadlessDialogs& dialogs = UseHeadlessDialogs();

    TpcProject p;
    p.AddClass("TNew");
    // Saved through its own file object so that SaveError can be compared with the text of the
    // box.
    THelpTopicFile f;
    p.Attach(f);
    {
      // The faults end with this block, before the checks below read the files.
      ScopedFileFaults faults(c.faults);
      EXPECT_FALSE(f.SaveTopics(tmp / c.target));
    }
    // The box says why, with the reason the file layer recorded.
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    const std::string text = dialogs.Asked()[0].Text;
    const std::string head =
        "Topic file could not be written:\n" + (tmp / c.target) + "\n(Read-Only?)\n";
    EXPECT_TRUE(text.starts_with(head)) << text;
    EXPECT_GT(text.size(), head.size()) << text;
    // Everything after the fixed head must be the recorded reason, with nothing added.
    EXPECT_EQ(text.substr(head.size()), f.SaveError);
    if (c.why != nullptr) {
      EXPECT_TRUE(text.ends_with(c.why)) << text;
    }
    EXPECT_EQ(dialogs.Asked()[0].Type, mtError);
    EXPECT_EQ(ReadBytes(tmp / "Lib.tpc"), "old project");
    if (c.withBackup) {
      EXPECT_EQ(ReadBytes(tmp / "Lib.~tpc"), "old backup");
    } else {
      EXPECT_FALSE(FileExists(tmp / "Lib.~tpc"));
    }
    EXPECT_TRUE(DirectoryExists(tmp / "Dir.tpc"));
    // The three entries are Dir.tpc, plain and Lib.tpc; the old backup makes four. A "missing"
    // folder created by the save would raise the count too.
    EXPECT_EQ(FindFiles(tmp.Path(), "*").size(),
              c.withBackup ? 4u : 3u);  // no temporary file left behind
  }
  UseHeadlessDialogs();
}

TEST(ProjectFileWrite, SelectionOfAContentsBranch) {
  TempFolder tmp;
  TpcProject p;
  p.LoadText(
      kHead +
      "%COMPONENT%\nTA\n%COMPONENT%\nTB\n%PROPERTY%\nColor\n%COMPONENT%\nTC\n"
      "%CONTENTS%\n0,Folder\r\n1,A\tTA\r\n1,Sub\r\n2,Colour\tTB.Properties.Color\r\n0,C\tTC\r\n");
  // The top level is now C, Folder, so Folder has index 1; below it A has index 0 and Sub index 1.
  TTreeNode* sub = p.contents.Items.TopLevelItem(1)->Item(1);  // "C" went to the front
  ASSERT_TRUE(sub != nullptr && sub->Text() == "Sub");
  p.contents.SetSelected(sub);
  ASSERT_TRUE(p.Save(tmp / "sel.tpc", /*selection=*/true));
  const std::string text = ReadBytes(tmp / "sel.tpc");
  // TB and its property are written because the entry Colour below Sub links to them. Folder stays
  // in the contents as the parent of Sub, while its other child A and the entry C are dropped
  // together with their topics.
  EXPECT_NE(text.find("%COMPONENT%\nTB\n%PROPERTY%\nColor\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("TA\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("%CONTENTS%\n0,Folder\r\n1,Sub\r\n2,Colour\tTB.Properties.Color\r\n"))
      << text;

  // Nothing selected: nothing is written.
  TpcProject none;
  none.AddClass("T");
  EXPECT_FALSE(none.Save(tmp / "none.tpc", true));
  EXPECT_FALSE(FileExists(tmp / "none.tpc"));
}

TEST(ProjectFileWrite, ImportedFilesFollowSaveAsIntoAnotherFolder) {
  TempFolder tmp;
  TpcProject p;
  // The last argument is the folder that relative paths start from, so the entry means
  // lib/src/A.pas below the temporary folder. Seen from other/deeper that is two folders up and
  // then down into lib. The source file itself is never created.
  p.LoadText(kHead + "%IMPORTED_FILES%\nsrc\\A.pas\n", true, tmp / "lib/");
  ASSERT_TRUE(ForceDirectories(tmp / "other/deeper"));
  const std::string text = p.SaveText(tmp, "other/deeper/Moved.tpc");
  EXPECT_NE(text.find("%IMPORTED_FILES%\n..\\..\\lib\\src\\A.pas\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv
