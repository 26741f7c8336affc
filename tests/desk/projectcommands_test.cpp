// The project file commands against headless dialogs and the file layer's
// fault seam: what a failed save or load leaves, closing, merging, exporting
// a class, the recent list, and a byte-identical round trip through the
// topic panel.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <array>
#include <string>
#include <vector>

#include "../model/projectfile_fixture.h"
#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/projectfile.h"
#include "desk/projectoptions.h"
#include "desk/topicpanel.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// The tests run the window's click handlers directly. Each queues its dialog answers first with
// PushAnswer or PushFiles, calls the handler, then looks at QuorvelForm, the log and the files in
// tmp_. What the handlers pass to the script runner and to the list reader is collected in
// scripts_ and lists_ instead of being carried out.
class ProjectCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    // Loading a project changes the current folder to the project's own, so TearDown goes back
    // before tmp_ is destroyed.
    savedDir_ = GetCurrentDir();
    ResetTopicPanel();
    // The panel keeps plain pointers into editors_. TearDown resets the panel while the array
    // still exists, because fixture members are destroyed after TearDown.
    for (int i = 0; i < kSectionEditorCount; ++i) TopicPanel().Editors[i] = &editors_[i];
    ConstructMainForm();
    // Both hooks capture this, so TearDown must clear them before the fixture goes away.
    MainFormHooks().RunTopLevelScript = [this](const std::string& s) { scripts_.push_back(s); };
    MainFormHooks().ReadProjectFileList = [this](const std::string& s) { lists_.push_back(s); };
    // Tests save over path_, so it names a copy and the fixture file keeps its bytes.
    path_ = Copy("panel/panel.tpc", "Lib.tpc");
  }
  void TearDown() override {
    MainFormHooks() = {};
    ResetTopicPanel();
    SetCurrentDir(savedDir_);
  }

  std::string Copy(const std::string& fixture, const std::string& as) {
    return tmp_.Write(as, ReadBytes(std::string(QV_FIXTURES_DIR) + "/" + fixture));
  }
  // Matches the start of a log line, not the whole line: rfind with position 0 can succeed at
  // index 0 alone. "Can't save file: " plus a path therefore also finds a line that goes on with
  // the reason.
  bool Logged(const std::string& prefix) const {
    const TMessageLog& log = QuorvelForm->ErrorLog;
    for (int i = 0; i < log.Count(); ++i)
      if (log.Line(i).rfind(prefix, 0) == 0) return true;
    return false;
  }
  int Asked(DialogKind kind) const {
    int n = 0;
    for (const DialogQuestion& q : dialogs_->Asked()) n += q.Kind == kind ? 1 : 0;
    return n;
  }
  // Every write of `path` fails.
  static FileFaultHooks FailingWrites(const std::string& path) {
    // The fault hits the rename for exactly this path, compared in native form, so other files can
    // still be written while it is active. The lambda holds its own copy of the name because the
    // hooks outlive this call.
    FileFaultHooks hooks;
    const std::string native = ToNativePath(path);
    hooks.FailRename = [native](const std::string& p) { return p == native; };
    return hooks;
  }

  // Declared before project_, so the globals are built first and destroyed last; the open project
  // shares its trees with the main window.
  GlobalsScope globals_;
  TOpenProject project_;
  TempFolder tmp_;
  std::array<THeadlessSectionEditor, kSectionEditorCount> editors_;
  HeadlessDialogs* dialogs_ = nullptr;
  std::vector<std::string> scripts_;
  std::vector<std::string> lists_;
  std::string path_;
  std::string savedDir_;
};

// One fault covers three ways to reach the same save: Save itself, New answered with Yes, and
// closing answered with Yes. None of them may clear the modified mark or drop the project, or the
// user's changes would be lost although nothing reached the disk.
TEST_F(ProjectCommandsTest, AFailedSaveIsNotASave) {
  TQuorvelForm& w = *QuorvelForm;
  ASSERT_TRUE(LoadTopicFile(path_, true));
  const std::string before = ReadBytes(path_);
  MarkProjectModified();
  {
    ScopedFileFaults faults(FailingWrites(path_));
    FileSaveClick();
    EXPECT_TRUE(w.ProjectModified);
    EXPECT_TRUE(w.Actions.Enabled(kFileSaveAction));
    EXPECT_TRUE(Logged("Can't save file: " + path_));
    // A command that asked for this save stops: New keeps the project.
    dialogs_->PushAnswer(mrYes);
    NewTopicFileClick();
    EXPECT_GT(w.TopicsTreeView.Items.Count(), 0);
    EXPECT_EQ(w.ProjectFileName, path_);
    // Closing asks again and stays open.
    dialogs_->PushAnswer(mrYes);
    EXPECT_FALSE(FormCloseQuery());
  }
  // Read after the fault has ended: the failed attempts must leave the earlier file whole, not cut
  // or missing.
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_TRUE(w.ProjectModified);
}

// After File > New the save dialog proposes no name of the project before.
TEST_F(ProjectCommandsTest, SaveAfterNewProposesNoEarlierName) {
  ASSERT_TRUE(LoadTopicFile(path_, true));
  const std::string other = tmp_.Path() + "/Other.tpc";
  dialogs_->PushFiles({other});
  SaveAsClick();
  ASSERT_EQ(QuorvelForm->ProjectFileName, other);
  // Shows that the dialog did hold a name, so that the empty name expected after New proves it was
  // cleared.
  EXPECT_EQ(SaveDialog().FileName, other);
  NewTopicFileClick();
  EXPECT_EQ(QuorvelForm->ProjectFileName, "");
  EXPECT_EQ(SaveDialog().FileName, "");
  EXPECT_TRUE(SaveDialog().Files.empty());
}

// Closing a modified project: the answer, and what the save did.
TEST_F(ProjectCommandsTest, CloseTable) {
  // How the save behind a Yes ends. Written and Fails keep the project's name, the latter with a
  // rename fault. The two As values clear the name so that the save has to ask for one:
  // AsCancelled queues no file for that dialog, AsWritten queues one. In the Cancel and No rows,
  // Written just means that no fault is set.
  enum Save { Written, Fails, AsCancelled, AsWritten };
  struct Row {
    int answer;
    Save save;
    bool closed;
  };
  const Row rows[] = {
      {mrCancel, Written, false}, {mrNo, Written, true},       {mrYes, Written, true},
      {mrYes, Fails, false},      {mrYes, AsCancelled, false}, {mrYes, AsWritten, true},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(n);
    TQuorvelForm& w = *QuorvelForm;
    // n goes up here, after the trace has taken it, so the last row is traced as 5, loads
    // Close5.tpc and saves as SavedAs6.tpc. Separate names keep an options file left by one row
    // from satisfying the check of another.
    const std::string path = Copy("panel/panel.tpc", "Close" + std::to_string(n++) + ".tpc");
    const std::string ini = ProjectOptionsFileName(path);
    ASSERT_TRUE(LoadTopicFile(path, true));
    std::string savedAs;
    if (row.save == AsCancelled || row.save == AsWritten) {
      w.ProjectFileName.clear();  // as after a merge
      if (row.save == AsWritten) {
        savedAs = tmp_.Path() + "/SavedAs" + std::to_string(n) + ".tpc";
        dialogs_->PushFiles({savedAs});
      }
    }
    MarkProjectModified();
    dialogs_->PushAnswer(row.answer);
    bool closed = false;
    {
      ScopedFileFaults faults(row.save == Fails ? FailingWrites(path) : FileFaultHooks{});
      closed = FormCloseQuery();
      // FormClose runs only after the query agreed, and still inside the fault's scope.
      if (closed) FormClose();
    }
    EXPECT_EQ(closed, row.closed);
    EXPECT_EQ(w.TopicsTreeView.Items.Count() == 0, row.closed);
    EXPECT_EQ(w.ProjectModified, !row.closed);
    // The options file takes its name from the project's name at closing, so after AsWritten it
    // belongs to the new file. It is expected in the No row too, where the project itself is not
    // saved.
    const std::string written = row.save == AsWritten ? ProjectOptionsFileName(savedAs) : ini;
    EXPECT_EQ(FileExists(written), row.closed && row.save != AsCancelled);
    if (row.save == AsWritten) {
      EXPECT_TRUE(FileExists(savedAs));
    }
    // Leave a clean window for the next row.
    w.ProjectModified = false;
    UpdateSaveActions();
    NewTopicFileClick();
    dialogs_->ClearAsked();
  }
}

// A name that exists but cannot be opened for reading (a socket).
std::string UnreadableFile(const std::string& path) {
  // Binding the socket creates an entry in the file system, and closing the descriptor does not
  // remove it. FileExists therefore finds the name while opening it for reading fails.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path has to fit into sun_path, since snprintf cuts a longer one and the entry would get
  // another name; the caller checks that the expected name exists.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
  return path;
}

TEST_F(ProjectCommandsTest, AnUnreadableProjectLeavesTheOpenProjectAsItWas) {
  TQuorvelForm& w = *QuorvelForm;
  ASSERT_TRUE(LoadTopicFile(path_, true));
  const std::string before = ReadBytes(path_);
  const std::string caption = w.Caption();
  const int topics = w.TopicsTreeView.Items.Count();
  const std::string bad = UnreadableFile(tmp_.Path() + "/Bad.tpc");
  // Rules out the simpler failure of a missing file, which is logged with a different message.
  ASSERT_TRUE(FileExists(bad));
  EXPECT_FALSE(LoadTopicFile(bad, true));
  EXPECT_TRUE(Logged("Error loading file: " + bad + ":Cannot read " + bad +
                     ": not a regular file (a socket)"));
  EXPECT_FALSE(Logged("Loaded: " + bad));
  // The load was asked to clear the project first, so these checks hold only if the file is read
  // before anything is cleared.
  EXPECT_EQ(w.ProjectFileName, path_);
  EXPECT_EQ(w.Caption(), caption);
  EXPECT_EQ(w.TopicsTreeView.Items.Count(), topics);
  EXPECT_FALSE(w.ProjectModified);
  EXPECT_FALSE(w.Loading);
  EXPECT_TRUE(w.ToolBarsEnabled);
  EXPECT_EQ(ReadBytes(path_), before);
  // The options file belongs to the name of a project that was opened, and this one never was.
  EXPECT_FALSE(FileExists(ProjectOptionsFileName(bad)));
}

TEST_F(ProjectCommandsTest, MergeIntoAnUnnamedProject) {
  TQuorvelForm& w = *QuorvelForm;
  // Entries made before the merge. They must still be at index 0 afterwards, since a merge adds to
  // the project's lists where opening a project would replace them.
  w.DeletedTopics.Add("TGone");
  w.ImportedFiles.Add("a.pas");
  // No file is queued, which the headless chooser treats as cancelled.
  MergeTopicClick();  // cancelled: nothing
  EXPECT_EQ(w.TopicsTreeView.Items.Count(), 0);
  dialogs_->PushFiles({path_});
  MergeTopicClick();
  EXPECT_EQ(w.Caption(), "Combined Topics - Quorvel");
  EXPECT_TRUE(w.ProjectFileName.empty());
  EXPECT_TRUE(w.ProjectModified);
  EXPECT_TRUE(w.Actions.Enabled(kFileSaveAction));
  EXPECT_GT(w.TopicsTreeView.Items.Count(), 0);
  EXPECT_EQ(w.DeletedTopics.IndexOf("TGone"), 0);
  EXPECT_EQ(w.ImportedFiles.IndexOf("a.pas"), 0);
  EXPECT_EQ(Asked(DialogKind::MessageBox), 0);  // a merge asks nothing
  EXPECT_EQ(OpenDialog().FilterIndex, 1);
  // The next Save asks for a name.
  const std::string as = tmp_.Path() + "/Combined.tpc";
  // The blanks around the name must be trimmed, or neither the project name nor the file on disk
  // would match the expected path.
  dialogs_->PushFiles({"  " + as + " "});
  FileSaveClick();
  EXPECT_EQ(w.ProjectFileName, as);
  EXPECT_EQ(w.Caption(), "Combined.tpc - Quorvel");
  EXPECT_TRUE(FileExists(as));
  EXPECT_FALSE(w.ProjectModified);
  EXPECT_EQ(w.MRUManager.Items().front(), as);
}

TEST_F(ProjectCommandsTest, BlankSaveAsNameKeepsTheOldName) {
  TQuorvelForm& w = *QuorvelForm;
  ASSERT_TRUE(LoadTopicFile(path_, true));
  // A name of blanks alone must not replace ProjectFileName, which later saves write to.
  dialogs_->PushFiles({"   "});
  EXPECT_TRUE(SaveTopicFileAs());
  EXPECT_EQ(w.ProjectFileName, path_);
}

TEST_F(ProjectCommandsTest, ExportClassKeepsTheModifiedMark) {
  TQuorvelForm& w = *QuorvelForm;
  ASSERT_TRUE(LoadTopicFile(path_, true));
  // Set before the export, so that an export wrongly treated as a save would show by clearing it.
  // The class goes to a file of its own and the project's changes are still unsaved.
  MarkProjectModified();
  const std::string out = tmp_.Path() + "/TFoo.tpc";
  dialogs_->PushFiles({out});
  ExportClassActionExecute();
  EXPECT_TRUE(FileExists(out));
  EXPECT_TRUE(w.ProjectModified);
  EXPECT_EQ(w.ProjectFileName, path_);
}

TEST_F(ProjectCommandsTest, RecentProjects) {
  TQuorvelForm& w = *QuorvelForm;
  std::vector<std::string> scripts;
  // Ten files for a list that holds nine: opening s0 to s9 in turn puts s9 at the front and pushes
  // s0 out, which leaves s1 last.
  for (int i = 0; i < 10; ++i)
    scripts.push_back(tmp_.Write(std::string(1, 's').append(std::to_string(i)) + ".TPCC", ""));
  for (const std::string& s : scripts) {
    dialogs_->PushFiles({s});
    FileLoadClick();
  }
  EXPECT_EQ(scripts_, scripts);  // run as scripts, capital extension or not
  ASSERT_EQ(w.MRUManager.Items().size(), 9u);
  EXPECT_EQ(w.MRUManager.Items().front(), scripts[9]);
  EXPECT_EQ(w.MRUManager.Items().back(), scripts[1]);
  // Reopened: moved to the top.
  LoadRecentItemClick(" " + scripts[4] + " ");
  EXPECT_EQ(w.MRUManager.Items().front(), scripts[4]);
  // Still nine: the reopened entry was moved, not added a second time.
  EXPECT_EQ(w.MRUManager.Items().size(), 9u);
  // A project list goes to its reader.
  const std::string list = tmp_.Write("Pkg.dpk", "");
  MRUManagerClick(list);
  EXPECT_EQ(lists_, std::vector<std::string>{list});
  // A deleted entry is dropped with a log line.
  DeleteFile(scripts[5]);
  MRUManagerClick(scripts[5]);
  EXPECT_TRUE(Logged("Can't open file: " + scripts[5]));
  for (const std::string& item : w.MRUManager.Items()) EXPECT_NE(item, scripts[5]);

  // Open while modified, Cancel: the project stays, the file still moves up.
  ASSERT_TRUE(LoadTopicFile(path_, true));
  MarkProjectModified();
  const std::string other = Copy("panel/panel.tpc", "Other.tpc");
  dialogs_->PushFiles({other});
  dialogs_->PushAnswer(mrCancel);
  FileLoadClick();
  EXPECT_EQ(w.ProjectFileName, path_);
  EXPECT_TRUE(w.ProjectModified);
  EXPECT_EQ(w.MRUManager.Items().front(), other);
}

// Choosing a recent import folder runs Import Files in that folder.
TEST_F(ProjectCommandsTest, ImportRecentCaptionsAndClick) {
  TQuorvelForm& w = *QuorvelForm;
  w.ImportMRUMgr.Add("/src/a");
  w.ImportMRUMgr.Add("/src/b");
  EXPECT_EQ(ImportRecentCaptions(w.ImportMRUMgr),
            (std::vector<std::string>{"&1 /src/b", "&2 /src/a"}));
  // A name left from an earlier import, which must not be proposed in the newly chosen folder.
  ImportDialog().FileName = "old.pas";
  dialogs_->PushFiles({});  // the chooser is cancelled
  // The click handler gets the menu caption, so it has to take off the "&2 " before it has the
  // folder.
  ImportMRUMgrClick("&2 /src/a");
  EXPECT_EQ(ImportDialog().InitialDir, "/src/a");
  EXPECT_EQ(ImportDialog().FileName, "");
  // The empty answer queued above was used up, which proves that the chooser came up; a handler
  // that did nothing would leave it waiting.
  EXPECT_EQ(dialogs_->Unanswered(), 0u) << "the chooser was not shown";
  EXPECT_EQ(w.ImportMRUMgr.Items(), std::vector<std::string>{"/src/b"});
}

// A project this program saved, each topic selected once and saved again,
// is written byte for byte as before.
TEST_F(ProjectCommandsTest, SelectingEveryTopicChangesNothingSaved) {
  // The fixtures need not be in the exact form the program writes, so the first save brings the
  // file into that form and its bytes become the reference. The second load, the walk over the
  // topics and the second save must then give the same bytes.
  TQuorvelForm& w = *QuorvelForm;
  for (const char* fixture : {"panel/panel.tpc", "tpc/every_record.tpc", "tpc/minimal_v3.tpc"}) {
    SCOPED_TRACE(fixture);
    const std::string path = Copy(fixture, "Round.tpc");
    ASSERT_TRUE(LoadTopicFile(path, true));
    MarkProjectModified();
    // SaveTopicFile returns true when it did not save, hence the ASSERT_FALSE.
    ASSERT_FALSE(SaveTopicFile(false));
    const std::string first = ReadBytes(path);
    ASSERT_TRUE(LoadTopicFile(path, true));
    int selected = 0;
    for (TTreeNode* n = w.TopicsTreeView.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
      ASSERT_TRUE(w.TopicsTreeView.SetSelected(n));
      ++selected;
    }
    EXPECT_GT(selected, 3);
    // Moving through the topics is not an edit: showing a topic and leaving it again must not mark
    // the project.
    EXPECT_FALSE(w.ProjectModified);
    MarkProjectModified();
    ASSERT_FALSE(SaveTopicFile(false));
    EXPECT_EQ(ReadBytes(path), first);
    NewTopicFileClick();
  }
}

}  // namespace
}  // namespace qv
