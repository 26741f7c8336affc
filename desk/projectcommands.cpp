#include "desk/projectcommands.h"

#include "desk/importcommands.h"
#include "desk/links.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/projectoptions.h"
#include "desk/topicpanel.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "services/globals.h"
#include "services/options.h"

namespace qv {

namespace {

constexpr char kAppName[] = "Quorvel";

TActionList& Actions() { return QuorvelForm->Actions; }

// Rows of other commands, set only when they exist.
void SetEnabledIfPresent(const char* name, bool enabled) {
  if (Actions().Find(name) != nullptr) Actions().SetEnabled(name, enabled);
}
void SetCheckedIfPresent(const char* name, bool checked) {
  if (Actions().Find(name) != nullptr) Actions().SetChecked(name, checked);
}

void SetTitles(const std::string& caption) {
  QuorvelForm->SetCaption(caption);
  QuorvelForm->SetApplicationTitle(caption);
}

std::string LowerExt(const std::string& name) { return AnsiLowerCase(ExtractFileExt(name)); }

// What Open, Re-Open and a recent entry do with a chosen file, by extension:
// a command script runs, a project list is read, anything else is opened.
// The name goes to the top of the recent list in every case.
void OpenByExtension(const std::string& name) {
  TRecentList& recent = QuorvelForm->MRUManager;
  const std::string ext = LowerExt(name);
  TMainFormHooks& hooks = MainFormHooks();
  if (ext == ".tpcc") {
    recent.Add(name);
    if (hooks.RunTopLevelScript)
      hooks.RunTopLevelScript(name);
    else
      LogMessage(_("Command scripts are not available in this build: "), name);
  } else if (ext == ".bpk" || ext == ".dpk") {
    recent.Add(name);
    if (hooks.ReadProjectFileList)
      hooks.ReadProjectFileList(name);
    else
      LogMessage(_("Project lists are not available in this build: "), name);
  } else {
    LoadTopicFile(name, true);
    recent.Add(name);
  }
}

}  // namespace

FileDialogRequest& OpenDialog() {
  static FileDialogRequest request = [] {
    FileDialogRequest r;
    r.Title = _("Load Quorvel Topic File");
    r.Filter = _("Quorvel Topic Files") + "|*.tpc|" + _("Quorvel Command Scripts") + "|*.tpcc";
    r.DefaultExt = "*.tpc";
    r.FileMustExist = true;
    return r;
  }();
  return request;
}

FileDialogRequest& SaveDialog() {
  static FileDialogRequest request = [] {
    FileDialogRequest r;
    r.Title = _("Save Quorvel Topic File");
    r.Filter = _("Quorvel Topic Files") + "|*.tpc";
    r.DefaultExt = "*.tpc";
    r.OverwritePrompt = true;
    return r;
  }();
  return request;
}

void RegisterProjectCommands() {
  if (QuorvelForm == nullptr) return;
  auto row = [](const char* name, std::string caption, void (*run)(), std::string hint = {},
                std::string shortCut = {}) {
    if (Actions().Find(name) != nullptr) return;
    Actions().Add(
        ActionRow(name, std::move(caption), "File", run, std::move(hint), std::move(shortCut)));
  };
  row(kFileNewAction, _("&New"), NewTopicFileClick, _("New Help Topic File"), "Ctrl+N");
  row(kFileOpenAction, _("&Open..."), FileLoadClick, _("Open Help Topic File"), "Ctrl+O");
  row(kMergeTopic, _("&Merge Topic..."), MergeTopicClick);
  row(kSaveAs, _("Save &As..."), SaveAsClick);
  row(kExportClassAction, _("E&xport Class(es)..."), ExportClassActionExecute);
  // Hooks already bound (a test's, a script run's) stay.
  TMainFormHooks& hooks = MainFormHooks();
  if (!hooks.NewTopicFile) hooks.NewTopicFile = NewTopicFileClick;
  if (!hooks.WriteProjectSettings) hooks.WriteProjectSettings = SaveProjectOptions;
  if (!hooks.ArrangeLanguagePanels) hooks.ArrangeLanguagePanels = ArrangeLanguagePanels;
  if (!hooks.SavePlacement) hooks.SavePlacement = SaveMainFormStorage;
}

// ---------------------------------------------------------------------------

void ApplyProjectCharset() {
  if (QuorvelForm == nullptr || OpenProject == nullptr) return;
  const bool modified = QuorvelForm->ProjectModified;
  FontTable.SetCharset(OpenProject->Settings.Charset);
  TopicPanel().OnChange();  // the views take the charset for the panel's texts
  QuorvelForm->ProjectModified = modified;
}

bool AskSaveProject() {
  if (QuorvelForm == nullptr || !Actions().Enabled(kFileSaveAction)) return false;
  const int answer = Dlg().MessageBox("File not saved.\nDo you want to save?",
                                      "New Help Topic File", MB_YESNOCANCEL | MB_ICONWARNING);
  if (answer == mrCancel) return true;
  if (answer == mrYes) return SaveTopicFile(false);
  return false;
}

void NewTopicFileClick() {
  if (QuorvelForm == nullptr || OpenProject == nullptr) return;
  if (AskSaveProject()) return;
  TQuorvelForm& w = *QuorvelForm;
  TProjectSettings& s = OpenProject->Settings;
  SaveProjectOptions();

  w.MaxTopicId = 0;
  SetEnabledIfPresent("FindTopicId", false);
  FontTable.ResetFontTable();

  TRestoreScope detachChange(w.TopicsTreeView.OnChange, {});
  TRestoreScope detachChanging(w.TopicsTreeView.OnChanging, {});

  s.HelpTitle.clear();
  s.HelpCopyright.clear();
  s.DefaultTopic.clear();
  w.SeeAlsoEdit.Text.clear();
  w.KeyWordEdit.Text.clear();
  w.HtmlDirectory.clear();
  TopicPanel().TopicLabel.clear();
  s.HtmlHelpVersion.assign(1, '1');  // not = "1": GCC 12 misreads that as an overlapping copy

  w.ImportedFiles.Clear();
  w.ImportedExampleFiles.Clear();
  SetEnabledIfPresent("ReImportFiles", false);
  s.Charset = 0;
  s.HelpLanguage = kDefaultHelpLanguage;
  s.IgnoreNonSpacing = false;
  s.IgnoreSymbols = false;
  s.IndexSeparators.clear();
  s.DontCompress = false;

  SetEnabledIfPresent("FileExportHtmlAction", false);
  SetEnabledIfPresent("ViewHtmlAction", false);
  ClearHistory();
  w.DeletedTopics.Clear();
  TopicPanel().TopicGroups.Text.clear();
  OpenProject->TopicGroupList.clear();
  for (TComboBox* list : {&w.SeeAlsoEdit, &w.LinkedToComp, &w.LinkedToExample}) {
    list->Items.Clear();
    list->Text.clear();
  }
  if (OptionsForm != nullptr) {
    OptionsForm->HelpFileDefaultTopic.Items.Clear();
    OptionsForm->HelpFileDefaultTopic.Text.clear();
  }
  w.HelpFiles.Clear();

  const TProjectSettings fresh = TProjectSettings::NewProject();
  s.WinHelpTemplate = fresh.WinHelpTemplate;
  s.HtmlTemplate = fresh.HtmlTemplate;
  s.HtmlHelpTemplate = fresh.HtmlHelpTemplate;
  s.ManualTemplate = fresh.ManualTemplate;
  s.Citation.clear();
  s.WindowSizes.clear();
  s.HtmlWindowSizes.clear();
  s.TemplateVars.clear();
  s.Footer.clear();
  // The output choices of the project open before are not this project's:
  // kept, a C++ project's choice would leave the Pascal units imported next
  // without their declarations on every page.  The new project starts as a
  // fresh start does, and its first import sets the languages it brings in.
  if (OptionsForm != nullptr) {
    OptionsForm->ResetFilesCreated();
    TakeFilesCreated(s, *OptionsForm);
    if (MainFormHooks().RefreshGenerateHints) MainFormHooks().RefreshGenerateHints();
  }

  if (w.UnitList != nullptr) w.UnitList->ClearUnits();
  TopicPanel().CurrentNode.reset();
  ClearSectionEditors();

  {
    // One bracket over the three trees: a topic's deletion takes its twins
    // from the other two, which would otherwise be announced one by one.
    TUpdateScope topicsUpdate(w.TopicsTreeView.Items);
    TUpdateScope hierarchyUpdate(w.HierarchyTree.Items);
    TUpdateScope contentsUpdate(w.ContentsTree.Items);
    for (TTreeView* tree : {&w.TopicsTreeView, &w.HierarchyTree, &w.ContentsTree}) {
      tree->SetSelected(nullptr);
      tree->Items.Clear();
    }
  }
  w.TopicsTreeView.SetSortType(stBoth);
  w.HierarchyTree.SetSortType(stBoth);
  SetCheckedIfPresent("SortClasses", true);

  SetTitles(std::string("New Topic File") + " - " + kAppName);
  ApplyProjectCharset();
  detachChanging.Restore();
  detachChange.Restore();
  w.ProjectFileName.clear();
  // A new project has no file yet: Save As proposes no name of the last one.
  SaveDialog().FileName.clear();
  SaveDialog().Files.clear();

  w.ProjectModified = false;
  UpdateSaveActions();
  for (const char* name : {"GenWinHelpAction", "Report", "ReportButton", "FileExportHtmlAction"})
    SetEnabledIfPresent(name, false);
}

void FileLoadClick() {
  FileDialogRequest& dialog = OpenDialog();
  if (!Dlg().OpenFileDialog(dialog)) return;
  const std::string name = dialog.FileName;
  QuorvelForm->MRUManager.Remove(name);
  OpenByExtension(name);
}

void MergeTopicClick() {
  FileDialogRequest& dialog = OpenDialog();
  TRestoreScope filter(dialog.FilterIndex, 1);
  if (!Dlg().OpenFileDialog(dialog)) return;
  const std::string name = dialog.FileName;
  OpenDialog().InitialDir = ExtractFileDir(name);
  SaveDialog().InitialDir = ExtractFileDir(name);
  // A command script chosen here is ignored.
  if (LowerExt(name) == ".tpcc") return;
  LoadTopicFile(name, false);
  QuorvelForm->MRUManager.Add(name);
}

bool SaveTopicFileAs() {
  FileDialogRequest& dialog = SaveDialog();
  if (!Dlg().SaveFileDialog(dialog)) return true;
  const std::string name = Trim(dialog.FileName);
  // A blank name counts as cancelled: the old name stays.
  if (name.empty()) return true;
  TQuorvelForm& w = *QuorvelForm;
  const std::string previous = w.ProjectFileName;
  w.ProjectFileName = name;
  if (SaveTopicFile(false)) {
    w.ProjectFileName = previous;
    return true;
  }
  SetTitles(ExtractFileName(name) + " - " + kAppName);
  w.MRUManager.Add(name);
  return false;
}

void SaveAsClick() { SaveTopicFileAs(); }

void FileSaveClick() {
  TMainWindowHost* host = MainWindowHost();
  if (host != nullptr && host->TemplatesPageShown()) {
    if (MainFormHooks().SaveTemplates) MainFormHooks().SaveTemplates();
    UpdateSaveActions();
    return;
  }
  SaveTopicFile(false);
  UpdateSaveActions();
}

void SaveAllButtonClick() {
  if (MainFormHooks().SaveTemplates) MainFormHooks().SaveTemplates();
  if (QuorvelForm->ProjectModified) SaveTopicFile(false);
  UpdateSaveActions();
  Actions().SetEnabled(kSaveAllAction, false);
}

void ExportClassActionExecute() {
  FileDialogRequest& dialog = SaveDialog();
  if (!Dlg().SaveFileDialog(dialog)) return;
  const std::string name = Trim(dialog.FileName);
  if (name.empty()) return;
  ExportSelection(name);
}

bool ExportSelection(const std::string& fileName) {
  TQuorvelForm& w = *QuorvelForm;
  TRestoreScope name(w.ProjectFileName, fileName);
  return !SaveTopicFile(true);
}

// ---------------------------------------------------------------------------
// Recent lists

void MRUManagerClick(const std::string& caption) {
  const std::string name = Trim(caption);
  QuorvelForm->MRUManager.Remove(name);
  if (!FileExists(name)) {
    LogMessage(_("Can't open file: "), name);
    return;
  }
  OpenByExtension(name);
}

void LoadRecentItemClick(const std::string& caption) { MRUManagerClick(caption); }

void ImportMRUMgrClick(const std::string& caption) {
  // A drop-down caption carries "&N " before the folder.
  std::string folder = caption;
  if (!folder.empty() && folder[0] == '&') {
    const size_t blank = folder.find(' ');
    folder = blank == std::string::npos ? std::string() : folder.substr(blank + 1);
  }
  QuorvelForm->ImportMRUMgr.Remove(folder);
  // Import Files, starting in that folder with no name proposed.
  FileDialogRequest& dialog = ImportDialog();
  dialog.InitialDir = folder;
  dialog.FileName.clear();
  ImportHeaderMenuClick();
}

std::vector<std::string> LoadRecentCaptions(const TRecentList& list) { return list.Items(); }

std::vector<std::string> ImportRecentCaptions(const TRecentList& list) {
  std::vector<std::string> captions;
  int number = 1;
  for (const std::string& folder : list.Items()) {
    std::string caption(1, '&');  // not "&" + ...: GCC 12 misreads that as an overlapping copy
    caption += std::to_string(number++);
    caption += ' ';
    caption += folder;
    captions.push_back(std::move(caption));
  }
  return captions;
}

}  // namespace qv
