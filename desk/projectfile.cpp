#include "desk/projectfile.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <string_view>

#include "desk/commandscript.h"
#include "desk/editcommands.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/projectoptions.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "desk/generatecommands.h"
#include "desk/links.h"
#include "model/rtfprops.h"
#include "platform/dialogs.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "platform/treeview.h"
#include "services/globals.h"

namespace qv {

TOpenProject* OpenProject = nullptr;

TOpenProject::TOpenProject() : TProject(*QuorvelForm) {
  OpenProject = this;
  QuorvelForm->UnitList = &Units;
  QuorvelForm->Project = this;
}

TOpenProject::~TOpenProject() {
  if (QuorvelForm != nullptr && QuorvelForm->UnitList == &Units) QuorvelForm->UnitList = nullptr;
  if (QuorvelForm != nullptr && QuorvelForm->Project == this) QuorvelForm->Project = nullptr;
  if (OpenProject == this) OpenProject = nullptr;
}

namespace {

constexpr char kAppName[] = "Quorvel";

// The name with the current folder in front when it is relative, so that it
// still names the same file after the current folder has changed.
std::string FullFileName(const std::string& name) {
  if (name.empty() || IsPathDelimiterChar(name[0]) || (name.size() > 1 && name[1] == ':'))
    return name;
  std::string name2 = name;
  while (name2.size() > 2 && name2[0] == '.' && IsPathDelimiterChar(name2[1])) name2.erase(0, 2);
  return IncludeTrailingPathDelimiter(GetCurrentDir()) + name2;
}

void SetTitles(const std::string& caption) {
  QuorvelForm->SetCaption(caption);
  QuorvelForm->SetApplicationTitle(caption);
}

// The project's settings and lists, open project to project object: the
// settings with the options dialog's files-created choices, the default
// topic trimmed.
void HandOver(THelpTopicFile& f) {
  AttachProject(f, *OpenProject);
  f.Settings = OpenProject->Settings;
  f.Settings.DefaultTopic = Trim(f.Settings.DefaultTopic);
  if (OptionsForm != nullptr) TakeFilesCreated(f.Settings, *OptionsForm);
}

// The project's settings, project object back to the open project and the
// options dialog.
void TakeBack(const THelpTopicFile& f) {
  TProjectSettings& s = OpenProject->Settings;
  s = f.Settings;
  s.DefaultTopic = Trim(s.DefaultTopic);
  if (OptionsForm != nullptr) {
    ShowFilesCreated(s, *OptionsForm);
    OptionsForm->FilesCreatedClick();
  }
}

// The project file that the last load found cut short (empty when none): the
// first save over it asks, as it would replace the whole file with what was
// read of it.
std::string& CutProjectFile() {
  static std::string file;
  return file;
}

std::string SameFileKey(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(ToNativePath(name), ec);
  return ec ? ToNativePath(name) : p.string();
}

// Whether the save of the project to `target` may go on: not over a file
// that was loaded cut short, unless the user says so (a script never does).
bool MaySaveOver(const std::string& target) {
  if (CutProjectFile().empty() || SameFileKey(target) != SameFileKey(CutProjectFile())) return true;
  if (CommandScriptRunning()) {
    LogMessage(_("ERROR: Not saved over a project file that was cut short when it was loaded: "),
               target);
    return false;
  }
  const std::string question =
      _("The project file was cut short when it was loaded: ") + target + "\n\n" +
      _("Saving replaces the whole file with what could be read of it. Save anyway?");
  if (Dlg().MessageDlg(question, mtWarning, mbYes | mbNo, 0) != mrYes) {
    LogMessage(_("Not saved: "), target);
    return false;
  }
  return true;
}

void SetEnabledIfPresent(const char* name, bool enabled) {
  if (QuorvelForm->Actions.Find(name) != nullptr) QuorvelForm->Actions.SetEnabled(name, enabled);
}

// A load or merge that failed part-way: the project has no name, so that no
// later Save overwrites the file with what was read before the failure and no
// settings file is written for it, and it is modified, so that closing asks.
void ForgetFailedLoad(TQuorvelForm& w) {
  w.ProjectFileName.clear();
  SetTitles(std::string("New Topic File - ") + kAppName);
  w.ProjectModified = true;
}

}  // namespace

bool LoadTopicFile(const std::string& fileName, bool clear) {
  if (QuorvelForm == nullptr || OpenProject == nullptr) return false;
  TQuorvelForm& w = *QuorvelForm;
  TProjectSettings& settings = OpenProject->Settings;
  if (clear && AskSaveProject()) return false;
  if (!FileExists(fileName)) {
    SetEnabledIfPresent("ReImportFiles", false);
    LogMessage(_("Couldn't find file: "), fileName);
    return false;
  }
  const std::string fullName = FullFileName(fileName);
  // The file is read whole before anything of the open project changes: one
  // that cannot be read, is no regular file or changes while it is read
  // leaves the open project as it was.
  THelpTopicFile f;
  if (!f.LoadSourceFromFile(fullName)) {
    LogMessage(_("Error loading file: "), fullName + ":" + LastFileError());
    return false;
  }
  SetEnabledIfPresent("ReImportFiles", false);

  bool loaded = false;
  {
    TRestoreScope loading(w.Loading, true);
    // The tool bars stay disabled while the project is read.
    TRestoreScope toolBars(w.ToolBarsEnabled, false);
    ApplyProjectCharset();
    OpenDialog().InitialDir = ExtractFileDir(fullName);
    SaveDialog().InitialDir = ExtractFileDir(fullName);
    w.MaxTopicId = 0;
    SetEnabledIfPresent("FindTopicId", false);

    SaveProjectOptions();

    if (settings.VclVersionMask == 0) settings.VclVersionMask = 64;
    if (settings.DotNetVersionMask == 0) settings.DotNetVersionMask = 1;
    ClearHistory();
    TopicPanel().TopicLabel.clear();
    w.ProjectFileName = fullName;
    SetTitles(ExtractFileName(fullName) + " - " + kAppName);
    if (clear) {
      const TProjectSettings fresh = TProjectSettings::NewProject();
      settings.WinHelpTemplate = fresh.WinHelpTemplate;
      settings.HtmlTemplate = fresh.HtmlTemplate;
      settings.HtmlHelpTemplate = fresh.HtmlHelpTemplate;
      settings.ManualTemplate = fresh.ManualTemplate;
      settings.Citation = fresh.Citation;
      settings.WindowSizes = fresh.WindowSizes;
      settings.HtmlWindowSizes = fresh.HtmlWindowSizes;
      settings.TemplateVars = fresh.TemplateVars;
      settings.Footer = fresh.Footer;
      FontTable.ResetFontTable();
    }

    TTreeNodes& topicNodes = w.TopicsTreeView.Items;
    TUpdateScope topicUpdate(topicNodes);

    try {
      const std::string folder = ExtractFileDir(fullName);
      SetCurrentDir(folder);
      f.ProjectFolder = IncludeTrailingPathDelimiter(folder);
      w.HierarchyTree.SetSelected(nullptr);
      if (clear) {
        w.TopicsTreeView.SetSortType(stBoth);
        w.HierarchyTree.SetSortType(stBoth);
        for (TComboBox* list :
             {&w.SeeAlsoEdit, &w.KeyWordEdit, &w.LinkedToComp, &w.LinkedToExample})
          list->Items.Clear();
        if (OptionsForm != nullptr) {
          OptionsForm->HelpFileList.Items.Clear();
          OptionsForm->HelpFileDefaultTopic.Items.Clear();
        }
        OpenProject->TopicGroupList.clear();
        w.ImportedFiles.Clear();
        w.ImportedExampleFiles.Clear();
        w.DeletedTopics.Clear();
        // The project's extra help files are read afresh, not appended.
        w.HelpFiles.Clear();
      }

      HandOver(f);
      f.LoadTopics(&w.StatusProgress, &w.MaxTopicId, clear);
      TakeBack(f);
      if (f.Cut)
        CutProjectFile() = fullName;
      else if (clear)
        CutProjectFile().clear();

      ApplyProjectCharset();
      w.TopicsTreeView.SetSelected(topicNodes.GetFirstNode());
      // The four topic-name lists, one entry per topic under one name rule.
      RebuildTopicNameLists();
      if (OptionsForm != nullptr) OptionsForm->HelpFileList.Items.Clear();
      if (!clear && w.TopicsTreeView.SortType() == stBoth) {
        w.TopicsTreeView.AlphaSort(true);
        w.HierarchyTree.AlphaSort(true);
      }
      loaded = true;
    } catch (const std::exception& e) {
      topicUpdate.End();
      LogMessage(_("Error loading file: "), fullName + ":" + e.what());
    }
  }
  if (!loaded) {
    ForgetFailedLoad(w);
    UpdateSaveActions();
    return false;
  }

  w.ProjectModified = false;
  UpdateSaveActions();
  for (const char* name :
       {"FileExportHtmlAction", "ViewHtmlAction", "GenWinHelpAction", "Report", "ReportButton"})
    SetEnabledIfPresent(name, true);
  if (!clear) {
    // The combined project is saved under a new name.
    w.ProjectFileName.clear();
    SetTitles(std::string("Combined Topics - ") + kAppName);
    w.ProjectModified = true;
    UpdateSaveActions();
  }
  LoadProjectOptions();
  EnableGenerateCommands();
  LogMessage(_("Loaded: "), fullName);
  if (w.Actions.Find("SortClasses") != nullptr)
    w.Actions.SetChecked("SortClasses", w.TopicsTreeView.SortType() != stNone);
  SetEnabledIfPresent("ReImportFiles",
                      w.ImportedFiles.Count() > 0 || w.ImportedExampleFiles.Count() > 0);
  SetEnabledIfPresent("RemoveFileContents", w.ImportedFiles.Count() > 0);
  SetEnabledIfPresent("ListImportedFiles", w.ImportedFiles.Count() > 0);
  return true;
}

bool SaveTopicFile(bool selection) {
  if (QuorvelForm == nullptr || OpenProject == nullptr) return true;
  TQuorvelForm& w = *QuorvelForm;
  // A project without a name is saved through Save As, which asks for one.
  if (w.ProjectFileName.empty()) return SaveTopicFileAs();

  w.SetApplicationTitle(w.Caption());
  // The selected topic's editors and lists hand their text to its record in
  // place: leaving the topic and coming back would fill every editor and list
  // again, which costs as much as opening the topic.
  CommitCurrentTopic();

  bool saved = false;
  std::string reason;
  try {
    THelpTopicFile f;
    HandOver(f);
    // A save needs no class hierarchy.
    f.HierarchyTree = nullptr;
    if (!MaySaveOver(w.ProjectFileName)) return true;
    saved = selection ? f.SaveSelection(w.ProjectFileName) : f.SaveTopics(w.ProjectFileName);
    reason = f.SaveError;
    if (saved && SameFileKey(w.ProjectFileName) == SameFileKey(CutProjectFile()))
      CutProjectFile().clear();
  } catch (const std::exception& e) {
    saved = false;
    reason = e.what();
  }
  if (!saved) {
    LogMessage(_("Can't save file: "),
               reason.empty() ? w.ProjectFileName : w.ProjectFileName + ": " + reason);
    return true;
  }
  // An exported selection is not a save of the project: its mark stays.
  if (!selection) {
    w.ProjectModified = false;
    // The shown topic's editors keep their undo history over the save: what
    // they undo to now differs from the file, so undoing back to the text
    // they loaded leaves the project marked.
    TopicPanel().ModifiedAtLoad = true;
    UpdateSaveActions();
    SetEnabledIfPresent("FileExportHtmlAction", true);
    SetEnabledIfPresent("ViewHtmlAction", true);
  }
  return false;
}

}  // namespace qv
