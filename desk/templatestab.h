// The Templates tab: template sets edited in place.  A set is a folder under
// the template root holding "main.rtf" (kinds WinHelp and Manual) or
// "main.htm" (HTML Export and HTMLHelp); each file of the loaded set is a page
// with a plain-text editor.  The user switches the kind, picks a set, creates
// sets (empty or as a copy), adds, copies and deletes files, and saves.
//
// Pages are headless state (TemplatesTab()); app/ shows them and hands each
// edit back through TemplateRtfChange.
//
// - A page keeps its file's real path; saving, deleting and copying use it,
//   so a file whose name differs from its caption only in letter case is the
//   one written.
// - Text is Windows-1252 bytes.  A page that was not changed is never
//   written; an edited page is written with CR LF through a temporary file
//   renamed into place.  A failed write keeps the page marked, says so, and
//   the save reports failure to its caller.
// - Unsaved edits are never dropped silently: before another set loads, the
//   user is asked to save them (Yes, No, Cancel; Cancel keeps everything).
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/controls.h"

namespace qv {

struct TTemplatePage {
  std::string Path;         // the file, as found on disk
  std::string Name;         // file name without folder and extension, first letter upper case
  std::string Text;         // the editor's text
  std::string LoadedBytes;  // what the file held when read or last written
  bool Modified = false;    // the editor's modified mark
  // The tab's caption: "*" before the name while modified.
  std::string Caption() const { return Modified ? "*" + Name : Name; }
};

// Output kinds, the entries of SelOutputTemplate.
enum TTemplateKind { kWinHelpKind, kHtmlExportKind, kHtmlHelpKind, kManualKind };
// "htm" for the HTML kinds, "rtf" for the others.
const char* TemplateExtension(int kind);

class TTemplatesTab {
 public:
  TTemplatesTab();
  TTemplatesTab(const TTemplatesTab&) = delete;
  TTemplatesTab& operator=(const TTemplatesTab&) = delete;

  TComboBox SelTemplate;             // the sets of the kind, sorted
  bool SelTemplateEditable = false;  // while a new set is named
  TComboBox SelOutputTemplate;       // "WinHelp", "HTML Export", "HTMLHelp", "Manual"
  std::vector<std::unique_ptr<TTemplatePage>> Pages;
  int ActivePage = -1;
  bool TemplatePageVisible = true;
  bool ViewRtfVisible = false;  // with RefreshTemplate and VisibleTokens: the "rtf" kinds
  std::string LoadedMainFile;   // folder + "/Main." + extension of the loaded set; "" for none

  // After every change of the pages or the combos (app/ rebuilds its view).
  TSignal<> OnChange;

  bool Modified() const;  // some page holds unsaved edits

  void SelOutputTemplateChange();
  void SelTemplateClick() { SelOutputTemplateChange(); }
  void LoadTemplateSet(const std::string& folder, const std::string& extension);
  int AddTemplatePage(const std::string& file);
  // A page's editor changed: its text (line ends LF or CR LF) and the mark.
  void TemplateRtfChange(int page, const std::string& text);
  // Writes the modified pages; false when one could not be written.
  bool SaveTemplateButtonClick();

  void NewTemplateClick();
  void CopyTemplateButtonClick();
  // Esc and Enter while a new set is named; true when the key was used.
  bool SelTemplateKeyDown(int key);

  void CreateTemplateFile(const std::string& sourcePage);
  void AddTemplateFileClick() { CreateTemplateFile({}); }
  void CopyTemplateFile1Click();
  void DeleteTemplateFileClick();

  // Showing the Templates page: the project's set for the kind, then the listing.
  void EditPageChange();

 private:
  // Asks about unsaved pages before another set loads; false: keep everything.
  bool MaySwitchSets();
  void RestoreLoadedCombos();
  void EndNaming(bool reselect);
  void FillSets(int kind, const std::string& wanted);
  void LoadSet(bool ask);
  std::string LoadedFolder() const;
  void UpdateSaveAction();

  int loadedKind_ = -1;
  std::string loadedSet_;
  int rememberedIndex_ = -1;
  std::string copySource_;
};

TTemplatesTab& TemplatesTab();
// The save commands' view of the templates (UpdateSaveActions).
bool TemplatesModified();

// What app/ provides; an unset hook does nothing (a new file name: Cancel).
struct TTemplatesHooks {
  std::function<void(bool templates)> ShowTemplatesPage;
  std::function<void()> FocusTemplateEditor;
  // "Create New Template File": the name typed (in/out); false on Cancel.
  std::function<bool(std::string& name)> AskNewTemplateFileName;
};
TTemplatesHooks& TemplatesHooks();

// View > Template Editor.
void TemplateEditor1Click();

inline constexpr char kSaveTemplateAction[] = "SaveTemplateAction";
inline constexpr int kEscapeKey = 0x1B;  // Enter is kEnterKey
// The action rows, and the save of the templates at shutdown.
void AddTemplatesActions();

}  // namespace qv
