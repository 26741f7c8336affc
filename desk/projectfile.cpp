#include "desk/projectfile.h"

#include <exception>
#include <string_view>

#include "model/rtfprops.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/treeview.h"
#include "services/globals.h"

namespace qv {

TProjectLists* ProjectLists = nullptr;

TProjectLists::TProjectLists() {
  ProjectLists = this;
  if (QuorvelForm != nullptr) QuorvelForm->UnitList = &Units;
}

TProjectLists::~TProjectLists() {
  if (QuorvelForm != nullptr && QuorvelForm->UnitList == &Units) QuorvelForm->UnitList = nullptr;
  if (ProjectLists == this) ProjectLists = nullptr;
}

namespace {

constexpr char kAppName[] = "Quorvel";

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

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

// One output's "Files Created" choice as the options dialog shows it.
struct FilesCreatedControls {
  TRadioGroup& Kind;
  TCheckBox& Delphi;
  TCheckBox& Cpp;
  TCheckBox& CSharp;

  TFilesCreated Get() const {
    TFilesCreated r;
    r.Kind = static_cast<std::int8_t>(Kind.ItemIndex);
    r.Delphi = Delphi.Checked ? 1 : 0;
    r.Cpp = Cpp.Checked ? 1 : 0;
    r.CSharp = CSharp.Checked ? 1 : 0;
    return r;
  }
  void Set(const TFilesCreated& r) const {
    Kind.ItemIndex = r.Kind;
    Delphi.Checked = r.Delphi != 0;
    Cpp.Checked = r.Cpp != 0;
    CSharp.Checked = r.CSharp != 0;
  }
};

// The four outputs in record order: WinHelp, HTML Help, HTML export, manual.
struct AllFilesCreated {
  FilesCreatedControls Win, HtmlHlp, Html, Man;
  explicit AllFilesCreated(TOptionsForm& o)
      : Win{o.WinFilesCreated, o.WinDelphiCheck, o.WinCppCheck, o.WinCsCheck},
        HtmlHlp{o.HtmlHlpFilesCreated, o.HtmlHlpDelphiCheck, o.HtmlHlpCppCheck, o.HtmlHlpCsCheck},
        Html{o.HtmlFilesCreated, o.HtmlDelphiCheck, o.HtmlCppCheck, o.HtmlCsCheck},
        Man{o.ManFilesCreated, o.ManDelphiCheck, o.ManCppCheck, o.ManCsCheck} {}
};

// Points the project object at the window's trees and lists.
void Attach(THelpTopicFile& f, bool withHierarchy) {
  TQuorvelForm& w = *QuorvelForm;
  f.TopicsTreeView = &w.TopicsTreeView;
  f.HierarchyTree = withHierarchy ? &w.HierarchyTree : nullptr;
  f.ContentsTree = &w.ContentsTree;
  f.ErrorLog = &w.ErrorLog;
  f.SeeAlsoNames = &w.SeeAlsoEdit.Items;
  f.KeywordNames = &w.KeyWordEdit.Items;
  f.DeletedTopics = &w.DeletedTopics;
  f.HelpFiles = &w.HelpFiles;
  f.ImportedFiles = &w.ImportedFiles;
  f.ImportedExampleFiles = &w.ImportedExampleFiles;
  f.TopicGroupList = ProjectLists != nullptr ? &ProjectLists->TopicGroupList : nullptr;
  f.Units = w.UnitList;
}

// The project's settings, window to project object.
void HandOver(THelpTopicFile& f) {
  const TQuorvelForm& w = *QuorvelForm;
  f.HelpTitle = w.HelpFileTitle.Text;
  f.HelpCopyright = w.HelpFileCopyright.Text;
  f.DefaultTopic = Trim(w.HelpFileDefaultTopic.Text);
  f.Citation = w.Citation;
  f.WindowSizes = w.WinHelpWindows;
  f.HtmlWindowSizes = w.HtmlHelpWindows;
  f.TemplateVars = w.TemplateVars;
  f.Footer = w.Footer;
  f.WinHelpTemplate = w.WinHelpTemplateName;
  f.HtmlTemplate = w.HtmlTemplateName;
  f.HtmlHelpTemplate = w.HtmlHelpTemplateName;
  f.ManualTemplate = w.ManualTemplateName;
  f.HtmlHelpVersion = w.HtmlHelpVersion;
  f.Charset = w.ProjectCharset;
  f.HelpLanguage = w.ProjectLanguage;
  f.IgnoreNonSpacing = w.IgnoreNonSpacing;
  f.IgnoreSymbols = w.IgnoreSymbols;
  f.IndexSeparators = w.IndexSeparators;
  f.DontCompress = w.DontCompress;
  f.NoVclVersion = w.SingleVclVersion;
  f.VclVersionMask = w.VclVersionMask;
  f.DotNetVersionMask = w.DotNetVersionMask;
  if (OptionsForm != nullptr) {
    AllFilesCreated fc(*OptionsForm);
    f.WinFilesCreated = fc.Win.Get();
    f.HtmlHlpFilesCreated = fc.HtmlHlp.Get();
    f.HtmlFilesCreated = fc.Html.Get();
    f.ManFilesCreated = fc.Man.Get();
  }
}

// The project's settings, project object back to the window and the options dialog.
void TakeBack(const THelpTopicFile& f) {
  TQuorvelForm& w = *QuorvelForm;
  w.HelpFileTitle.Text = f.HelpTitle;
  w.HelpFileCopyright.Text = f.HelpCopyright;
  w.HelpFileDefaultTopic.Text = Trim(f.DefaultTopic);
  w.Citation = f.Citation;
  w.WinHelpWindows = f.WindowSizes;
  w.HtmlHelpWindows = f.HtmlWindowSizes;
  w.TemplateVars = f.TemplateVars;
  w.Footer = f.Footer;
  w.WinHelpTemplateName = f.WinHelpTemplate;
  w.HtmlTemplateName = f.HtmlTemplate;
  w.HtmlHelpTemplateName = f.HtmlHelpTemplate;
  w.ManualTemplateName = f.ManualTemplate;
  w.HtmlHelpVersion = f.HtmlHelpVersion;
  w.ProjectCharset = f.Charset;
  w.ProjectLanguage = f.HelpLanguage;
  w.IgnoreNonSpacing = f.IgnoreNonSpacing;
  w.IgnoreSymbols = f.IgnoreSymbols;
  w.IndexSeparators = f.IndexSeparators;
  w.DontCompress = f.DontCompress;
  w.SingleVclVersion = f.NoVclVersion;
  w.VclVersionMask = f.VclVersionMask;
  w.DotNetVersionMask = f.DotNetVersionMask;
  if (OptionsForm != nullptr) {
    AllFilesCreated fc(*OptionsForm);
    fc.Win.Set(f.WinFilesCreated);
    fc.HtmlHlp.Set(f.HtmlHlpFilesCreated);
    fc.Html.Set(f.HtmlFilesCreated);
    fc.Man.Set(f.ManFilesCreated);
    OptionsForm->FilesCreatedClick();
  }
}

// The project's character set becomes the one of the shared font table (and
// of the controls that show topic text, which follow it in the views).
void ApplyProjectCharset() { FontTable.SetCharset(QuorvelForm->ProjectCharset); }

// Sets Loading for the length of a load, also when it fails.
struct LoadingScope {
  LoadingScope() { QuorvelForm->Loading = true; }
  ~LoadingScope() { QuorvelForm->Loading = false; }
};

}  // namespace

bool LoadTopicFile(const std::string& fileName, bool clear) {
  if (QuorvelForm == nullptr) return false;
  TQuorvelForm& w = *QuorvelForm;
  if (!FileExists(fileName)) {
    LogMessage(_("Couldn't find file: "), fileName);
    return false;
  }
  const std::string fullName = FullFileName(fileName);

  LoadingScope loading;
  ApplyProjectCharset();
  w.MaxTopicId = 0;
  if (w.VclVersionMask == 0) w.VclVersionMask = 64;
  if (w.DotNetVersionMask == 0) w.DotNetVersionMask = 1;
  w.ProjectFileName = fullName;
  SetTitles(ExtractFileName(fullName) + " - " + kAppName);
  if (clear) {
    w.WinHelpTemplateName = "Normal";
    w.HtmlTemplateName = "Web Export";
    w.HtmlHelpTemplateName = "Normal";
    w.ManualTemplateName = "Manual";
    w.Citation.clear();
    w.WinHelpWindows.clear();
    w.HtmlHelpWindows.clear();
    w.TemplateVars.clear();
    w.Footer.clear();
    FontTable.ResetFontTable();
  }

  TTreeNodes& topicNodes = w.TopicsTreeView.Items;
  topicNodes.BeginUpdate();
  struct UpdateScope {
    TTreeNodes& nodes;
    ~UpdateScope() { nodes.EndUpdate(); }
  } topicUpdate{topicNodes};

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
      if (ProjectLists != nullptr) ProjectLists->TopicGroupList.clear();
      w.ImportedFiles.Clear();
      w.ImportedExampleFiles.Clear();
      w.DeletedTopics.Clear();
    }

    Attach(f, true);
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
  LogMessage(_("Loaded: "), fullName);
  return true;
}

bool SaveTopicFile(bool selection) {
  if (QuorvelForm == nullptr) return true;
  TQuorvelForm& w = *QuorvelForm;
  // A project without a name is saved through Save As, which asks for one.
  if (w.ProjectFileName.empty()) return true;

  w.SetApplicationTitle(w.Caption());
  // Leaving the selected topic and coming back stores its editors.
  if (TTreeNode* current = w.TopicsTreeView.Selected(); current != nullptr) {
    if (w.TopicsTreeView.SetSelected(nullptr)) w.TopicsTreeView.SetSelected(current);
  }

  bool saved = false;
  try {
    THelpTopicFile f;
    Attach(f, false);
    HandOver(f);
    saved = selection ? f.SaveSelection(w.ProjectFileName) : f.SaveTopics(w.ProjectFileName);
  } catch (const std::exception&) {
    saved = false;
  }
  if (!saved) {
    LogMessage(_("Can't save file: "), w.ProjectFileName);
    return true;
  }
  w.ProjectModified = false;
  return false;
}

void OpenCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return;
  const std::string& argument = arguments.front();
  if (!argument.empty() && argument[0] == '@') {
    LogMessage(_("Command scripts are not available in this build: "), argument.substr(1));
    return;
  }
  // The extension runs from the last "." of the argument.
  const size_t dot = argument.rfind('.');
  if (dot == std::string::npos) return;
  if (AnsiLowerCase(std::string_view(argument).substr(dot)) == ".tpc")
    LoadTopicFile(argument, true);
}

}  // namespace qv
