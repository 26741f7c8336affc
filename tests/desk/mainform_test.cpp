// The main window's life cycle without a display: start-up order, version
// menus, the command line, the save actions, shutdown, window keys and the
// message log's commands, against a host that records what it was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/projectfile_fixture.h"
#include "../platform/tempfolder.h"
#include "desk/generatecommands.h"
#include "desk/mainform.h"
#include "desk/projectoptions.h"
#include "desk/projectfile.h"
#include "model/vclhierarchy.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::ScopedEnv;
using testing::TempFolder;

// Host calls land in the same list as the fixture's hook calls, so one comparison checks the order
// across both. The two page flags are answers a test sets beforehand, and the clipboard text is
// kept apart because its content matters, not its place in the sequence.
struct RecordingHost : TMainWindowHost {
  std::vector<std::string>& steps;
  bool templatesPage = false;
  bool templatesModified = false;
  std::string clipboard;
  explicit RecordingHost(std::vector<std::string>& s) : steps(s) {}

  void SetStayOnTop(bool onTop) override { steps.push_back(onTop ? "top" : "not top"); }
  void ShowErrorLog(bool visible) override {
    steps.push_back(visible ? "log shown" : "log hidden");
  }
  void FocusNextControl(bool forward) override { steps.push_back(forward ? "next" : "previous"); }
  // The key is recorded as its decimal code, so VK_DOWN appears as "tree key 40".
  void SendKeyToActiveTree(int key) override { steps.push_back("tree key " + std::to_string(key)); }
  bool TemplatesPageShown() const override { return templatesPage; }
  bool TemplatesModified() const override { return templatesModified; }
  void SetClipboardText(const std::string& utf8) override { clipboard = utf8; }
  void SetStatusText(const std::string& text) override { steps.push_back("status " + text); }
  void RelayoutTopicsPage() override { steps.push_back("relayout"); }
};

// Keeps the requested contexts in order; an empty list proves that no help was opened.
struct RecordingHelp : THelpLauncher {
  std::vector<int> shown;
  void ShowContext(int context) override { shown.push_back(context); }
};

// Builds the main window once per test on a temporary data folder and settings folder, with host,
// help and hooks replaced by recorders that point into the fixture.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    savedDir_ = GetCurrentDir();
    SetDataFolder(tmp_.Path() + "/data/");
    ForceDirectories(tmp_.Path() + "/data");
    // Host, help and hooks must be in place before ConstructMainForm, which can already call the
    // host, for instance to apply a stored stay-on-top setting.
    SetMainWindowHost(&host_);
    SetHelpLauncher(&help_);
    TMainFormHooks& h = MainFormHooks();
    // Emptied first, so that a hook not set below can't still be one from an earlier test.
    h = {};
    h.RestoreOptions = [this] { steps_.push_back("restore options"); };
    h.ArrangeLanguagePanels = [this] { steps_.push_back("language panels"); };
    h.CheckForUpdates = [this] { steps_.push_back("update check"); };
    h.RunTopLevelScript = [this](const std::string& s) { steps_.push_back("script " + s); };
    h.NewTopicFile = [this] { steps_.push_back("new"); };
    h.SavePlacement = [this] { steps_.push_back("save placement"); };
    h.WriteProjectSettings = [this] { steps_.push_back("project settings"); };
    ConstructMainForm();
    FormCreate();
    // Drops what construction and creation recorded, so each test compares only the steps it
    // causes itself.
    steps_.clear();
  }
  // The hooks capture this, and the host and help pointers refer to members, so all are withdrawn
  // before the fixture is destroyed. The working directory goes back too, because one test moves
  // into the temporary folder.
  void TearDown() override {
    MainFormHooks() = {};
    SetMainWindowHost(nullptr);
    SetHelpLauncher(nullptr);
    SetDataFolder("");
    SetCurrentDir(savedDir_);
  }
  TActionList& Actions() { return QuorvelForm->Actions; }
  // Returns one group's rows in list order and marks the disabled ones, so a single comparison
  // covers caption, order and state.
  std::vector<std::string> Captions(const std::string& group) {
    std::vector<std::string> out;
    for (const auto& row : Actions().Rows())
      if (row->Group == group) out.push_back(row->Caption + (row->Enabled ? "" : " (disabled)"));
    return out;
  }

  // The order of these members matters: the folder must exist before the environment variable
  // takes its path, and the step list before the host binds a reference to it. Destruction runs
  // the other way round.
  TempFolder tmp_;
  // Sends per-user settings into the temporary folder, so stored values neither come from the real
  // user's configuration nor end up there.
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.Path() + "/config"};
  GlobalsScope globals_;
  TOpenProject lists_;
  std::vector<std::string> steps_;
  RecordingHost host_{steps_};
  RecordingHelp help_;
  HeadlessDialogs* dialogs_ = nullptr;
  std::string savedDir_;
};

TEST_F(MainFormTest, StartUpRunsItsStepsInOrderAndEndsWithTheCommandLine) {
  TAction check;
  check.Name = kCheckForUpdatesAtStartup;
  check.Checked = true;
  Actions().Add(check);
  // The update check is ticked, yet it must be absent from the steps below, because the first
  // argument names a script. The second argument leaves no trace either.
  FormShow({"@build", "ignored.tpc"});
  // A command script runs unattended: no update check stops it at a question.
  EXPECT_EQ(steps_, (std::vector<std::string>{"restore options", "language panels", "relayout",
                                              "script build"}));
  // Reference hierarchies load into the invisible tree.
  EXPECT_EQ(ClassHierarchy.Tree, &QuorvelForm->TreeView1);
  EXPECT_EQ(ClassHierarchy.ProgressBar, &QuorvelForm->StatusProgress);
  EXPECT_FALSE(Actions().Enabled(kHelpOnHtmlHelp));
  // The script enters the recent list without its "@".
  EXPECT_EQ(QuorvelForm->MRUManager.Items(), std::vector<std::string>{"build"});

  // The tick is a stored per-user setting: the show restores it first.
  Actions().SetChecked(kCheckForUpdatesAtStartup, true);
  SaveMainFormStorage();
  steps_.clear();
  FormShow({});
  // With no argument there is no script step, and the ticked update check runs between the
  // language panels and the relayout.
  EXPECT_EQ(steps_, (std::vector<std::string>{"restore options", "language panels", "update check",
                                              "relayout"}));

  steps_.clear();
  Actions().SetChecked(kCheckForUpdatesAtStartup, false);
  // The same route with the tick removed: a stored "off" has to survive the show as well.
  SaveMainFormStorage();
  FormShow({});
  EXPECT_EQ(steps_, (std::vector<std::string>{"restore options", "language panels", "relayout"}));
}

TEST_F(MainFormTest, VersionMenusComeFromTheHierarchyFiles) {
  // The names sort as text, giving 2005, 7, X. Walked backwards that is X, 7, 2005, which is why 7
  // stands above 2005 in the menu.
  for (const char* name : {"VclHierarchy7.trv", "VclHierarchy2005.trv", "VclHierarchyX.trv"})
    tmp_.Write(std::string("data/") + name, "0,0,TObject\r\n");
  BuildVersionMenus();
  // Walked from the last file to the first; "X" is made and dropped; 2005
  // has no bit in the 32-bit mask.
  EXPECT_EQ(Captions(kVclVersionItems),
            (std::vector<std::string>{"VCL 7.x", "VCL 2005.x (disabled)"}));
  // For VCL rows the tag is the version number itself, unlike the .Net rows further down, whose
  // tag is a list index.
  EXPECT_EQ(Actions()["VclVersion7"].Tag, 7);
  // No .Net hierarchy file exists yet, so the whole submenu is hidden.
  EXPECT_FALSE(Actions()[kDotNetVersions].Visible);

  // Empty files are enough, as the menus are made from the names. The second name is in lower case
  // to show that the match ignores case.
  tmp_.Write("data/NetHierarchy1.1.trv", "");
  tmp_.Write("data/nethierarchy2.0.trv", "");
  BuildVersionMenus();
  EXPECT_TRUE(Actions()[kDotNetVersions].Visible);
  EXPECT_EQ(Captions(kDotNetVersionItems), (std::vector<std::string>{".Net 2.0", ".Net 1.1"}));
  EXPECT_EQ(Actions()["DotNetVersion1"].Tag, 1) << "the tag is the index in the sorted list";
  EXPECT_EQ(Captions(kVclVersionItems).size(), 2u) << "rebuilt, not added twice";
}

TEST_F(MainFormTest, CommandLineTakesTheFirstArgumentOnly) {
  tmp_.Write("build.tpcc", "STOP\r\n");
  tmp_.Write("Lib.TPC", ReadBytes(Fixture("minimal_v3.tpc")));
  // Relative arguments are resolved against the current directory, so the files above are found by
  // their bare names.
  SetCurrentDir(tmp_.Path());
  const std::string lib = "Lib.TPC";

  // None of these three is accepted: ".tpcx" merely begins like a known extension, "noext" has
  // none, and the list may be empty. They leave both the recent list and the log untouched.
  OpenCommandLineArgument({"x.tpcx"});
  OpenCommandLineArgument({"noext"});
  OpenCommandLineArgument({});
  EXPECT_TRUE(QuorvelForm->MRUManager.Items().empty());
  EXPECT_EQ(QuorvelForm->ErrorLog.Count(), 0);

  // Opened under its name as given: the lowered name is another file here.
  OpenCommandLineArgument({lib, "@other"});
  // The project keeps the full path, while the recent list keeps the name as it was given.
  EXPECT_EQ(QuorvelForm->ProjectFileName, IncludeTrailingPathDelimiter(tmp_.Path()) + lib);
  EXPECT_EQ(QuorvelForm->MRUManager.Items(), std::vector<std::string>{lib});
  EXPECT_TRUE(steps_.empty()) << "the second argument is ignored";

  OpenCommandLineArgument({"gone.tpc"});
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(QuorvelForm->ErrorLog.Count() - 1),
            "Couldn't find file: gone.tpc");
  // A file that can't be found still moves to the front of the recent list, besides being logged.
  EXPECT_EQ(QuorvelForm->MRUManager.Items().front(), "gone.tpc");

  OpenCommandLineArgument({"@build"});
  EXPECT_EQ(steps_, std::vector<std::string>{"script build"});
  EXPECT_EQ(QuorvelForm->MRUManager.Items().front(), "build");
}

// Save follows the page shown: the project's flag on the topics page, the templates' flag on the
// templates page. Save All is on if either flag is set. In the fourth case the project is modified
// but the templates page is shown, so Save is off and Save All on.
TEST_F(MainFormTest, SaveActionsFollowPageModifiedTemplatesAndLoading) {
  struct Case {
    bool templatesPage, modified, templatesModified;
    bool save, saveAll;
    const char* hint;
  };
  const Case cases[] = {
      {false, false, false, false, false, "Save Help Topic File"},
      {false, true, false, true, true, "Save Help Topic File"},
      {false, false, true, false, true, "Save Help Topic File"},
      {true, true, false, false, true, "Save modified Templates"},
      {true, false, true, true, true, "Save modified Templates"},
      {true, false, false, false, false, "Save modified Templates"},
  };
  for (const Case& c : cases) {
    host_.templatesPage = c.templatesPage;
    host_.templatesModified = c.templatesModified;
    // The flag is set directly, which doesn't refresh the actions, hence the explicit update on
    // the next line.
    QuorvelForm->ProjectModified = c.modified;
    UpdateSaveActions();
    SCOPED_TRACE(std::string(c.hint) + (c.modified ? " modified" : "") +
                 (c.templatesModified ? " templates" : ""));
    EXPECT_EQ(Actions().Enabled(kFileSaveAction), c.save);
    EXPECT_EQ(Actions().Enabled(kSaveAllAction), c.saveAll);
    EXPECT_EQ(Actions()[kFileSaveAction].Hint, c.hint);
  }
  // While loading nothing changes.
  host_.templatesPage = false;
  // With both template flags cleared and the last case unmodified, Save starts out disabled, so
  // the loading check below can tell whether it was touched.
  host_.templatesModified = false;
  QuorvelForm->Loading = true;
  MarkProjectModified();
  // Loading holds back only the refresh of the actions; the flag itself is set.
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  EXPECT_FALSE(Actions().Enabled(kFileSaveAction));
  QuorvelForm->Loading = false;
  // The flag is already true here, so marking must refresh the actions even when the flag doesn't
  // change.
  MarkProjectModified();
  EXPECT_TRUE(Actions().Enabled(kFileSaveAction));
}

// Both lists are filled beforehand so that their emptiness at the end proves they were cleared.
TEST_F(MainFormTest, ShutdownWithNothingToSaveAsksNothing) {
  QuorvelForm->SeeAlsoEdit.Items.Add("TFoo");
  OptionsForm->HelpFileDefaultTopic.Items.Add("TFoo");
  ASSERT_TRUE(FormCloseQuery());
  FormClose();
  EXPECT_TRUE(dialogs_->Asked().empty());
  // "new" belongs to the close query, as the next test shows by calling the query alone; the
  // placement and the project settings are written by FormClose.
  EXPECT_EQ(steps_, (std::vector<std::string>{"new", "save placement", "project settings"}));
  EXPECT_EQ(QuorvelForm->SeeAlsoEdit.Items.Count(), 0);
  EXPECT_EQ(OptionsForm->HelpFileDefaultTopic.Items.Count(), 0);
}

// Three answers to the same question, in an order that matters: Cancel and the failed Yes leave
// the project modified, so the question comes again, while No clears the flag and must be last.
TEST_F(MainFormTest, ShutdownQuestionCancelNoAndUnsavedYes) {
  QuorvelForm->SeeAlsoEdit.Items.Add("TFoo");
  MarkProjectModified();

  // Answers are queued before the call that asks, because the headless dialog takes its reply from
  // the queue instead of waiting.
  dialogs_->PushAnswer(mrCancel);
  EXPECT_FALSE(FormCloseQuery());
  ASSERT_EQ(dialogs_->Asked().size(), 1u);
  EXPECT_EQ(dialogs_->Asked()[0].Text, "File not saved.\nDo you want to save?");
  EXPECT_EQ(dialogs_->Asked()[0].Caption, "Exiting");
  EXPECT_EQ(dialogs_->Asked()[0].Buttons, mbYesNoCancel);
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  // A cancelled close must leave the window usable, so the lists still hold their entries and no
  // new file was started.
  EXPECT_EQ(QuorvelForm->SeeAlsoEdit.Items.Count(), 1);
  EXPECT_TRUE(steps_.empty());

  // Yes, and the save writes nothing (the project has no name): the close
  // is refused, so nothing is lost.
  dialogs_->PushAnswer(mrYes);
  EXPECT_FALSE(FormCloseQuery());
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  EXPECT_TRUE(steps_.empty());

  dialogs_->PushAnswer(mrNo);
  // No discards the changes: the flag is cleared, both save actions go off and a new file is
  // started. FormClose isn't called here, so no placement or settings step follows.
  EXPECT_TRUE(FormCloseQuery());
  EXPECT_FALSE(Actions().Enabled(kFileSaveAction));
  EXPECT_FALSE(Actions().Enabled(kSaveAllAction));
  EXPECT_FALSE(QuorvelForm->ProjectModified);
  EXPECT_EQ(steps_, std::vector<std::string>{"new"});
}

// The result tells whether the key was consumed. Down counts only with Alt and is passed to the
// active tree; F7 and F8 move the focus back and forward.
TEST_F(MainFormTest, WindowKeys) {
  EXPECT_TRUE(FormKeyDown(VK_DOWN, {.Alt = true}));
  EXPECT_FALSE(FormKeyDown(VK_DOWN, {}));
  EXPECT_FALSE(FormKeyDown(VK_LEFT, {.Ctrl = true}));
  EXPECT_TRUE(FormKeyDown(VK_F7, {}));
  EXPECT_TRUE(FormKeyDown(VK_F8, {}));
  // F9 runs its row's command also while the menu item is off.
  Actions()[kGenWinHelpAction].OnExecute = [this] { steps_.push_back("winhelp"); };
  Actions().SetEnabled(kGenWinHelpAction, false);
  EXPECT_TRUE(FormKeyDown(VK_F9, {}));
  EXPECT_FALSE(FormKeyDown('A', {.Alt = true}));
  // Four steps for seven key presses: the three refused keys must leave nothing behind.
  EXPECT_EQ(steps_, (std::vector<std::string>{"tree key 40", "previous", "next", "winhelp"}));
}

// The two toggles start differently: stay-on-top is off, so two clicks turn it on and off again,
// while the log is visible, so a single click hides it.
TEST_F(MainFormTest, ViewCommandsAndHints) {
  StayOnTopClick();
  StayOnTopClick();
  ViewErrorLogClick();
  // A hint is split at the bar and the status line gets the part after it; without a bar the whole
  // text is shown.
  ApplicationHint("Save|Save Help Topic File");
  ApplicationHint("Plain");
  EXPECT_EQ(steps_, (std::vector<std::string>{"top", "not top", "log hidden",
                                              "status Save Help Topic File", "status Plain"}));
  EXPECT_FALSE(Actions().Checked(kStayOnTop));
  EXPECT_FALSE(Actions().Checked(kViewErrorLog));
}

TEST_F(MainFormTest, StoredStayOnTopAppliesAtConstruction) {
  ConstructMainForm();
  EXPECT_TRUE(steps_.empty()) << "no stored value: stacking order unchanged";
  // The value must be on disk before the second construction, since that is when it is read. The
  // backslashes belong to a single section name, not to nested sections.
  tmp_.Write("config/Kestrane/QuorvelPro.ini",
             "[Software\\Kestrane\\QuorvelPro]\r\nStayOnTop_Checked=True\r\n");
  ConstructMainForm();
  EXPECT_EQ(steps_, std::vector<std::string>{"top"});
}

// What's This is judged in two ways: appending a line switches it on unseen, and a click then
// decides by the selected line, turning it off if that line has no help topic or nothing is
// selected.
TEST_F(MainFormTest, LogClickEnablesWhatsThisForKnownMessagesOnly) {
  TMessageLog& log = QuorvelForm->ErrorLog;
  LogMessage("  Class not imported:", "TFoo");
  LogMessage("unknown line");
  LogPopupPopup();
  EXPECT_TRUE(Actions().Enabled(kWhatsThis)) << "every appended line enables it";
  EXPECT_FALSE(Actions()[kFindErrorTopic].Visible);

  ErrorLogClick();
  EXPECT_FALSE(Actions().Enabled(kWhatsThis));
  // The command checks for a topic itself, so calling it while the action is off opens nothing.
  WhatsThisClick();
  EXPECT_TRUE(help_.shown.empty());

  // A right-click on a line selects it and runs the click.
  ErrorLogContextPopup(0);
  EXPECT_EQ(log.ItemIndex(), 0);
  EXPECT_TRUE(Actions().Enabled(kWhatsThis));
  // Below the last line: the selection stays.
  ErrorLogContextPopup(-1);
  // Two lines have indices 0 and 1, so both -1 and 2 lie outside the log.
  ErrorLogContextPopup(2);
  EXPECT_EQ(log.ItemIndex(), 0);

  // F1 is consumed and opens the help for the selected line; an ordinary character is passed on
  // and opens nothing.
  EXPECT_TRUE(ErrorLogKeyPress(VK_F1));
  EXPECT_FALSE(ErrorLogKeyPress('a'));
  ASSERT_EQ(help_.shown.size(), 1u);
  // The context number itself is left open; it only has to be a real one, not zero.
  EXPECT_NE(help_.shown[0], 0);

  log.SetItemIndex(-1);
  ErrorLogClick();
  EXPECT_FALSE(Actions().Enabled(kWhatsThis));
  WhatsThisClick();
  EXPECT_EQ(help_.shown.size(), 1u);
}

TEST_F(MainFormTest, CopyAndSaveWriteWhatIsShown) {
  TMessageLog& log = QuorvelForm->ErrorLog;
  // The encoding is decided line by line. A lone E9 isn't valid UTF-8, so it is converted to C3
  // A9, while the next line already is valid and stays as it is. One decision for the whole log
  // would spoil one of the two.
  log.Add("caf\xE9");                  // Windows-1252
  log.Add("/home/\xC3\xA9t\xC3\xA9");  // a UTF-8 file name
  const std::string shown = "caf\xC3\xA9\n/home/\xC3\xA9t\xC3\xA9\n";
  CopyLogClick();
  EXPECT_EQ(host_.clipboard, shown);

  const std::string file = tmp_ / "log.txt";
  // First a name made of blanks, then one padded with blanks. The padding is trimmed before
  // saving, since the file is read back under the plain name.
  dialogs_->PushFiles({"   "});
  SaveMessagesClick();
  dialogs_->PushFiles({"  " + file + " "});
  SaveMessagesClick();
  EXPECT_EQ(ReadBytes(file), shown);
  const auto asked = dialogs_->Asked();
  // One dialog per command: the blank name ends the first save without a second question.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Text, "Save Error Log to file");
  EXPECT_EQ(SaveMsgDialog().DefaultExt, ".txt");
  EXPECT_TRUE(SaveMsgDialog().OverwritePrompt);

  ClearMessagesClick();
  EXPECT_EQ(log.Count(), 0);
}

}  // namespace
}  // namespace qv
