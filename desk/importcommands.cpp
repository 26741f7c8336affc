#include "desk/importcommands.h"

#include <memory>
#include <utility>

#include "desk/commandscript.h"
#include "desk/deletedform.h"
#include "desk/generatecommands.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/projectlists.h"
#include "desk/topicpanel.h"
#include "model/helptopicfile.h"
#include "model/messages.h"
#include "model/project.h"
#include "model/section.h"
#include "model/topicwords.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/stringlist.h"
#include "services/globals.h"

namespace qv {

namespace {

TActionList& Actions() { return QuorvelForm->Actions; }

// Rows of other commands may not exist in every build of the window.
void EnableIfPresent(const char* name, bool enabled) {
  if (Actions().Find(name) != nullptr) Actions().SetEnabled(name, enabled);
}

// The hourglass for the life of a command.
class BusyCursorScope {
 public:
  BusyCursorScope() {
    if (MainWindowHost() != nullptr) MainWindowHost()->SetBusyCursor(true);
  }
  ~BusyCursorScope() {
    if (MainWindowHost() != nullptr) MainWindowHost()->SetBusyCursor(false);
  }
  BusyCursorScope(const BusyCursorScope&) = delete;
  BusyCursorScope& operator=(const BusyCursorScope&) = delete;
};

// A class/topic node at level 0 or 2 whose record no import matched.
bool CountsAsNotImported(TTreeNode* node) {
  const TSection* record = NodeSection(node);
  return record != nullptr && record->Imported == 0 && (node->Level() == 0 || node->Level() == 2);
}

void ImportChosenFiles(bool examples) {
  FileDialogRequest& dialog = ImportDialog();
  dialog.Files.clear();
  if (!Dlg().OpenFileDialog(dialog) || dialog.Files.empty()) return;
  const std::string folder = ExtractFileDir(dialog.Files.front());
  dialog.InitialDir = folder;
  SaveDialog().InitialDir = folder;
  QuorvelForm->ImportMRUMgr.Add(folder);
  ImportFiles(dialog.Files, examples);
}

// Rebuilds the project's class hierarchy after a run and clears the marks of
// the last walk over the topics.
void RebuildClassHierarchy() {
  LogMessage(_("Creating class hierarchy"), "...");
  if (QuorvelForm->Project != nullptr) {
    THelpTopicFile file;
    AttachProject(file, *QuorvelForm->Project);
    file.ProgressBar = &QuorvelForm->StatusProgress;
    file.BuildClassHierarchy();
    file.ClearTopicMarks();
  }
  LogMessage("...", _("Done"));
}

// Shows `remembered` again (through the tree's handlers, as a click would),
// or clears the editors when the import deleted it.
void SelectAgain(const TNodeRef& remembered) {
  TTreeView& tree = QuorvelForm->TopicsTreeView;
  {
    TRestoreScope<std::function<void(TTreeNode*, bool&)>> changing(tree.OnChanging, {});
    tree.SetSelected(nullptr);
  }
  TTreeNode* node = remembered.get();
  if (node == nullptr) {
    ClearSectionEditors();
    return;
  }
  tree.SetSelected(node);
  if (TSection* record = NodeSection(tree.Selected()); record != nullptr && record->ContentsNode)
    QuorvelForm->ContentsTree.SetSelected(record->ContentsNode);
}

// The project file keeps a unit and a namespace for classes and for the
// members of "Globals" and "Locals" only; every other member shows its
// class's.  An import gives members their file's unit as well: those go, so
// that the topic fields show after an import what they show after a load.
void DropMemberNameFields() {
  for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr;
       n = n->GetNext()) {
    TSection* record = NodeSection(n);
    if (record == nullptr || record->Kind == KindClass) continue;
    if (n->Level() == 2) {
      const std::string& owner = n->Parent()->Parent()->Text();
      if (IsGlobalsWord(owner) || IsLocalsWord(owner)) continue;
    }
    record->UnitName.clear();
    record->Namespace.clear();
  }
}

}  // namespace

TImporterFactory& ImportCommandImporters() {
  static TImporterFactory factory;
  return factory;
}

FileDialogRequest& ImportDialog() {
  static FileDialogRequest request = [] {
    FileDialogRequest r;
    r.Title = _("Import Pascal / C++ Header files");
    // It opens on every kind the importers read, until the author picks one;
    // the kind picked last is stored with the window's settings.
    r.Filter = _("Pascal and C/C++ source files") + "|*.pas;*.pp;*.hpp;*.h;*.cpp;*.c;*.cs|" +
               _("C++ Header files") + "|*.hpp;*.h|" + _("C/C++ Source files") + "|*.cpp;*.c|" +
               _("C/C++ Source/Header files") + "|*.cpp;*.c;*.hpp;*.h|" + _("Pascal files") +
               "|*.pas;*.pp|" + _("C# files") + "|*.cs";
    r.DefaultExt = "*.hpp";
    r.MultiSelect = true;
    r.FileMustExist = true;
    r.HelpContext = 1;
    return r;
  }();
  return request;
}

void RegisterImportCommands() {
  TActionList& a = Actions();
  a.Add(ActionRow(kFileImportAction, _("&Import Files..."), "File", ImportHeaderMenuClick,
                  _("Import Pascal / C++ Header files"), "Ctrl+M"));
  a.Add(ActionRow(kImportExampleFiles, _("Import Example Files"), "File", ImportExampleFilesClick));
  TAction& reimport =
      a.Add(ActionRow(kReImportFiles, _("Re-Import &Files"), "File", ReImportFilesClick));
  reimport.Enabled =
      QuorvelForm->ImportedFiles.Count() + QuorvelForm->ImportedExampleFiles.Count() > 0;
  a.Add(ActionRow(kImportHierarchyOnly, _("Import &VCL Hierarchy Only"), "File",
                  ImportHierarchyOnlyClick))
      .Checkable = true;
  a.Add(ActionRow(kImportSDKHierarchyOnly, _("Import SD&K Hierarchy Only"), "File",
                  ImportSDKHierarchyOnlyClick))
      .Checkable = true;
  a.Add(ActionRow(kTopicsNotImported, _("Topics Not &Imported"), "View", TopicsNotImportedClick));
  a.Add(ActionRow(kViewDeletedTopics, _("Permanently D&eleted Topics..."), "View",
                  ViewDeletedTopicsClick));
}

void ImportHeaderMenuClick() { ImportChosenFiles(false); }
void ImportExampleFilesClick() { ImportChosenFiles(true); }

void ReImportFilesClick() {
  for (bool examples : {false, true}) {
    TStringList& list = examples ? QuorvelForm->ImportedExampleFiles : QuorvelForm->ImportedFiles;
    std::vector<std::string> files;
    files.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) files.push_back(list.Strings(i));
    list.Clear();
    ImportFiles(files, examples);
  }
}

bool ImportFiles(const std::vector<std::string>& files, bool examples) {
  TQuorvelForm& f = *QuorvelForm;
  const TNodeRef remembered = f.TopicsTreeView.Selected();
  CommitCurrentTopic();

  TStringList& target = examples ? f.ImportedExampleFiles : f.ImportedFiles;
  TStringList fileList;
  for (const std::string& file : files) {
    fileList.Add(file);
    bool known = false;
    for (int i = 0; i < target.Count() && !known; ++i) known = target.Strings(i) == file;
    if (!known) target.Add(file);
  }
  EnableIfPresent(kReImportFiles, f.ImportedFiles.Count() + f.ImportedExampleFiles.Count() > 0);

  int result = mrOk;
  {
    TImportThread thread;
    SetupImportThread(thread, fileList, examples);
    // The author is asked before a comment replaces text written in the
    // window; a script keeps the rule that the source comment wins.
    thread.AskBeforeReplacingText = !CommandScriptRunning();
    if (ImportCommandImporters()) thread.ImporterFactory = ImportCommandImporters();
    result = RunImport(thread);
  }

  BusyCursorScope hourglass;
  EnableIfPresent(kFindTopicId, false);
  // The HTML Help and manual commands stay hidden: nothing says what they make.
  EnableGenerateCommands();
  EnableIfPresent(kFileExportHtmlAction, true);
  EnableIfPresent(kViewHtmlAction, Actions().Enabled(kFileExportHtmlAction));

  DropMemberNameFields();
  RebuildClassHierarchy();
  const TStringList& names = f.SeeAlsoEdit.Items;
  f.LinkedToComp.Items.Assign(names);
  f.LinkedToExample.Items.Assign(names);
  if (OptionsForm != nullptr) OptionsForm->HelpFileDefaultTopic.Items.Assign(names);

  SelectAgain(remembered);
  MarkProjectModified();
  if (!examples && AnyTopicOfFilesNotImported(files)) LogMessage(_(kMsgTopicsRenamedOrDeleted));
  EnableIfPresent(kRemoveFileContents, f.ImportedFiles.Count() > 0);
  EnableIfPresent(kListImportedFiles, f.ImportedFiles.Count() > 0);
  return result == mrCancel;
}

bool AnyTopicNotImported() {
  for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr;
       n = n->GetNext())
    if (CountsAsNotImported(n)) return true;
  return false;
}

bool AnyTopicOfFilesNotImported(const std::vector<std::string>& files) {
  // The units read: the file names, and the units of the topics an import matched.
  TStringList units;  // sorted, letter case ignored, duplicates ignored
  units.SetSorted(true);
  for (const std::string& file : files) units.Add(ChangeFileExt(ExtractFileName(file), ""));
  TTreeView& tree = QuorvelForm->TopicsTreeView;
  for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    const TSection* record = NodeSection(n);
    if (record != nullptr && record->Imported != 0 && !record->UnitName.empty())
      units.Add(record->UnitName);
  }
  for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    if (!CountsAsNotImported(n)) continue;
    // (A member loaded from a project file knows its unit through its class.)
    const TSection* record = NodeSection(n);
    if (record->UnitName.empty() && n->Level() == 2) record = NodeSection(n->Parent()->Parent());
    if (record != nullptr && !record->UnitName.empty() && units.IndexOf(record->UnitName) >= 0)
      return true;
  }
  return false;
}

void TopicsNotImportedClick() {
  bool logged = false;
  for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr;
       n = n->GetNext()) {
    const TSection* record = NodeSection(n);
    if (record == nullptr || record->Imported != 0 || n->Level() == 1) continue;
    if (!logged) LogMessage(_(kMsgNotImportedHeading));
    logged = true;
    if (n->Level() == 0) {
      LogMessage(_(kMsgClassNotImported), n->Text());
    } else if (n->Level() == 2) {
      LogMessage(_(kMsgMemberNotImported), n->Parent()->Parent()->Text() + "." + n->Text());
    }
  }
  if (!logged) LogMessage(_("No topics not imported"));
}

void ViewDeletedTopicsClick() {
  TDeletedForm form(QuorvelForm->DeletedTopics);
  if (form.ShowModal() == mrOk) MarkProjectModified();
}

void ImportHierarchyOnlyClick() {
  TQuorvelForm& f = *QuorvelForm;
  f.ImportHierarchyOnly.Checked = !f.ImportHierarchyOnly.Checked;
  if (f.ImportHierarchyOnly.Checked) f.ImportSDKHierarchyOnly.Checked = false;
  Actions().SetChecked(kImportHierarchyOnly, f.ImportHierarchyOnly.Checked);
  Actions().SetChecked(kImportSDKHierarchyOnly, f.ImportSDKHierarchyOnly.Checked);
}

void ImportSDKHierarchyOnlyClick() {
  TQuorvelForm& f = *QuorvelForm;
  f.ImportSDKHierarchyOnly.Checked = !f.ImportSDKHierarchyOnly.Checked;
  if (f.ImportSDKHierarchyOnly.Checked) f.ImportHierarchyOnly.Checked = false;
  Actions().SetChecked(kImportHierarchyOnly, f.ImportHierarchyOnly.Checked);
  Actions().SetChecked(kImportSDKHierarchyOnly, f.ImportSDKHierarchyOnly.Checked);
}

}  // namespace qv
