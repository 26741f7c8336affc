/*
 * Runs the main window from construction to shutdown: ConstructMainForm registers the command
 * rows, FormShow restores settings, builds the version menus and opens the command line's file,
 * and FormCloseQuery settles unsaved work before FormClose stores the settings. In between, menu
 * items and keys run rows of QuorvelForm->Actions. Work on real widgets goes through `host`, and
 * optional steps through MainFormHooks; both are tested before use, so the logic also runs without
 * a window. UpdateSaveActions turns the modified state of project and templates into the enabled
 * state of the save rows, which FormCloseQuery reads to decide whether to ask.
 */
#include "desk/mainform.h"

#include <exception>
#include <optional>

#include "desk/optionscommands.h"
#include "desk/projectcommands.h"
#include "desk/generatecommands.h"
#include "desk/helpmenu.h"
#include "desk/importcommands.h"
#include "desk/projectfile.h"
#include "desk/projectoptions.h"
#include "desk/topicpanel.h"
#include "desk/findtopics.h"
#include "desk/insertfield.h"
#include "desk/templatestab.h"
#include "desk/topicgroupsform.h"
#include "desk/editcommands.h"
#include "desk/links.h"
#include "desk/treeedit.h"
#include "desk/webupdate.h"
#include "model/vclhierarchy.h"
#include "model/messages.h"
#include "platform/codepage.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace {

// Both pointers stay null until their setters are called, and nothing here deletes what they point
// to.
TMainWindowHost* host = nullptr;
THelpLauncher* helpLauncher = nullptr;

constexpr char kAppTitle[] = "Quorvel";
constexpr char kSettingsKey[] = "Software\\Kestrane\\QuorvelPro";

// Dereferences QuorvelForm without a test, so callers that can run before the form exists check it
// first.
TActionList& Actions() { return QuorvelForm->Actions; }

// The keys the window's key handler reads, and the rows they run.
struct TWindowKey {
  int Key;
  const char* Row;
};
constexpr TWindowKey kWindowKeys[] = {
    {VK_F7, kPreviousWindow},
    {VK_F8, kNextWindow},
    {VK_F9, kGenWinHelpAction},
};

// The window's own rows, each with its command.  F7, F8 and F9 run rows too
// (kWindowKeys).
void AddActionRows() {
  TActionList& a = Actions();
  // The returned reference lets a caller set flags the row arguments do not cover. Each one is
  // used before the next row is added, so nothing depends on it outliving a later Add.
  auto row = [&a](const char* name, std::string caption, const char* group,
                  std::function<void()> run, std::string hint = {},
                  std::string shortCut = {}) -> TAction& {
    return a.Add(ActionRow(name, std::move(caption), group, std::move(run), std::move(hint),
                           std::move(shortCut)));
  };
  row(kFileSaveAction, _("&Save"), "File", FileSaveClick, _("Save Help Topic File"), "Ctrl+S");
  row(kSaveAllAction, _("Save A&ll"), "File", SaveAllButtonClick,
      _("Save All|Save the project and the templates"), "Shift+Ctrl+S");
  row(kExitAction, _("E&xit"), "File", [] {
    if (host != nullptr) host->CloseWindow();
  });
  row(kViewTemplatesAction, _("&Template Editor"), "", TemplateEditor1Click,
      _("View/Edit Templates"), "Ctrl+Alt+T")
      .Checkable = true;
  row(kStayOnTop, _("Stay On &Top"), "View", StayOnTopClick).Checkable = true;
  // F7 and F8 reach the commands through the window's key handler.
  row(kPreviousWindow, _("&Previous Window") + "\tF7", "View", GotoPreviousWindowClick);
  row(kNextWindow, _("&Next Window") + "\tF8", "View", GotoNextWindowClick);
  // Starts checked, meaning the log counts as shown; the first ViewErrorLogClick therefore hides
  // it.
  TAction& log = row(kViewErrorLog, _("&Error Log"), "View", ViewErrorLogClick);
  log.Checkable = true;
  log.Checked = true;
  log.Visible = false;  // not shown in the menu
  // Sub-menus: BuildVersionMenus fills them.
  row(kVclVersion, _("&VCL Versions"), "Generate", nullptr);
  // Stays hidden until BuildVersionMenus finds at least one .Net hierarchy file.
  row(kDotNetVersions, _(".&Net Versions"), "Generate", nullptr).Visible = false;
  // The help viewers' own files are not on this system.
  row(kHelpOnHtmlHelp, _("Help on &HtmlHelp"), "Help", nullptr).Enabled = false;
  row(kHtmlTagReference, _("Html &Tag Reference"), "Help", nullptr).Enabled = false;

  row(kClearMessages, _("C&lear messages"), kLogPopup, ClearMessagesClick, {}, "Ctrl+L");
  row(kCopyLog, _("&Copy Messages"), kLogPopup, CopyLogClick, {}, "Ctrl+C");
  row(kSaveMessages, _("&Save Messages"), kLogPopup, SaveMessagesClick);
  row(kWhatsThis, _("&What's this?"), kLogPopup, WhatsThisClick, {}, "F1").Enabled = false;
  // Shown only where the message help knows the topic of a line: never here.
  TAction& find = row(kFindErrorTopic, _("&Find Error Topic"), kLogPopup, nullptr);
  find.Enabled = false;
  find.Visible = false;
}

// The stored Stay On Top setting, read directly from the per-user store; a
// missing or unreadable value gives nothing.
std::optional<bool> StoredStayOnTop() {
  // A failing store must not stop the window from being built, so exceptions end as "no value". A
  // stored value other than "True" (any case) or "1" reads as false, which is distinct from a
  // missing one.
  try {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kSettingsKey)) return std::nullopt;
    std::optional<std::string> value = reg.TryReadString("StayOnTop_Checked");
    if (!value) return std::nullopt;
    return AnsiSameText(*value, "True") || *value == "1";
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    // DecodeUtf8 moves `i` past what it read, so `start` is kept to look at the bytes behind the
    // result.
    const size_t start = i;
    const char32_t c = DecodeUtf8(s, i);
    // U+FFFD marks a failed decode but is also a legal character. Only the bytes EF BF BD are the
    // real one; other bytes that decode to it mean the text is not UTF-8.
    if (c == 0xFFFD && s.substr(start, i - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

// One version sub-menu from the hierarchy files "<prefix>*.trv".
template <class MakeItem>
int WalkHierarchyFiles(const std::string& prefix, MakeItem make) {
  // One sorted list over all folders with duplicates ignored, so a file name present in two
  // folders yields a single menu item.
  TStringList files;
  files.SetSorted(true);
  files.SetDuplicates(TDuplicates::dupIgnore);
  for (const std::string& folder : HierarchyFolders())
    for (const FoundFile& f : FindFiles(folder, prefix + "*.trv"))
      if (!f.IsFolder) files.Add(f.Name);
  // Walks from the last name to the first, so items are made in descending name order; `i` remains
  // the position in the sorted list.
  for (int i = files.Count() - 1; i >= 0; --i) {
    const std::string& name = files.Strings(i);
    // The 4 is the length of ".trv". "VclHierarchy7.trv" has 17 characters and its prefix 12,
    // leaving one character, "7". A shorter name would make the unsigned subtraction wrap round.
    if (name.size() < prefix.size() + 4) continue;
    std::string version = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    make(version, i);
  }
  // Counts the files found, including names skipped above or turned down by `make`.
  return files.Count();
}

}  // namespace

void SetMainWindowHost(TMainWindowHost* h) { host = h; }
TMainWindowHost* MainWindowHost() { return host; }
void SetHelpLauncher(THelpLauncher* launcher) { helpLauncher = launcher; }
THelpLauncher* HelpLauncher() { return helpLauncher; }

TMainFormHooks& MainFormHooks() {
  // Made on the first call and shared from then on; a hook nobody has assigned is empty and tests
  // false.
  static TMainFormHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------------------
// Life cycle

void ConstructMainForm() {
  if (QuorvelForm == nullptr) return;
  // Goes first among the registrations: UpdateSaveActions gives up when the Save row cannot be
  // found.
  AddActionRows();
  ConstructOptionsForm();
  BindTopicPanel();
  RegisterProjectCommands();
  AddFindActions();
  AddTopicGroupsActions();
  AddInsertFieldActions();
  AddTemplatesActions();
  RegisterEditCommands();
  RegisterLinkActions();
  RegisterImportCommands();
  RegisterGenerateCommands();
  RegisterHelpCommands();
  RegisterWebUpdateActions();
  QuorvelForm->SetApplicationTitle(kAppTitle);
  QuorvelForm->SetCaption(QuorvelForm->ApplicationTitle());
  QuorvelForm->StatusProgress.SetVisible(false);
  QuorvelForm->StatusProgress.SetPosition(0);
  QuorvelForm->StatusProgress.SetStep(1);
  QuorvelForm->ProjectModified = false;
  ConstructTreeEditing();
  // Needs both the rows and the cleared flag from above; Save All then comes out disabled unless
  // the host reports modified templates.
  UpdateSaveActions();
  if (std::optional<bool> onTop = StoredStayOnTop(); onTop && *onTop && host != nullptr)
    host->SetStayOnTop(true);
}

void FormCreate() {
  if (QuorvelForm == nullptr) return;
  // Cleared a second time, so a flag raised since ConstructMainForm does not leave the project
  // looking changed.
  QuorvelForm->ProjectModified = false;
  UpdateSaveActions();
}

void FormShow(const std::vector<std::string>& arguments) {
  RestoreMainFormStorage();  // the stored settings come before the show handler
  TMainFormHooks& hooks = MainFormHooks();
  if (hooks.RestoreOptions) hooks.RestoreOptions();
  if (hooks.ArrangeLanguagePanels) hooks.ArrangeLanguagePanels();
  // An unattended run (a command script) must never stop at a question.
  const bool script =
      !arguments.empty() && !arguments.front().empty() && arguments.front()[0] == '@';
  // Read after the settings and options have been restored, so a stored choice can take effect. A
  // first argument such as "@build.txt" makes `script` true and suppresses the check.
  if (Actions().Checked(kCheckForUpdatesAtStartup) && hooks.CheckForUpdates && !script)
    hooks.CheckForUpdates();
  // Reference hierarchies load into the invisible tree, never the visible one.
  ClassHierarchy.ProgressBar = &QuorvelForm->StatusProgress;
  // Set before the command line is handled, since opening a project may need the hierarchy.
  ClassHierarchy.Tree = &QuorvelForm->TreeView1;
  if (host != nullptr) host->RelayoutTopicsPage();
  Actions().SetEnabled(kHelpOnHtmlHelp, false);
  Actions().SetEnabled(kHtmlTagReference, false);
  BuildVersionMenus();
  // Comes last, when settings, hierarchy tree and version menus are in place for the project or
  // script.
  OpenCommandLineArgument(arguments);
}

void BuildVersionMenus() {
  TActionList& a = Actions();
  // Emptying both groups first lets this run again without doubling the items.
  a.RemoveGroup(kVclVersionItems);
  a.RemoveGroup(kDotNetVersionItems);
  WalkHierarchyFiles("VclHierarchy", [&a](const std::string& version, int) {
    if (version.empty()) return;
    // Text that is not a number gives 0 and no item; "7" gives tag 7 and the caption "VCL 7.x".
    const int tag = StrToIntDef(version, 0);
    if (tag == 0) return;  // made and discarded
    TAction item;
    item.Name = "VclVersion" + version;
    item.Caption = "VCL " + version + ".x";
    item.Group = kVclVersionItems;
    item.Tag = tag;
    // The tag is captured by value because the command runs long after this function has returned.
    item.OnExecute = [tag] { VCLversionClick(tag); };
    item.Checkable = true;
    // Versions are bits of a 32-bit mask: a larger tag has no bit of its own.
    item.Enabled = tag > 0 && tag < 32;
    a.Add(std::move(item));
  });
  // Here the version may be any text, so the item is named and tagged by its position in the
  // sorted file list: "NetHierarchy2.0.trv" shows as ".Net 2.0". The positions can shift when
  // hierarchy files are added or removed.
  const int netFiles = WalkHierarchyFiles("NetHierarchy", [&a](const std::string& version, int i) {
    TAction item;
    item.Name = "DotNetVersion" + std::to_string(i);
    item.Caption = ".Net " + version;
    item.Group = kDotNetVersionItems;
    item.Tag = i;
    item.OnExecute = [i] { DotNetVersionClick(i); };
    item.Checkable = true;
    a.Add(std::move(item));
  });
  if (netFiles > 0) a.SetVisible(kDotNetVersions, true);
}

void OpenCommandLineArgument(const std::vector<std::string>& arguments) {
  // Just the first argument counts: "@" and a name runs a script, a .tpc name opens a project, and
  // anything else is ignored.
  if (arguments.empty()) return;
  const std::string& argument = arguments.front();
  if (!argument.empty() && argument[0] == '@') {
    const std::string script = argument.substr(1);
    // Entered in the recent list before the hook is tested, so the script is remembered even when
    // it cannot be run.
    QuorvelForm->MRUManager.Add(script);
    if (MainFormHooks().RunTopLevelScript)
      MainFormHooks().RunTopLevelScript(script);
    else
      LogMessage(_("Command scripts are not available in this build: "), script);
    return;
  }
  // The last dot starts the extension, so "a.b.TPC" is compared as ".tpc" and accepted.
  const size_t dot = argument.rfind('.');
  if (dot == std::string::npos) return;
  // The name stays as given: lowering its extension would name another file
  // on a file system that keeps letter case.
  if (AnsiLowerCase(std::string_view(argument).substr(dot)) != ".tpc") return;
  LoadTopicFile(argument, true);
  QuorvelForm->MRUManager.Add(argument);
}

void UpdateSaveActions() {
  if (QuorvelForm == nullptr) return;
  // Done ahead of the early returns below, so marks are forgotten for an unmodified project even
  // during a load.
  if (!QuorvelForm->ProjectModified) ForgetProjectMarks();
  // While a project loads, the save rows keep the state they had, whatever the load does to the
  // modified flag.
  if (QuorvelForm->Loading) return;
  TActionList& a = Actions();
  // Calls made before ConstructMainForm has added the rows end here.
  if (a.Find(kFileSaveAction) == nullptr) return;
  const bool templatesModified = host != nullptr && host->TemplatesModified();
  // Save acts for the page shown, Save All for both. With a changed project and unchanged
  // templates, the templates page shows Save disabled and Save All enabled.
  if (host != nullptr && host->TemplatesPageShown()) {
    a.SetEnabled(kFileSaveAction, templatesModified);
    a.SetHint(kFileSaveAction, _("Save modified Templates"));
  } else {
    a.SetEnabled(kFileSaveAction, QuorvelForm->ProjectModified);
    a.SetHint(kFileSaveAction, _("Save Help Topic File"));
  }
  a.SetEnabled(kSaveAllAction, QuorvelForm->ProjectModified || templatesModified);
}

void MarkProjectModified() {
  NoteProjectMarked();
  // Must be true before UpdateSaveActions runs, which would otherwise forget the mark just noted.
  QuorvelForm->ProjectModified = true;
  UpdateSaveActions();
}

// Differs from MarkProjectModified in two ways: it does not call NoteProjectMarked, and it accepts
// being called without a form.
void MarkProjectModifiedByEditor() {
  if (QuorvelForm == nullptr) return;
  QuorvelForm->ProjectModified = true;
  UpdateSaveActions();
}

// ---------------------------------------------------------------------------
// Shutdown

bool FormCloseQuery() {
  TActionList& a = Actions();
  TMainFormHooks& hooks = MainFormHooks();
  // The question depends on the save rows, not on ProjectModified, so modified templates alone
  // also bring it up.
  if (a.Enabled(kSaveAllAction) || a.Enabled(kFileSaveAction)) {
    const int answer = Dlg().MessageBox("File not saved.\nDo you want to save?", "Exiting",
                                        MB_YESNOCANCEL | MB_ICONWARNING);
    if (answer == mrCancel) return false;
    if (answer == mrYes) {
      // A save that wrote nothing keeps the program open, so nothing is lost.
      if (SaveTopicFile(false)) return false;
      // The two saves report in opposite senses: true from SaveTopicFile stops the close, while
      // for SaveTemplates it is false. Without a SaveTemplates hook the templates step is passed
      // over.
      if (hooks.SaveTemplates && !hooks.SaveTemplates()) return false;
    } else {
      a.SetEnabled(kFileSaveAction, false);
      a.SetEnabled(kSaveAllAction, false);
    }
  }
  // Reached once closing is settled; Cancel and a failed save return earlier and leave these lists
  // as they were.
  for (TComboBox* list : {&QuorvelForm->SeeAlsoEdit, &QuorvelForm->KeyWordEdit,
                          &QuorvelForm->LinkedToComp, &QuorvelForm->LinkedToExample})
    list->Items.Clear();
  if (OptionsForm != nullptr) OptionsForm->HelpFileDefaultTopic.Items.Clear();
  // Lowered before the NewTopicFile hook runs, so the hook finds a project with nothing left to
  // save.
  QuorvelForm->ProjectModified = false;
  UpdateSaveActions();
  if (hooks.NewTopicFile) hooks.NewTopicFile();
  return true;
}

void FormClose() {
  TMainFormHooks& hooks = MainFormHooks();
  if (hooks.SavePlacement) hooks.SavePlacement();
  if (hooks.WriteProjectSettings) hooks.WriteProjectSettings();
}

// Since FormShow, ClassHierarchy has pointed at the form's progress bar and tree, so call this
// while the form still exists.
void DestroyMainForm() { ClassHierarchy.ClearHierarchy(); }

// ---------------------------------------------------------------------------
// Keys and view commands

bool FormKeyDown(int key, TShiftState shift) {
  if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) {
    // A plain arrow key is left to the focused control; with Alt it goes to the active tree and is
    // consumed even when there is no host.
    if (!shift.Alt) return false;
    if (host != nullptr) host->SendKeyToActiveTree(key);
    return true;
  }
  // Modifier keys are not looked at here, so Shift+F9 runs the same row as F9.
  for (const TWindowKey& k : kWindowKeys) {
    if (k.Key != key) continue;
    // Runs whether or not the menu item is enabled at this moment.
    Actions().Execute(k.Row);
    return true;
  }
  return false;
}

void StayOnTopClick() {
  // The row's check mark is the record of the state: the new value is its opposite, stored first
  // and then passed to the host.
  const bool onTop = !Actions().Checked(kStayOnTop);
  Actions().SetChecked(kStayOnTop, onTop);
  if (host != nullptr) host->SetStayOnTop(onTop);
}

void GotoNextWindowClick() {
  if (host != nullptr) host->FocusNextControl(true);
}

void GotoPreviousWindowClick() {
  if (host != nullptr) host->FocusNextControl(false);
}

void ViewErrorLogClick() {
  const bool visible = !Actions().Checked(kViewErrorLog);
  Actions().SetChecked(kViewErrorLog, visible);
  if (host != nullptr) host->ShowErrorLog(visible);
}

void ApplicationHint(const std::string& hint) {
  if (host != nullptr) host->SetStatusText(LongHint(hint));
}

void OnActivate() {
  if (MainFormHooks().RefreshGenerateHints) MainFormHooks().RefreshGenerateHints();
}

// ---------------------------------------------------------------------------
// Message log

void SetWhatsThisEnabled(bool enabled) {
  // Kept in the form as well as in the row, because LogPopupPopup sets the row again from this
  // copy each time the menu opens.
  QuorvelForm->WhatsThisEnabled = enabled;
  Actions().SetEnabled(kWhatsThis, enabled);
}

void ClearMessagesClick() { QuorvelForm->ErrorLog.Clear(); }

std::string LogLineShown(const std::string& line) {
  // The line is judged as a whole: one invalid sequence makes all of it Windows-1252. A lone byte
  // E9 is not UTF-8, so it is read as "é" and becomes C3 A9; plain ASCII passes unchanged.
  return IsValidUtf8(line) ? line : Win1252ToUtf8(line);
}

// Each line, the last included, ends in a newline; an empty log gives an empty string. Copy and
// Save share this text.
std::string LogTextShown() {
  std::string text;
  const TMessageLog& log = QuorvelForm->ErrorLog;
  for (int i = 0; i < log.Count(); ++i) {
    text += LogLineShown(log.Line(i));
    text += '\n';
  }
  return text;
}

void CopyLogClick() {
  if (host != nullptr) host->SetClipboardText(LogTextShown());
}

FileDialogRequest& SaveMsgDialog() {
  // Built once and returned by reference, so a file name chosen in the dialog is offered again
  // next time. The translated texts are those in force at the first call.
  static FileDialogRequest request = [] {
    FileDialogRequest r;
    r.Title = _("Save Error Log to file");
    r.Filter = _("Text files") + "|*.txt";
    r.DefaultExt = ".txt";
    r.FileName = "ErrorLog.txt";
    r.OverwritePrompt = true;
    return r;
  }();
  return request;
}

void SaveMessagesClick() {
  FileDialogRequest& dialog = SaveMsgDialog();
  if (!Dlg().SaveFileDialog(dialog)) return;
  const std::string name = Trim(dialog.FileName);
  if (name.empty()) return;
  // LastFileError is read straight after the failed write, before another file operation could
  // replace the reason.
  if (!WriteFileBytes(name, LogTextShown()))
    Dlg().MessageDlg(_("Cannot create file ") + "\"" + name + "\". " + LastFileError(), mtError,
                     mbOK, 0);
}

void ErrorLogClick() {
  const TMessageLog& log = QuorvelForm->ErrorLog;
  const int row = log.ItemIndex();
  // The row test comes first so that Line is not called with -1 when no line is selected. A
  // context of 0 means the message has no help topic.
  SetWhatsThisEnabled(row >= 0 && GetMessageHelpContext(Trim(log.Line(row))) != 0);
}

void ErrorLogContextPopup(int row) {
  TMessageLog& log = QuorvelForm->ErrorLog;
  if (row < 0 || row >= log.Count()) return;
  // A right click selects the line under the pointer first, so What's this? refers to that line
  // and not to an earlier selection.
  log.SetItemIndex(row);
  ErrorLogClick();
}

void LogPopupPopup() {
  Actions().SetVisible(kFindErrorTopic, false);
  // Lines appended since the last click enabled What's this?.
  Actions().SetEnabled(kWhatsThis, QuorvelForm->WhatsThisEnabled);
}

void WhatsThisClick() {
  const TMessageLog& log = QuorvelForm->ErrorLog;
  const int row = log.ItemIndex();
  // Checked again here because Execute runs a row even when it is disabled, so F1 can arrive with
  // no line selected or with a line that has no help topic.
  if (row < 0) return;
  const int context = GetMessageHelpContext(Trim(log.Line(row)));
  if (context != 0 && helpLauncher != nullptr) helpLauncher->ShowContext(context);
}

bool ErrorLogKeyPress(int key) {
  if (key != VK_F1) return false;
  // Goes through the row rather than calling WhatsThisClick, so key and menu item share one
  // command; F1 counts as handled even if no help opens.
  Actions().Execute(kWhatsThis);
  return true;
}

}  // namespace qv
