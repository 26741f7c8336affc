// The per-project settings file: its name, node paths, the bytes written
// (golden), what reading restores, a read-only file, and a merged project.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "../model/projectfile_fixture.h"
#include "../platform/tempfolder.h"
#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/projectfile.h"
#include "desk/projectoptions.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Checks what the desk code keeps between runs: the .ini beside a topic file, and the main
// window's values in the registry store. The fixture copies a small panel project into a temporary
// folder and opens it; the tests then change the form or the .ini and call the save or load code.
// Results are read from disk as bytes and from the shared QuorvelForm and TopicPanel(), which are
// set to other values before reading back. The storage test at the end stands alone and cleans up
// after itself.
std::string PanelFixture(const std::string& name) {
  return std::string(QV_FIXTURES_DIR) + "/panel/" + name;
}

// The file's bytes against the golden file; QV_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& actual, const std::string& golden) {
  // Only the exact value 1 rewrites the golden file, and the comparison below then passes on what
  // was just written. A failed ASSERT leaves this helper, not the calling test.
  if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(WriteFileBytes(golden, actual));
  }
  EXPECT_EQ(actual, ReadBytes(golden));
}

// Only the last dot after the last separator starts an extension: /a.b/Lib gets .ini appended,
// while /p/Lib.v2.tpc becomes /p/Lib.v2.ini.
TEST(ProjectOptionsName, ReplacesTheExtensionOfTheNameOnly) {
  const std::pair<const char*, const char*> rows[] = {
      {"/p/Lib.tpc", "/p/Lib.ini"},
      {"C:\\Help\\Lib.TPC", "C:\\Help\\Lib.ini"},
      {"/a.b/Lib", "/a.b/Lib.ini"},
      {"/p/Lib.v2.tpc", "/p/Lib.v2.ini"},
  };
  for (const auto& [project, ini] : rows) EXPECT_EQ(ProjectOptionsFileName(project), ini);
}

TEST(ProjectOptionsName, BulletCaptionIsTheTextBeforeTheTilde) {
  EXPECT_EQ(BulletCaption("Round~\\f1 l"), "Round");
  EXPECT_EQ(BulletCaption("~x"), "");
  EXPECT_EQ(BulletCaption("No tilde"), "");
}

class ProjectOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    savedDir_ = GetCurrentDir();
    ResetTopicPanel();
    // The panel holds plain pointers into editors_, so TearDown resets it before the array is
    // destroyed.
    for (int i = 0; i < kSectionEditorCount; ++i) TopicPanel().Editors[i] = &editors_[i];
    ConstructMainForm();
    path_ = tmp_.Write("Lib.tpc", ReadBytes(PanelFixture("panel.tpc")));
    ini_ = tmp_.Path() + "/Lib.ini";
    // With true the file is opened as the project; false, as in the merge test, adds it to the
    // tree already loaded.
    ASSERT_TRUE(LoadTopicFile(path_, true));
  }
  void TearDown() override {
    ResetTopicPanel();
    SetCurrentDir(savedDir_);
  }
  TTreeNode* Node(const std::string& path) {
    return FindTopicByPath(QuorvelForm->TopicsTreeView, path);
  }
  int MessagesShown() const {
    int n = 0;
    for (const DialogQuestion& q : dialogs_->Asked())
      n += q.Text.rfind("Can't write to options file:\n", 0) == 0 ? 1 : 0;
    return n;
  }

  GlobalsScope globals_;
  TOpenProject project_;
  TempFolder tmp_;
  std::array<THeadlessSectionEditor, kSectionEditorCount> editors_;
  HeadlessDialogs* dialogs_ = nullptr;
  std::string path_;
  std::string ini_;
  std::string savedDir_;
};

TEST_F(ProjectOptionsTest, NodePathJoinsTheTextsFromTheTop) {
  // The search accepts TFoo.Prop without the group between, while NodePath spells out each level.
  // The full path must find the same node again, because the .ini stores bookmarks in that form.
  EXPECT_EQ(NodePath(Node("TFoo.Prop")), "TFoo.Properties.Prop");
  EXPECT_EQ(NodePath(Node("TFoo")), "TFoo");
  EXPECT_EQ(Node(NodePath(Node("Globals.DoIt"))), Node("Globals.DoIt"));
  EXPECT_EQ(NodePath(nullptr), "");
}

TEST_F(ProjectOptionsTest, WrittenAndReadBack) {
  TQuorvelForm& w = *QuorvelForm;
  // A project never opened before: the folder, no bookmark, the layout kept.
  EXPECT_EQ(w.HtmlDirectory, tmp_.Path() + "/");
  EXPECT_FALSE(FileExists(ini_));

  w.Bookmarks[0] = Node("TFoo.Prop");
  w.Bookmarks[3] = Node("TBase");
  ASSERT_TRUE(w.TopicsTreeView.SetSelected(Node("TChild")));
  w.HtmlDirectory = "C:\\Help\\Html\\";
  BCBSyntaxExamplesClick();  // the C++ view off
  SaveProjectOptions();
  ExpectGolden(ReadBytes(ini_), PanelFixture("Lib.expected.ini"));

  // Reopened in a fresh window state: bookmarks with their images, the
  // selection, the C++ view off.
  w.ProjectFileName.clear();  // nothing is written for the project left
  // The command is a toggle: the first click turned the view off and this one turns it on, so the
  // unchecked state found after the load must come from the .ini.
  BCBSyntaxExamplesClick();
  w.Bookmarks = {};
  ASSERT_TRUE(LoadTopicFile(path_, true));
  EXPECT_EQ(w.Bookmarks[0].get(), Node("TFoo.Prop"));
  EXPECT_EQ(w.Bookmarks[3].get(), Node("TBase"));
  EXPECT_EQ(Node("TBase")->ImageIndex(), 4);
  EXPECT_EQ(Node("TBase")->SelectedIndex(), 4);
  EXPECT_EQ(w.TopicsTreeView.Selected(), Node("TChild"));
  EXPECT_EQ(TopicPanel().CurrentNode.get(), Node("TChild"));
  EXPECT_EQ(w.HtmlDirectory, "C:\\Help\\Html\\");
  EXPECT_FALSE(w.Actions.Checked(kBcbSyntaxExamples));
  EXPECT_EQ(TopicPanel().Layout.BcbSyntaxPanel.Height, 0);
  EXPECT_EQ(TopicPanel().Layout.BcbExamplePanel.Height, 0);
  EXPECT_FALSE(TopicPanel().Layout.BcbSyntaxPanel.Visible);
}

TEST_F(ProjectOptionsTest, UnknownPathsEmptyTheirBookmarkAndMissingKeysKeepIt) {
  TQuorvelForm& w = *QuorvelForm;
  ASSERT_TRUE(WriteFileBytes(ini_,
                             "[Foreign]\r\nKeep=me\r\n[BookMarks]\r\nBookMark1=TRenamed\r\n"
                             "BookMark2=TFoo.Properties.Prop\r\n"));
  // Slot 1 has a key whose path finds nothing and is emptied, slot 2 gets the node its path names,
  // and slot 5 has no key and stays on TChild.
  w.Bookmarks[1] = Node("TBase");
  w.Bookmarks[5] = Node("TChild");
  LoadProjectOptions();
  EXPECT_FALSE(w.Bookmarks[1]);
  EXPECT_EQ(w.Bookmarks[2].get(), Node("TFoo.Prop"));
  EXPECT_EQ(w.Bookmarks[5].get(), Node("TChild"));
  // Writing keeps what it does not own.
  SaveProjectOptions();
  const std::string text = ReadBytes(ini_);
  EXPECT_EQ(text.rfind("[Foreign]\r\nKeep=me\r\n", 0), 0u) << text;
  // An empty bookmark loses its key altogether; it is not written as a key without a value.
  EXPECT_EQ(text.find("BookMark1="), std::string::npos);
}

TEST_F(ProjectOptionsTest, AReadOnlyFileIsReportedOnceAndNewGoesOn) {
  ASSERT_TRUE(WriteFileBytes(ini_, "[Options]\r\nTreeWidth=99\r\n"));
  ASSERT_TRUE(SetFileReadOnly(ini_, true));
  // Starting a new file first saves the options of the project being left. That write fails here,
  // but the failure only raises the message: the tree is still emptied and the file keeps its
  // bytes.
  NewTopicFileClick();
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Items.Count(), 0);
  EXPECT_EQ(ReadBytes(ini_), "[Options]\r\nTreeWidth=99\r\n");
  SetFileReadOnly(ini_, false);
}

TEST_F(ProjectOptionsTest, AFailedWriteIsReported) {
  FileFaultHooks hooks;
  const std::string native = ToNativePath(ini_);
  // Fails just the rename that names the .ini, while other file operations go through. The hook
  // compares paths in native form, which is why ini_ is converted first.
  hooks.FailRename = [native](const std::string& p) { return p == native; };
  ScopedFileFaults faults(hooks);
  SaveProjectOptions();
  EXPECT_EQ(MessagesShown(), 1);
}

TEST_F(ProjectOptionsTest, NothingIsReadAfterAMerge) {
  TQuorvelForm& w = *QuorvelForm;
  // Either key would show if it were read: X as the folder, and a height of 0 as the Delphi view
  // turned off. The merge leaves no project name to derive an .ini from, while the bookmark
  // survives because its node stays in the tree.
  ASSERT_TRUE(WriteFileBytes(ini_, "[Options]\r\nHtmlDirectory=X\r\nDelphiHeight=0\r\n"));
  w.Bookmarks[2] = Node("TBase");
  const std::string other = tmp_.Write("Other.tpc", ReadBytes(PanelFixture("panel.tpc")));
  ASSERT_TRUE(LoadTopicFile(other, false));
  EXPECT_TRUE(w.ProjectFileName.empty());
  EXPECT_TRUE(w.HtmlDirectory.empty());
  EXPECT_TRUE(w.Bookmarks[2]);
  EXPECT_TRUE(w.Actions.Checked(kDelphiSyntaxExamples));
}

// The main window's per-user store: the 74 properties with their stored
// forms, the recent lists, the placement, the hooks' numbers.
TEST(MainFormStorage, SavedAndRestored) {
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  TempFolder tmp;
  // Sends the store into the temporary folder, so the user's own settings are neither read nor
  // overwritten. It has to be set before the store is first used.
  testing::ScopedEnv config("XDG_CONFIG_HOME", tmp.Path() + "/config");
  ResetTopicPanel();
  GlobalsScope globals;
  TOpenProject project;
  ConstructMainForm();
  TQuorvelForm& w = *QuorvelForm;
  TMainFormSettings& s = MainFormSettings();

  EXPECT_EQ(FormStorage1().PropertyNames().size(), 74u + 4u);  // + geometry, state, two lists
  w.Actions.SetChecked(kStayOnTop, true);
  w.Actions.SetChecked(kCsSyntaxExamples, false);
  w.IgnorePropFuncs.Checked = true;
  TopicPanel().Layout.TreeWidth = 321;
  TopicPanel().Layout.ActiveTreePage = 2;
  OpenDialog().InitialDir = "C:\\Lib";
  ImportDialog().FilterIndex = 5;  // the import kind picked last
  ImportDialog().InitialDir = "/src/pas";
  s.Values["ShowCpp_Down"] = "False";
  s.Geometry = "01d9d0cb";
  s.Placement = {10, 20, 800, 600, true};
  s.SelectedBullet = 2;
  s.BulletList = {"Round~\\f1 l", "Square"};
  // The newest entry goes to the front, so adding /c, /b, /a gives the order /a, /b, /c expected
  // after the restore.
  for (const char* f : {"/c", "/b", "/a"}) w.MRUManager.Add(f);
  SaveMainFormStorage();

  TRegistry reg;
  // Reads the store directly to pin the stored forms, which a save and restore alone would not
  // show. Switches are True or False, numbers are decimal text, and the active page goes by name:
  // index 2 becomes ContentsPage.
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Kestrane\\QuorvelPro"));
  EXPECT_EQ(reg.ReadString("StayOnTop_Checked"), "True");
  EXPECT_EQ(reg.ReadString("CsSyntaxExamples_Checked"), "False");
  EXPECT_EQ(reg.ReadString("LhPagedPanel_ActivePage"), "ContentsPage");
  EXPECT_EQ(reg.ReadString("LhPagedPanel_Width"), "321");
  EXPECT_EQ(reg.ReadString("TopPanel_Visible"), "True");  // a design value
  EXPECT_EQ(reg.ReadString("SelectedBullet"), "2");

  // Another run: everything comes back, the language panels are arranged.
  w.Actions.SetChecked(kStayOnTop, false);
  w.Actions.SetChecked(kCsSyntaxExamples, true);
  w.IgnorePropFuncs.Checked = false;
  TopicPanel().Layout = {};
  OpenDialog().InitialDir.clear();
  ImportDialog().FilterIndex = 1;
  ImportDialog().InitialDir.clear();
  s = TMainFormSettings{};
  std::vector<std::string> menu;
  int checked = -1;
  // Set only after the settings were replaced, because the hook is a member and that assignment
  // would have dropped it. The restore hands it the stored lines and the selected number as saved,
  // here 2.
  s.BuildBulletMenu = [&](const std::vector<std::string>& lines, int selected) {
    menu = lines;
    checked = selected;
  };
  w.MRUManager.Clear();
  RestoreMainFormStorage();
  EXPECT_TRUE(w.Actions.Checked(kStayOnTop));
  EXPECT_FALSE(w.Actions.Checked(kCsSyntaxExamples));
  EXPECT_FALSE(TopicPanel().Layout.CsPanel.Visible);
  EXPECT_TRUE(w.IgnorePropFuncs.Checked);
  EXPECT_EQ(TopicPanel().Layout.TreeWidth, 321);
  EXPECT_EQ(TopicPanel().Layout.ActiveTreePage, 2);
  EXPECT_EQ(OpenDialog().InitialDir, "C:\\Lib");
  EXPECT_EQ(ImportDialog().FilterIndex, 5);
  EXPECT_EQ(ImportDialog().InitialDir, "/src/pas");
  EXPECT_EQ(s.Values["ShowCpp_Down"], "False");
  EXPECT_EQ(s.Geometry, "01d9d0cb");
  EXPECT_EQ(s.Placement.Width, 800);
  EXPECT_TRUE(s.Placement.Maximized);
  EXPECT_EQ(menu, (std::vector<std::string>{"Round~\\f1 l", "Square"}));
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(w.MRUManager.Items(), (std::vector<std::string>{"/a", "/b", "/c"}));
  OpenDialog().InitialDir.clear();
  ImportDialog().FilterIndex = 1;
  ImportDialog().InitialDir.clear();
  // The hook in these settings refers to the locals menu and checked, so it must be gone before
  // they are.
  MainFormSettings() = TMainFormSettings{};
  ResetTopicPanel();
}

}  // namespace
}  // namespace qv
