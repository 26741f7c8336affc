#include "desk/projectoptions.h"

#include <exception>
#include <optional>
#include <vector>

#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/treeview.h"
#include "services/globals.h"

namespace qv {

namespace {

constexpr char kBookMarks[] = "BookMarks";
constexpr char kOptions[] = "Options";

std::string BookmarkKey(int i) { return "BookMark" + std::to_string(i); }

bool ViewChecked(const char* name) {
  const TAction* row = QuorvelForm->Actions.Find(name);
  return row == nullptr || row->Checked;
}

void SetViewChecked(const char* name, bool checked) {
  if (QuorvelForm->Actions.Find(name) != nullptr) QuorvelForm->Actions.SetChecked(name, checked);
}

void ShowWriteError(const std::string& fileName) {
  Dlg().MessageDlg("Can't write to options file:\n" + fileName + "\nBookmarks etc. lost", mtError,
                   mbOK, 0);
}

}  // namespace

std::string NodePath(const TTreeNode* node) {
  std::vector<const std::string*> texts;
  for (const TTreeNode* n = node; n != nullptr; n = n->Parent()) texts.push_back(&n->Text());
  std::string path;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    if (!path.empty()) path += '.';
    path += **it;
  }
  return path;
}

std::string ProjectOptionsFileName(const std::string& projectFileName) {
  return ChangeFileExt(projectFileName, ".ini");
}

void SaveProjectOptions() {
  if (QuorvelForm == nullptr || QuorvelForm->ProjectFileName.empty()) return;
  TQuorvelForm& w = *QuorvelForm;
  const std::string name = ProjectOptionsFileName(w.ProjectFileName);
  if (FileExists(name) && FileIsReadOnly(name)) {
    ShowWriteError(name);
    return;
  }
  const TTopicLayout& l = TopicPanel().Layout;
  bool written = false;
  try {
    TIniFile ini(name);
    for (int i = 0; i < static_cast<int>(w.Bookmarks.size()); ++i) {
      if (TTreeNode* node = w.Bookmarks[i].get(); node != nullptr)
        ini.WriteString(kBookMarks, BookmarkKey(i), NodePath(node));
      else
        ini.DeleteKey(kBookMarks, BookmarkKey(i));
    }
    if (TTreeNode* selected = w.TopicsTreeView.Selected(); selected != nullptr)
      ini.WriteString(kOptions, "Selected", NodePath(selected));
    else
      ini.DeleteKey(kOptions, "Selected");
    const bool delphi = ViewChecked(kDelphiSyntaxExamples);
    const bool cpp = ViewChecked(kBcbSyntaxExamples);
    ini.WriteString(kOptions, "HtmlDirectory", w.HtmlDirectory);
    ini.WriteInteger(kOptions, "PageHeight", l.PageHeight);
    ini.WriteInteger(kOptions, "TreeWidth", l.TreeWidth);
    ini.WriteInteger(kOptions, "OverviewHeight", l.OverviewHeight);
    ini.WriteInteger(kOptions, "DelphiHeight", delphi ? l.DelphiPanel.Height : 0);
    ini.WriteInteger(kOptions, "CppHeight", cpp ? l.BcbSyntaxPanel.Height : 0);
    ini.WriteInteger(kOptions, "CsVisible", ViewChecked(kCsSyntaxExamples) ? 1 : 0);
    ini.WriteInteger(kOptions, "DelphiExHeight", delphi ? l.DelphiExamplePanel.Height : 0);
    ini.WriteInteger(kOptions, "CppExHeight", cpp ? l.BcbExamplePanel.Height : 0);
    written = ini.UpdateFile();
    if (!written) ini.Reload();  // nothing is left pending for the destructor
  } catch (const std::exception&) {
    written = false;
  }
  // A settings file that did not reach the disk is said so, once.
  if (!written) ShowWriteError(name);
}

void LoadProjectOptions() {
  if (QuorvelForm == nullptr) return;
  TQuorvelForm& w = *QuorvelForm;
  TTopicPanel& panel = TopicPanel();
  TTopicLayout& l = panel.Layout;
  // Without a name nothing is read: an empty file gives every default.
  const std::string name =
      w.ProjectFileName.empty() ? std::string() : ProjectOptionsFileName(w.ProjectFileName);
  std::optional<TIniFile> file;
  if (!name.empty()) file.emplace(name);
  auto readString = [&file](const char* section, const std::string& key, const std::string& def) {
    return file ? file->ReadString(section, key, def) : def;
  };
  auto readInteger = [&file](const char* key, int def) {
    return file ? file->ReadInteger(kOptions, key, def) : def;
  };

  for (int i = 0; i < static_cast<int>(w.Bookmarks.size()); ++i) {
    const std::string path = readString(kBookMarks, BookmarkKey(i), "");
    if (path.empty()) continue;
    TTreeNode* node = FindTopicByPath(w.TopicsTreeView, path);
    w.Bookmarks[i] = node;
    if (node != nullptr) SetNodeImages(node, i + 1, i + 1, -1);
  }
  if (const std::string selected = readString(kOptions, "Selected", ""); !selected.empty()) {
    if (TTreeNode* node = FindTopicByPath(w.TopicsTreeView, selected); node != nullptr)
      w.TopicsTreeView.SetSelected(node);
  }
  w.HtmlDirectory = readString(kOptions, "HtmlDirectory", ExtractFilePath(w.ProjectFileName));
  if (MainFormHooks().RefreshGenerateHints) MainFormHooks().RefreshGenerateHints();

  const int pageHeight = readInteger("PageHeight", l.PageHeight);
  const int treeWidth = readInteger("TreeWidth", l.TreeWidth);
  const int overviewHeight = readInteger("OverviewHeight", l.OverviewHeight);
  const int delphiHeight = readInteger("DelphiHeight", -1);
  const int cppHeight = readInteger("CppHeight", -1);
  const int csVisible = readInteger("CsVisible", 0);
  const int delphiExHeight = readInteger("DelphiExHeight", -1);
  const int cppExHeight = readInteger("CppExHeight", -1);
  if (delphiHeight < 0) return;  // no layout stored yet

  SetViewChecked(kDelphiSyntaxExamples, delphiHeight != 0);
  SetViewChecked(kBcbSyntaxExamples, cppHeight != 0);
  SetViewChecked(kCsSyntaxExamples, csVisible != 0);
  const int room = l.RhPanelHeight - l.TopicTitleHeight - l.TopPanelHeight;
  if (room > pageHeight) l.PageHeight = pageHeight;
  l.TreeWidth = treeWidth;
  ArrangeLanguagePanels();
  if (room > pageHeight) {
    l.OverviewHeight = overviewHeight;
    l.DelphiPanel.Height = delphiHeight;
    l.BcbSyntaxPanel.Height = cppHeight;
    l.DelphiExamplePanel.Height = delphiExHeight;
    l.BcbExamplePanel.Height = cppExHeight;
  }
  panel.OnChange();
}

}  // namespace qv
