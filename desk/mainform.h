// What the main window does over its life: construction, the start-up when
// it is first shown (with the command line), the save actions, shutdown,
// window-level keys and view commands, and the message log's commands.
//
// These operate on the headless state (QuorvelForm, OptionsForm and the
// action table in QuorvelForm->Actions).  Every command a menu item, a tool
// button or a key runs is the command of its row in that table; the window's
// own keys (F7, F8, F9, F1 in the log) run rows by name too.  What only a
// visible window can do (make itself topmost, move the focus, use the
// clipboard, close) goes through the TMainWindowHost that app/ installs;
// without one those steps do nothing.  The steps of start-up and shutdown
// that later parts of the program build (command scripts, saving the
// templates, the settings store) are reached through the hooks of
// MainFormHooks(); an unset hook is skipped.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace qv {

// Key codes the window-level key handler knows (the virtual-key numbers).
enum TKeyCode : int {
  VK_F1 = 0x70,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_F7 = 0x76,
  VK_F8 = 0x77,
  VK_F9 = 0x78,
};

struct TShiftState {
  bool Shift = false;
  bool Alt = false;
  bool Ctrl = false;
};

// The visible window, as the commands need it.
class TMainWindowHost {
 public:
  virtual ~TMainWindowHost() = default;
  // Topmost or not, without moving or resizing the window.
  virtual void SetStayOnTop(bool onTop) = 0;
  virtual void ShowErrorLog(bool visible) = 0;
  // Moves the focus to the next (or previous) control in tab order,
  // controls that are not tab stops included.
  virtual void FocusNextControl(bool forward) = 0;
  // Hands an arrow key to the tree of the page shown on the left.
  virtual void SendKeyToActiveTree(int key) = 0;
  // The Templates page is the one shown.
  virtual bool TemplatesPageShown() const = 0;
  // Some template editor holds unsaved changes.
  virtual bool TemplatesModified() const = 0;
  virtual void SetClipboardText(const std::string& utf8) = 0;
  // The status bar's simple text (Windows-1252).
  virtual void SetStatusText(const std::string& text) = 0;
  // Forces the layout of the Help Topics page once.
  virtual void RelayoutTopicsPage() = 0;

  // What the import and generation commands do to the window around a job.
  virtual void SetBusyCursor(bool /*busy*/) {}  // the hourglass, or back
  virtual void SetToolBarsEnabled(bool /*enabled*/) {}
  virtual void ShowHelpTopicsPage() {}  // the Help Topics page in front
  virtual void FocusErrorLog() {}       // when the log is visible
  virtual void CloseWindow() {}         // Exit: closes as the window's close box does
  virtual void RepaintTrees() {}        // after the options changed how nodes look
};

void SetMainWindowHost(TMainWindowHost* host);  // not owned; null: none
TMainWindowHost* MainWindowHost();

// Opens a topic of the program's own help by its context number.
class THelpLauncher {
 public:
  virtual ~THelpLauncher() = default;
  virtual void ShowContext(int context) = 0;
};

void SetHelpLauncher(THelpLauncher* launcher);  // not owned; null: none
THelpLauncher* HelpLauncher();                  // null: none

// Steps of other parts of the program, run at their step of start-up and
// shutdown or when the window becomes active or takes dropped files.
struct TMainFormHooks {
  std::function<void()> RestoreOptions;                       // start-up step 1
  std::function<void()> ArrangeLanguagePanels;                // start-up step 2
  std::function<void()> CheckForUpdates;                      // start-up step 3, when checked
  std::function<void(const std::string&)> RunTopLevelScript;  // "@name" on the command line
  // A ".bpk" or ".dpk" project list opened, reopened or dropped: read and imported.
  std::function<void(const std::string&)> ReadProjectFileList;
  std::function<bool()> SaveTemplates;         // Yes at shutdown; false: not saved
  std::function<void()> NewTopicFile;          // shutdown: clears the project
  std::function<void()> SavePlacement;         // shutdown: the settings store
  std::function<void()> WriteProjectSettings;  // FormClose: the per-project settings file
  std::function<void()> RefreshGenerateHints;  // each time the window becomes active
  // Files dropped on the window (file-system names, in the order dropped).
  std::function<void(const std::vector<std::string>&)> DropFiles;
};
TMainFormHooks& MainFormHooks();

// Names of the action rows made here.
inline constexpr char kFileSaveAction[] = "FileSaveAction";
inline constexpr char kSaveAllAction[] = "SaveAllAction";
inline constexpr char kViewTemplatesAction[] = "ViewTemplatesAction";
inline constexpr char kStayOnTop[] = "StayOnTop";
inline constexpr char kViewErrorLog[] = "ViewErrorLog";
inline constexpr char kNextWindow[] = "GotoNextWindow1";
inline constexpr char kPreviousWindow[] = "GotoPreviousWindow1";
inline constexpr char kExitAction[] = "Exit1";
inline constexpr char kHelpOnHtmlHelp[] = "HelponHtmlHelp1";
inline constexpr char kHtmlTagReference[] = "HtmlTagReference1";
inline constexpr char kVclVersion[] = "VclVersion";
inline constexpr char kDotNetVersions[] = "DotNetVersions";
inline constexpr char kClearMessages[] = "ClearMessages";
inline constexpr char kCopyLog[] = "CopyLog";
inline constexpr char kSaveMessages[] = "SaveMessages";
inline constexpr char kWhatsThis[] = "WhatsThis";
inline constexpr char kFindErrorTopic[] = "FindErrorTopic";
// The menu item of the update check (its row comes with the update check).
inline constexpr char kCheckForUpdatesAtStartup[] = "CheckforUpdatesAtStartup";
// Groups of rows: the log menu, the two version sub-menus.
inline constexpr char kLogPopup[] = "LogPopup";
inline constexpr char kVclVersionItems[] = "VclVersion.Items";
inline constexpr char kDotNetVersionItems[] = "DotNetVersions.Items";

// The constructor's steps that are the window's own (the state itself is
// built by TQuorvelForm): the action rows, the titles, the save actions, and
// the stored Stay On Top setting applied through the host.
void ConstructMainForm();
// Clears ProjectModified, runs UpdateSaveActions (the host installs the hint handler).
void FormCreate();
// Start-up steps 1 to 9; `arguments` is the command line after the program name.
void FormShow(const std::vector<std::string>& arguments);
// Step 9 alone: only the first argument counts.
void OpenCommandLineArgument(const std::vector<std::string>& arguments);
// Steps 7 and 8: the VCL and .NET version menus from the hierarchy files in
// the data folder.
void BuildVersionMenus();

// Recomputes Save (enabled, hint) and Save All; nothing while Loading.
void UpdateSaveActions();
// The one helper every command that changes the project calls.  A section
// editor's own edits use MarkProjectModifiedByEditor instead: they can be
// undone, marks made here cannot (desk/editcommands.h).
void MarkProjectModified();
// A section editor's own change marks the project (its TopicRtfChange):
// like MarkProjectModified, but undoable, so it leaves no note.
void MarkProjectModifiedByEditor();

// Shutdown.  FormCloseQuery asks about unsaved changes and, when the close
// goes on, clears the lists and the project; false refuses the close.
bool FormCloseQuery();
// After an accepted close: the settings store, then the per-project file.
void FormClose();
// The window's last step: the class hierarchy's indexes are freed.
void DestroyMainForm();

// Window-level keys (KeyPreview): Alt with an arrow goes to the shown tree,
// F7, F8 and F9 run their rows; true when the key was consumed.
bool FormKeyDown(int key, TShiftState shift);
void StayOnTopClick();
void GotoNextWindowClick();
void GotoPreviousWindowClick();
void ViewErrorLogClick();
// The application's hint handler: the long part goes to the status bar.
void ApplicationHint(const std::string& hint);
void OnActivate();

// The message log's commands.
void ClearMessagesClick();
void CopyLogClick();
void SaveMessagesClick();
void ErrorLogClick();
// A right-click; row is the line under the mouse, -1 below the last line.
void ErrorLogContextPopup(int row);
void LogPopupPopup();
void WhatsThisClick();
// F1 in the list runs What's this?; true when consumed.
bool ErrorLogKeyPress(int key);
void SetWhatsThisEnabled(bool enabled);
// The save chooser of the log; its folder and filter follow the user's choice.
FileDialogRequest& SaveMsgDialog();

// A log line as it is shown: UTF-8 when it is valid UTF-8 (a file name from
// the file system), else read as Windows-1252.
std::string LogLineShown(const std::string& line);
// The whole log as shown, LF after each line (Copy and Save).
std::string LogTextShown();

}  // namespace qv
