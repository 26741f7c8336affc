// Opening, merging and saving the open project through the main window's
// state, and the program's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "../model/projectfile_fixture.h"
#include "desk/commandscript.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TpcProject;

class ProjectFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    savedDir_ = GetCurrentDir();
  }
  void TearDown() override { SetCurrentDir(savedDir_); }

  // A copy of a fixture in the temporary folder, so that paths written back
  // do not depend on where the sources are.
  std::string Copy(const std::string& fixture, const std::string& as = {}) {
    return tmp_.Write(as.empty() ? fixture : as, ReadBytes(Fixture(fixture)));
  }
  bool Logged(const std::string& line) const {
    return QuorvelForm->ErrorLog.Items().IndexOf(line) >= 0;
  }
  // A script's LOAD and SAVE run the project file commands, and nothing else.
  static void BindLoadAndSave() {
    ScriptActions() = {};
    ScriptActions().LoadTopicFile = [](const std::string& f, bool clear) {
      return LoadTopicFile(f, clear);
    };
    ScriptActions().SaveTopicFile = [] { return SaveTopicFile(false); };
  }

  GlobalsScope globals_;
  TOpenProject project_;
  TempFolder tmp_;
  HeadlessDialogs* dialogs_ = nullptr;
  std::string savedDir_;
};

// What the project object alone writes for `inputs` read in turn (the first
// opened, the others merged) and written again, starting from the settings
// and list rules of a fresh main window.
std::string ReaderWriterRoundTrip(const TempFolder& tmp, const std::vector<std::string>& inputs) {
  TpcProject p;
  p.deleted.SetSorted(true);
  p.settings.WinHelpTemplate = "Normal";
  p.settings.HtmlTemplate = "Web Export";
  p.settings.HtmlHelpTemplate = "Normal";
  p.settings.ManualTemplate = "Manual";
  p.settings.HtmlHelpVersion = "1";
  p.settings.VclVersionMask = 64;
  p.settings.DotNetVersionMask = 1;
  for (size_t i = 0; i < inputs.size(); ++i) p.LoadFile(inputs[i], i == 0);
  return p.SaveText(tmp, "reference.tpc");
}

// The run's open project is the window's: its trees and lists, its unit list
// in the window's slot, and the settings of a new project.
TEST_F(ProjectFileCommands, OpenProjectStartsAsANewProject) {
  TQuorvelForm& w = *QuorvelForm;
  EXPECT_EQ(OpenProject, &project_);
  EXPECT_EQ(w.UnitList, &project_.Units);
  EXPECT_EQ(w.Project, &project_);
  EXPECT_EQ(&project_.TopicsTreeView, &w.TopicsTreeView);
  EXPECT_EQ(&project_.SeeAlsoNames, &w.SeeAlsoEdit.Items);
  const TProjectSettings& s = project_.Settings;
  EXPECT_EQ(s.WinHelpTemplate, "Normal");
  EXPECT_EQ(s.HtmlTemplate, "Web Export");
  EXPECT_EQ(s.HtmlHelpTemplate, "Normal");
  EXPECT_EQ(s.ManualTemplate, "Manual");
  EXPECT_EQ(s.HtmlHelpVersion, "1");
  EXPECT_EQ(s.Charset, 0);
  EXPECT_EQ(s.HelpLanguage, 2057);
  EXPECT_EQ(s.VclVersionMask, 64);
  EXPECT_EQ(s.DotNetVersionMask, 0);
  EXPECT_TRUE(s.HelpTitle.empty());
}

TEST_F(ProjectFileCommands, OpenThenSaveWritesWhatTheReaderAndWriterDo) {
  const std::string path = Copy("minimal_v3.tpc");
  const std::string reference = ReaderWriterRoundTrip(tmp_, {path});

  ASSERT_TRUE(LoadTopicFile(path, true));
  TQuorvelForm& w = *QuorvelForm;
  EXPECT_EQ(w.ProjectFileName, path);
  EXPECT_EQ(w.Caption(), "minimal_v3.tpc - Quorvel");
  EXPECT_EQ(w.ApplicationTitle(), w.Caption());
  EXPECT_EQ(GetCurrentDir(), tmp_.Path());
  EXPECT_FALSE(w.ProjectModified);
  EXPECT_FALSE(w.Loading);
  EXPECT_TRUE(Logged("Loaded: " + path));
  // Settings taken back into the window and the options dialog.
  EXPECT_EQ(OpenProject->Settings.HelpTitle, "Comps Library");
  EXPECT_EQ(OpenProject->Settings.DefaultTopic, "TFoo");
  EXPECT_EQ(OpenProject->Settings.HelpLanguage, 1031);
  EXPECT_EQ(OpenProject->Settings.HtmlHelpVersion, "2");
  EXPECT_EQ(OptionsForm->HtmlFilesCreated.ItemIndex, 0);
  EXPECT_TRUE(OptionsForm->HtmlDelphiCheck.Checked);
  EXPECT_FALSE(OptionsForm->HtmlCppCheck.Checked);
  EXPECT_TRUE(OptionsForm->HtmlCsCheck.Checked);
  // Trees, units and topic names are filled; the first topic is selected.
  ASSERT_NE(w.TopicsTreeView.Items.GetFirstNode(), nullptr);
  EXPECT_EQ(w.TopicsTreeView.Selected(), w.TopicsTreeView.Items.GetFirstNode());
  EXPECT_GT(w.HierarchyTree.Items.Count(), 0);
  EXPECT_GT(w.ContentsTree.Items.Count(), 0);
  EXPECT_GT(w.UnitList->Count(), 0);
  EXPECT_FALSE(project_.TopicGroupList.empty());
  EXPECT_GT(w.SeeAlsoEdit.Items.Count(), 0);
  EXPECT_EQ(w.LinkedToComp.Items.Count(), w.SeeAlsoEdit.Items.Count());
  EXPECT_GT(OptionsForm->HelpFileDefaultTopic.Items.Count(), 0);

  w.ProjectModified = true;
  EXPECT_FALSE(SaveTopicFile(false));
  EXPECT_FALSE(w.ProjectModified);
  EXPECT_EQ(ReadBytes(path), reference);
  EXPECT_EQ(ReadBytes(tmp_ / "minimal_v3.~tpc"),
            ReadBytes(Fixture("minimal_v3.tpc")));  // the backup

  // Opening again replaces the project: nothing is doubled.
  const int topics = w.TopicsTreeView.Items.Count();
  const int names = w.SeeAlsoEdit.Items.Count();
  ASSERT_TRUE(LoadTopicFile(path, true));
  EXPECT_EQ(w.TopicsTreeView.Items.Count(), topics);
  EXPECT_EQ(w.SeeAlsoEdit.Items.Count(), names);
  EXPECT_EQ(w.ImportedFiles.Count(), 2);
}

// A relative name still names the project after the current folder changed.
TEST_F(ProjectFileCommands, RelativeNameBecomesAFullName) {
  const std::string path = Copy("minimal_v3.tpc", "sub/Lib.tpc");
  ASSERT_TRUE(SetCurrentDir(tmp_.Path()));
  ASSERT_TRUE(LoadTopicFile("./sub/Lib.tpc", true));
  EXPECT_EQ(QuorvelForm->ProjectFileName, path);
  EXPECT_EQ(GetCurrentDir(), tmp_ / "sub");
  EXPECT_FALSE(SaveTopicFile(false));
  EXPECT_TRUE(FileExists(tmp_ / "sub/Lib.~tpc"));
  EXPECT_FALSE(FileExists(tmp_ / "sub/sub/Lib.tpc"));
}

TEST_F(ProjectFileCommands, MissingFileChangesNothing) {
  ASSERT_TRUE(LoadTopicFile(Copy("minimal_v3.tpc"), true));
  const std::string before = QuorvelForm->ProjectFileName;
  const int topics = QuorvelForm->TopicsTreeView.Items.Count();
  const std::string missing = tmp_ / "nothere.tpc";
  EXPECT_FALSE(LoadTopicFile(missing, true));
  EXPECT_TRUE(Logged("Couldn't find file: " + missing));
  EXPECT_EQ(QuorvelForm->ProjectFileName, before);
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Items.Count(), topics);
  EXPECT_FALSE(QuorvelForm->Loading);
}

// A merge leaves an unnamed, modified project, saved only under a new name.
TEST_F(ProjectFileCommands, MergeGivesTheReaderAndWritersCombinedProject) {
  const std::string first = Copy("minimal_v3.tpc"), second = Copy("merge_other.tpc");
  const std::string reference = ReaderWriterRoundTrip(tmp_, {first, second});
  ASSERT_TRUE(LoadTopicFile(first, true));
  ASSERT_TRUE(LoadTopicFile(second, false));
  TQuorvelForm& w = *QuorvelForm;
  EXPECT_EQ(w.ProjectFileName, "");
  EXPECT_EQ(w.Caption(), "Combined Topics - Quorvel");
  EXPECT_TRUE(w.ProjectModified);
  EXPECT_TRUE(SaveTopicFile(false));  // no name: nothing written
  EXPECT_TRUE(w.ProjectModified);

  w.ProjectFileName = tmp_ / "merged.tpc";
  EXPECT_FALSE(SaveTopicFile(false));
  EXPECT_EQ(ReadBytes(tmp_ / "merged.tpc"), reference);
}

TEST_F(ProjectFileCommands, FailedSaveKeepsTheProjectModified) {
  const std::string path = Copy("minimal_v3.tpc");
  ASSERT_TRUE(LoadTopicFile(path, true));
  QuorvelForm->ProjectModified = true;
  {
    ScopedFileFaults faults(
        {nullptr, [](const std::string& p) { return p.ends_with("minimal_v3.tpc"); }, nullptr});
    EXPECT_TRUE(SaveTopicFile(false));
  }
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  // The log line carries the reason the error box shows.
  ASSERT_EQ(dialogs_->Asked().size(), 1u);  // the writer's own error box
  const std::string box = dialogs_->Asked()[0].Text;
  const std::string reason = box.substr(box.rfind('\n') + 1);
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(Logged("Can't save file: " + path + ": " + reason)) << box;
  EXPECT_EQ(ReadBytes(path), ReadBytes(Fixture("minimal_v3.tpc")));
}

// A file that is no regular one, or changes while it is read, is refused
// before anything of the open project changes.
TEST_F(ProjectFileCommands, UnreadableFileLeavesTheOpenProjectAsItWas) {
  ASSERT_TRUE(LoadTopicFile(Copy("minimal_v3.tpc"), true));
  TQuorvelForm& w = *QuorvelForm;
  const std::string before = w.ProjectFileName;
  const int topics = w.TopicsTreeView.Items.Count();
  const std::string fifo = tmp_ / "pipe.tpc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, std::string("/dev/zero")}) {
    EXPECT_FALSE(LoadTopicFile(name, true)) << name;  // returns, never waits or grows
    EXPECT_FALSE(LoadTopicFile(name, false)) << name;
    EXPECT_EQ(w.ProjectFileName, before);
    EXPECT_EQ(w.TopicsTreeView.Items.Count(), topics);
    EXPECT_FALSE(w.ProjectModified);
    EXPECT_NE(w.ErrorLog.Items().Text().find("Error loading file: " + name + ":Cannot read"),
              std::string::npos)
        << w.ErrorLog.Items().Text();
  }
}

// LOAD and SAVE in a script change no byte of a file the program wrote, and
// a hand-written file only on its first save.
TEST_F(ProjectFileCommands, ScriptLoadAndSaveKeepEveryByte) {
  struct Kind {
    const char* name;
    std::string file;
    bool programWritten;
  } kinds[] = {
      {"bundled example", std::string(QV_SOURCE_DIR) + "/examples/Example.tpc", true},
      {"imported Free Pascal units", std::string(QV_FIXTURES_DIR) + "/desk/roundtrip/fclbase.tpc",
       true},
      {"hand-written plain form", std::string(QV_FIXTURES_DIR) + "/desk/roundtrip/plain.tpc",
       false},
  };
  BindLoadAndSave();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string loaded = ReadBytes(kind.file);
    tmp_.Write("p0.tpc", loaded);
    RunTopLevelScript(tmp_.Write("s.tpcc",
                                 "LOAD p0.tpc\r\nSAVE p1.tpc\r\nLOAD p1.tpc\r\nSAVE p2.tpc\r\n"
                                 "LOAD p2.tpc\r\nSAVE p3.tpc\r\n"));
    EXPECT_EQ(ScriptExitCode(), 0) << QuorvelForm->ErrorLog.Items().Text();
    const std::string first = ReadBytes(tmp_ / "p1.tpc");
    if (kind.programWritten) {
      EXPECT_TRUE(first == loaded);
    }
    EXPECT_TRUE(ReadBytes(tmp_ / "p2.tpc") == first);
    EXPECT_TRUE(ReadBytes(tmp_ / "p3.tpc") == first);
    QuorvelForm->ProjectModified = false;
  }
  ScriptActions() = {};
}

// A project cut short loads with a warning; the first save over it asks, and
// a script never saves over it.
TEST_F(ProjectFileCommands, CutProjectWarnsAndIsNotSavedOverUnasked) {
  const std::string whole = ReadBytes(Fixture("minimal_v3.tpc"));
  ASSERT_GT(whole.size(), 40u);
  const std::string cut = whole.substr(0, whole.size() / 2 + 3);
  ASSERT_NE(cut.back(), '\n');
  const std::string path = tmp_.Write("cut.tpc", cut);
  TQuorvelForm& w = *QuorvelForm;

  ASSERT_TRUE(LoadTopicFile(path, true));
  EXPECT_TRUE(
      Logged("WARNING: The project file ends in the middle of a record (cut short?): " + path));
  w.ProjectModified = true;
  dialogs_->PushAnswer(mrNo);
  EXPECT_TRUE(SaveTopicFile(false));
  EXPECT_EQ(dialogs_->Asked().size(), 1u);
  EXPECT_EQ(ReadBytes(path), cut);
  EXPECT_TRUE(w.ProjectModified);

  // Under another name it saves without a question.
  w.ProjectFileName = tmp_ / "whole.tpc";
  EXPECT_FALSE(SaveTopicFile(false));
  EXPECT_EQ(dialogs_->Asked().size(), 1u);
  w.ProjectFileName = path;
  dialogs_->PushAnswer(mrYes);
  EXPECT_FALSE(SaveTopicFile(false));
  EXPECT_NE(ReadBytes(path), cut);
  EXPECT_EQ(dialogs_->Asked().size(), 2u);
  EXPECT_FALSE(SaveTopicFile(false));  // asked once only
  EXPECT_EQ(dialogs_->Asked().size(), 2u);

  // A whole file ending right after a record's token is cut as well; a
  // script refuses the save and fails.
  const std::string stump = whole + "%COMPONENT%\r\n";
  const std::string other = tmp_.Write("stump.tpc", stump);
  BindLoadAndSave();
  const std::string script = tmp_.Write("s.tpcc", "LOAD stump.tpc\r\nSAVE\r\n");
  RunTopLevelScript(script);
  EXPECT_TRUE(
      Logged("ERROR: Not saved over a project file that was cut short when it was "
             "loaded: " +
             other));
  EXPECT_EQ(ScriptExitCode(), 1);
  EXPECT_EQ(ReadBytes(other), stump);
  EXPECT_EQ(dialogs_->Asked().size(), 2u);
  ScriptActions() = {};
}

// An older project without a contents record is whole: a script loads it
// without a warning and saves over it, and the saved file has the contents
// built from its topics.
TEST_F(ProjectFileCommands, OlderProjectWithoutContentsSavesFromAScript) {
  BindLoadAndSave();
  for (const char* version : {"0", "1", "2"}) {
    const std::string old = std::string("%FILE_VERSION%\r\n") + version +
                            "\r\n%RICH_TEXT%\r\n%COMPONENT%\r\nTFoo\r\n%OVERVIEW%\r\nText\\par\r\n";
    const std::string path = tmp_.Write("old.tpc", old);
    const std::string script = tmp_.Write("s.tpcc", "LOAD old.tpc\r\nSAVE\r\n");
    RunTopLevelScript(script);
    EXPECT_EQ(ScriptExitCode(), 0) << version;
    EXPECT_EQ(QuorvelForm->ErrorLog.Items().Text().find("cut short"), std::string::npos)
        << version << "\n"
        << QuorvelForm->ErrorLog.Items().Text();
    const std::string saved = ReadBytes(path);
    EXPECT_NE(saved, old) << version;
    EXPECT_NE(saved.find("%CONTENTS%\n0,Types\r\n1,TFoo\tTFoo\r\n"), std::string::npos)
        << version << "\n"
        << saved;
    EXPECT_TRUE(dialogs_->Asked().empty()) << version;
  }
  ScriptActions() = {};
  QuorvelForm->ProjectModified = false;
}

TEST(CommandLine, FirstArgumentOnly) {
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  const std::string savedDir = GetCurrentDir();
  TempFolder tmp_;
  tmp_.Write("Lib.TPC", ReadBytes(Fixture("minimal_v3.tpc")));
  tmp_.Write("other.tpc", ReadBytes(Fixture("minimal_v3.tpc")));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool opens;
    const char* logged;  // a line the log must hold, or null
  };
  const Case cases[] = {
      {"no arguments", {}, false, nullptr},
      {"capital extension", {tmp_ / "Lib.TPC"}, true, nullptr},
      {"script",
       {"@" + (tmp_ / "build.tpcc"), tmp_ / "other.tpc"},
       false,
       "Command scripts are not available in this build: "},
      {"other extension", {tmp_ / "notes.txt", tmp_ / "other.tpc"}, false, nullptr},
      {"no extension", {tmp_ / "other"}, false, nullptr},
      {"missing project", {tmp_ / "gone.tpc"}, false, "Couldn't find file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalsScope fresh;
    TOpenProject project;
    OpenCommandLineArgument(c.args);
    EXPECT_EQ(QuorvelForm->TopicsTreeView.Items.Count() > 0, c.opens);
    if (c.logged != nullptr) {
      ASSERT_GT(QuorvelForm->ErrorLog.Count(), 0);
      EXPECT_TRUE(QuorvelForm->ErrorLog.Line(0).starts_with(c.logged))
          << QuorvelForm->ErrorLog.Line(0);
    }
    if (!c.opens && c.logged == nullptr) {
      EXPECT_EQ(QuorvelForm->ErrorLog.Count(), 0);
    }
  }
  SetCurrentDir(savedDir);
}

}  // namespace
}  // namespace qv
