#include "desk/projectfile.h"

#include <exception>
#include <string_view>

#include "desk/generatecommands.h"
#include "model/rtfprops.h"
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

// The project's character set becomes the one of the shared font table (and
// of the controls that show topic text, which follow it in the views).
void ApplyProjectCharset() { FontTable.SetCharset(OpenProject->Settings.Charset); }

}  // namespace

bool LoadTopicFile(const std::string& fileName, bool clear) {
  if (QuorvelForm == nullptr || OpenProject == nullptr) return false;
  TQuorvelForm& w = *QuorvelForm;
  TProjectSettings& settings = OpenProject->Settings;
  if (!FileExists(fileName)) {
    LogMessage(_("Couldn't find file: "), fileName);
    return false;
  }
  const std::string fullName = FullFileName(fileName);

  TRestoreScope loading(w.Loading, true);
  ApplyProjectCharset();
  w.MaxTopicId = 0;
  if (settings.VclVersionMask == 0) settings.VclVersionMask = 64;
  if (settings.DotNetVersionMask == 0) settings.DotNetVersionMask = 1;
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
    THelpTopicFile f;
    const std::string folder = ExtractFileDir(fullName);
    SetCurrentDir(folder);
    f.ProjectFolder = IncludeTrailingPathDelimiter(folder);
    if (!f.LoadSourceFromFile(fullName)) {
      LogMessage(_("Error loading file: "), fullName + ":" + LastFileError());
      return false;
    }
    w.HierarchyTree.SetSelected(nullptr);
    if (clear) {
      w.TopicsTreeView.SetSortType(stBoth);
      w.HierarchyTree.SetSortType(stBoth);
      for (TComboBox* list : {&w.SeeAlsoEdit, &w.KeyWordEdit, &w.LinkedToComp, &w.LinkedToExample})
        list->Items.Clear();
      if (OptionsForm != nullptr) {
        OptionsForm->HelpFileList.Items.Clear();
        OptionsForm->HelpFileDefaultTopic.Items.Clear();
      }
      OpenProject->TopicGroupList.clear();
      w.ImportedFiles.Clear();
      w.ImportedExampleFiles.Clear();
      w.DeletedTopics.Clear();
    }

    HandOver(f);
    f.LoadTopics(&w.StatusProgress, &w.MaxTopicId, clear);
    TakeBack(f);

    ApplyProjectCharset();
    w.TopicsTreeView.SetSelected(topicNodes.GetFirstNode());
    w.LinkedToComp.Items.Assign(w.SeeAlsoEdit.Items);
    w.LinkedToExample.Items.Assign(w.SeeAlsoEdit.Items);
    if (OptionsForm != nullptr) {
      OptionsForm->HelpFileDefaultTopic.Items.Assign(w.SeeAlsoEdit.Items);
      OptionsForm->HelpFileList.Items.Clear();
    }
    if (!clear && w.TopicsTreeView.SortType() == stBoth) {
      w.TopicsTreeView.AlphaSort(true);
      w.HierarchyTree.AlphaSort(true);
    }
    w.ProjectModified = false;
  } catch (const std::exception& e) {
    LogMessage(_("Error loading file: "), fullName + ":" + e.what());
    return false;
  }

  if (!clear) {
    // The combined project is saved under a new name.
    w.ProjectFileName.clear();
    SetTitles(std::string("Combined Topics - ") + kAppName);
    w.ProjectModified = true;
  }
  EnableGenerateCommands();
  LogMessage(_("Loaded: "), fullName);
  return true;
}

bool SaveTopicFile(bool selection) {
  if (QuorvelForm == nullptr || OpenProject == nullptr) return true;
  TQuorvelForm& w = *QuorvelForm;
  // A project without a name is saved through Save As, which asks for one.
  if (w.ProjectFileName.empty()) return true;

  w.SetApplicationTitle(w.Caption());
  // Leaving the selected topic and coming back stores its editors.
  if (TTreeNode* current = w.TopicsTreeView.Selected(); current != nullptr) {
    if (w.TopicsTreeView.SetSelected(nullptr)) w.TopicsTreeView.SetSelected(current);
  }

  bool saved = false;
  std::string reason;
  try {
    THelpTopicFile f;
    HandOver(f);
    // A save needs no class hierarchy.
    f.HierarchyTree = nullptr;
    saved = selection ? f.SaveSelection(w.ProjectFileName) : f.SaveTopics(w.ProjectFileName);
    reason = f.SaveError;
  } catch (const std::exception& e) {
    saved = false;
    reason = e.what();
  }
  if (!saved) {
    LogMessage(_("Can't save file: "),
               reason.empty() ? w.ProjectFileName : w.ProjectFileName + ": " + reason);
    return true;
  }
  w.ProjectModified = false;
  return false;
}

}  // namespace qv
