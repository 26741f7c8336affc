/*
 * Keeps settings in two places: an INI file beside the project file for one project, and a
 * per-user TFormStorage for the main window. SaveProjectOptions and LoadProjectOptions carry
 * values between the INI file and shared state: QuorvelForm, TopicPanel().Layout and the checks of
 * the command rows. FormStorage1 binds each row of kStoredProperties to a getter and a setter on
 * first use; restoring and saving then run over these bindings, and two hooks handle the numbers
 * outside the table. Bookmarks and the selection are stored as node paths, so the topic tree must
 * be filled before LoadProjectOptions runs. Loading takes HtmlDirectory as it stands;
 * ProjectExportFolder is the separate check on it.
 */
#include "desk/projectoptions.h"

#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "desk/bookmarks.h"
#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "platform/confine.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/inifile.h"
#include "platform/textutil.h"
#include "platform/treeview.h"
#include "services/globals.h"

namespace qv {

namespace {

constexpr char kOptions[] = "Options";

// A command row that does not exist counts as checked, so SaveProjectOptions then stores the
// panel's real height and not the 0 that means hidden.
bool ViewChecked(const char* name) {
  const TAction* row = QuorvelForm->Actions.Find(name);
  return row == nullptr || row->Checked;
}

// The missing row is skipped here, which makes restoring a check harmless before its command has
// been added.
void SetViewChecked(const char* name, bool checked) {
  if (QuorvelForm->Actions.Find(name) != nullptr) QuorvelForm->Actions.SetChecked(name, checked);
}

void ShowWriteError(const std::string& fileName) {
  Dlg().MessageDlg("Can't write to options file:\n" + fileName + "\nBookmarks etc. lost", mtError,
                   mbOK, 0);
}

}  // namespace

// Climbs from the node to the root, then joins the texts in reverse. A node "Create" under "TFoo"
// under "Classes" gives "Classes.TFoo.Create"; a null node gives an empty string. Only pointers to
// the texts are collected, so the tree must not change during the walk.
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
  // Tested before the INI file is opened, so a read-only file costs no work and gives the message
  // at once. A file that does not exist yet passes, since the save is what creates it.
  if (FileExists(name) && FileIsReadOnly(name)) {
    ShowWriteError(name);
    return;
  }
  const TTopicLayout& l = TopicPanel().Layout;
  // Becomes true only through UpdateFile, so an exception and a failed write both end at the one
  // message below.
  bool written = false;
  try {
    TIniFile ini(name);
    SaveBookmarks(ini, NodePath);
    // Keys that are not written stay in the file, so with nothing selected the key has to be
    // deleted; otherwise the topic of an earlier save would be selected again on the next load.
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
    // One number stores both height and visibility, with 0 for a hidden panel. With the Delphi
    // examples switched off and a panel 120 high, DelphiHeight is written as 0, and loading then
    // clears the check. The three heights below work the same way, while CsVisible is a plain
    // flag.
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

bool ProjectExportFolder(const std::string& projectFileName, const std::string& htmlDirectory,
                         std::string& folder, std::string& error) {
  // A project without a name is measured against the current directory, so relative export folders
  // still have a base.
  const std::string projectFolder =
      projectFileName.empty() ? GetCurrentDir() : ExtractFileDir(projectFileName);
  // A leading path delimiter or a colon in second place marks a name that is used as it stands;
  // anything else is appended to the project folder. The size tests come first so that an empty or
  // one-letter name is never indexed past its end.
  const bool absolute =
      !htmlDirectory.empty() && (IsPathDelimiterChar(htmlDirectory[0]) ||
                                 (htmlDirectory.size() > 1 && htmlDirectory[1] == ':'));
  const std::string named =
      absolute ? htmlDirectory : IncludeTrailingPathDelimiter(projectFolder) + htmlDirectory;
  std::string resolved;
  // An empty HtmlDirectory yields the project folder itself, which TFolderItself::Inside lets
  // through. For a project in "/p", "html" gives "/p/html", while "../out" is refused and leaves
  // `folder` untouched.
  if (!ResolvesInside(projectFolder, named, resolved, TFolderItself::Inside)) {
    error = _("ERROR: The export folder of the project's settings is not under the project's "
              "folder: ") +
            htmlDirectory;
    return false;
  }
  // The caller gets the name as composed above; `resolved` serves the test only.
  folder = named;
  return true;
}

void LoadProjectOptions() {
  if (QuorvelForm == nullptr) return;
  TQuorvelForm& w = *QuorvelForm;
  TTopicPanel& panel = TopicPanel();
  TTopicLayout& l = panel.Layout;
  // Without a name nothing is read: an empty file gives every default.
  const std::string name =
      w.ProjectFileName.empty() ? std::string() : ProjectOptionsFileName(w.ProjectFileName);
  // Stays empty for a project without a name. The two readers below then hand back their defaults,
  // so named and unnamed projects take the same path through the rest of the method.
  std::optional<TIniFile> file;
  if (!name.empty()) file.emplace(name);
  auto readString = [&file](const char* section, const std::string& key, const std::string& def) {
    return file ? file->ReadString(section, key, def) : def;
  };
  auto readInteger = [&file](const char* key, int def) {
    return file ? file->ReadInteger(kOptions, key, def) : def;
  };

  if (file) LoadBookmarks(*file, w.TopicsTreeView);
  if (const std::string selected = readString(kOptions, "Selected", ""); !selected.empty()) {
    // A stored path that no longer leads to a topic, say after a rename, leaves the selection as
    // it is.
    if (TTreeNode* node = FindTopicByPath(w.TopicsTreeView, selected); node != nullptr)
      w.TopicsTreeView.SetSelected(node);
  }
  w.HtmlDirectory = readString(kOptions, "HtmlDirectory", ExtractFilePath(w.ProjectFileName));
  // The hook is optional and runs after HtmlDirectory is set, so that it finds the new folder.
  if (MainFormHooks().RefreshGenerateHints) MainFormHooks().RefreshGenerateHints();

  // Everything is read before the layout is touched. The first three values fall back to the
  // current layout; the heights fall back to -1, which differs from the 0 stored for a hidden
  // panel.
  const int pageHeight = readInteger("PageHeight", l.PageHeight);
  const int treeWidth = readInteger("TreeWidth", l.TreeWidth);
  const int overviewHeight = readInteger("OverviewHeight", l.OverviewHeight);
  const int delphiHeight = readInteger("DelphiHeight", -1);
  const int cppHeight = readInteger("CppHeight", -1);
  const int csVisible = readInteger("CsVisible", 0);
  const int delphiExHeight = readInteger("DelphiExHeight", -1);
  const int cppExHeight = readInteger("CppExHeight", -1);
  // DelphiHeight stands for the whole layout: a save writes 0 or the panel's height, so -1 means
  // the key is absent. Returning here also skips the checks, the panel arrangement and OnChange.
  if (delphiHeight < 0) return;  // no layout stored yet

  SetViewChecked(kDelphiSyntaxExamples, delphiHeight != 0);
  SetViewChecked(kBcbSyntaxExamples, cppHeight != 0);
  SetViewChecked(kCsSyntaxExamples, csVisible != 0);
  // The height left for the pages under the title and the top panel. With a right-hand panel of
  // 600, a title of 22 and a top panel of 200, room is 378: a stored page height of 300 is
  // applied, one of 400 leaves all the heights as they are. The tree width is applied in both
  // cases.
  const int room = l.RhPanelHeight - l.TopicTitleHeight - l.TopPanelHeight;
  if (room > pageHeight) l.PageHeight = pageHeight;
  l.TreeWidth = treeWidth;
  // Runs after the checks are set, because they decide which language panels show, and before the
  // stored heights are assigned, so that it cannot replace them.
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

// ---------------------------------------------------------------------------
// The main window's stored settings

namespace qv {

namespace {

constexpr char kMainFormKey[] = "Software\\Kestrane\\QuorvelPro";

// Chooses the binding in AddStoredProperty, but only for properties not already matched there by
// name. Color has no general branch: a second Color row would be bound as text unless its name
// were handled as well.
enum class TStoredKind { Bool, Integer, Text, Strings, Color };

// The stored properties, in the order they are written, with the design value
// of those that only the Qt window holds.
struct TStoredProperty {
  // Also the name of the stored value, so renaming a row loses what users have saved under the old
  // name. For Bool rows the part before "_" is looked up as a command row.
  const char* name;
  TStoredKind kind;
  // Always text, because MainFormSettings().Values holds text: "200" for a number, exactly "True"
  // or "False" for a check. It is ignored for rows bound to other state.
  const char* design;
};
using K = TStoredKind;
constexpr TStoredProperty kStoredProperties[] = {
    {"TopPanel_Height", K::Integer, ""},
    {"PageControl_Height", K::Integer, ""},
    {"PageControl_ActivePage", K::Text, "DescriptionTab"},
    {"ViewHelpBcb_Checked", K::Bool, "False"},
    {"ViewHelpDelphi_Checked", K::Bool, "False"},
    {"ViewHelpNormal_Checked", K::Bool, "True"},
    {"OpenDialog_InitialDir", K::Text, ""},
    {"OpenPictureDialog_InitialDir", K::Text, ""},
    {"SaveDialog_InitialDir", K::Text, ""},
    {"ImportDialog_FilterIndex", K::Integer, "1"},
    {"ImportDialog_InitialDir", K::Text, ""},
    {"LhPagedPanel_Width", K::Integer, ""},
    {"LhPagedPanel_ActivePage", K::Text, ""},
    {"SeeAlsoSectPanel_Width", K::Integer, "200"},
    {"CoolBar_Bands", K::Strings, ""},
    {"InsertPictureDialog_InitialDir", K::Text, ""},
    {"OpenDialog_FilterIndex", K::Integer, ""},
    {"ViewErrorLog_Checked", K::Bool, "True"},
    {"TopPanel_Visible", K::Bool, "True"},
    {"DescriptionTab_TabVisible", K::Bool, "True"},
    {"MiscTab_TabVisible", K::Bool, "True"},
    {"ExampleTab_TabVisible", K::Bool, "True"},
    {"UnfinishedNodeColor_SelectionColor", K::Color, ""},
    {"BulletList_Items", K::Strings, ""},
    {"OverviewPanel_Height", K::Integer, ""},
    {"IgnorePropFuncs_Checked", K::Bool, ""},
    {"ImportIgnoreGetSet_Checked", K::Bool, ""},
    {"CreateDestroyInherited_Checked", K::Bool, ""},
    {"HelpIgnoreProtectedMethods_Checked", K::Bool, ""},
    {"HelpIgnorePropGetSet_Checked", K::Bool, ""},
    {"CreateHelpIfErrors_Checked", K::Bool, ""},
    {"HelpAddEventTypes_Checked", K::Bool, ""},
    {"BCBSyntaxExamples_Checked", K::Bool, "True"},
    {"DelphiSyntaxExamples1_Checked", K::Bool, "True"},
    {"DontRunCompiler_Checked", K::Bool, "False"},
    {"FindHelpCompilerDialog_FileName", K::Text, "hcrtf.exe"},
    {"FindHtmlHelpCompilerDialog_FileName", K::Text, "hhc.exe"},
    {"TemplatePage_Width", K::Integer, "400"},
    {"ShowCpp_Down", K::Bool, "True"},
    {"ShowCppExample_Down", K::Bool, "True"},
    {"ShowDelphi_Down", K::Bool, "True"},
    {"ShowDescription_Down", K::Bool, "True"},
    {"ShowDelphiExample_Down", K::Bool, "True"},
    {"ShowEvents_Down", K::Bool, "True"},
    {"ShowKeywords_Down", K::Bool, "True"},
    {"ShowMethods_Down", K::Bool, "True"},
    {"ShowOverview_Down", K::Bool, "True"},
    {"ShowParent_Down", K::Bool, "True"},
    {"ShowProperties_Down", K::Bool, "True"},
    {"ShowSeeAlso_Down", K::Bool, "True"},
    {"ShowUnit_Down", K::Bool, "True"},
    {"TemplatePage_ActivePage", K::Text, ""},
    {"SelTemplate_Text", K::Text, ""},
    {"SelTemplate_Items", K::Strings, ""},
    {"SelOutputTemplate_Text", K::Text, ""},
    {"VisibleTokens_Down", K::Bool, "False"},
    {"ViewHelpCombined_Checked", K::Bool, "False"},
    {"ViewHtmlHelpBcb_Checked", K::Bool, "False"},
    {"ViewHtmlHelpCombined_Checked", K::Bool, "False"},
    {"ViewHtmlHelpDelphi_Checked", K::Bool, "False"},
    {"ViewHtmlHelpNormal_Checked", K::Bool, "True"},
    {"ViewHelpAfterCompile_Checked", K::Bool, "True"},
    {"CsSyntaxExamples_Checked", K::Bool, "True"},
    {"DescriptionTitle_Height", K::Integer, "22"},
    {"FindHtmlHelp2CompilerDialog_FileName", K::Text, "hxcomp.exe"},
    {"CheckforUpdatesAtStartup_Checked", K::Bool, "False"},
    {"ViewHelpCs_Checked", K::Bool, "False"},
    {"ViewHtmlHelpCs_Checked", K::Bool, "False"},
    {"ViewManualHelpBcb_Checked", K::Bool, "False"},
    {"ViewManualHelpCombined_Checked", K::Bool, "False"},
    {"ViewManualHelpCs_Checked", K::Bool, "False"},
    {"ViewManualHelpDelphi_Checked", K::Bool, "False"},
    {"ViewManualHelpNormal_Checked", K::Bool, "True"},
    {"StayOnTop_Checked", K::Bool, "False"},
};
// Adding or removing a row must change this count too, which catches a row lost by accident.
static_assert(std::size(kStoredProperties) == 74);

// The names of the tree pages as stored.
constexpr const char* kTreePages[] = {"Hierarchy", "ComponentPage", "ContentsPage"};

// "ViewErrorLog_Checked" gives "ViewErrorLog". A name without "_" comes back whole, since substr
// then runs to the end.
std::string Component(const std::string& name) { return name.substr(0, name.find('_')); }

std::vector<std::string> RecentItems(const TRecentList& list) { return list.Items(); }
// Adds from last to first, because each Add puts its item on top. For A, B, C the calls are C, B,
// A, which leaves A at the top as it was saved.
void SetRecentItems(TRecentList& list, const std::vector<std::string>& items) {
  list.Clear();
  for (auto it = items.rbegin(); it != items.rend(); ++it) list.Add(*it);
}

// Binds one property to the headless state that holds it: the window's
// twins, layout and dialogs, a command row, or else MainFormSettings().Values.
void AddStoredProperty(TFormStorage& storage, const TStoredProperty& p) {
  // The bindings below may keep this reference, since the settings are one static object that is
  // not replaced.
  TMainFormSettings& settings = MainFormSettings();
  const std::string name = p.name;
  // Everything is looked up when the store runs: the panel and the window
  // are made again for each run of a test.
  using IntRef = int& (*)();
  using TextRef = std::string& (*)();
  using BoolRef = bool& (*)();
  // Each entry is a lambda without captures, so it converts to a plain function pointer. It
  // returns a reference, which lets one function serve as both getter and setter.
  static const std::map<std::string, IntRef> integers = {
      {"TopPanel_Height", []() -> int& { return TopicPanel().Layout.TopPanelHeight; }},
      {"PageControl_Height", []() -> int& { return TopicPanel().Layout.PageHeight; }},
      {"LhPagedPanel_Width", []() -> int& { return TopicPanel().Layout.TreeWidth; }},
      {"OverviewPanel_Height", []() -> int& { return TopicPanel().Layout.OverviewHeight; }},
      {"OpenDialog_FilterIndex", []() -> int& { return OpenDialog().FilterIndex; }},
      {"ImportDialog_FilterIndex", []() -> int& { return ImportDialog().FilterIndex; }},
  };
  static const std::map<std::string, TextRef> texts = {
      {"OpenDialog_InitialDir", []() -> std::string& { return OpenDialog().InitialDir; }},
      {"SaveDialog_InitialDir", []() -> std::string& { return SaveDialog().InitialDir; }},
      {"ImportDialog_InitialDir", []() -> std::string& { return ImportDialog().InitialDir; }},
  };
  // These dereference QuorvelForm unchecked. RestoreMainFormStorage and SaveMainFormStorage return
  // early without a window, and any other way of running the store must make sure of one too.
  static const std::map<std::string, BoolRef> twins = {
      {"IgnorePropFuncs_Checked", []() -> bool& { return QuorvelForm->IgnorePropFuncs.Checked; }},
      {"ImportIgnoreGetSet_Checked",
       []() -> bool& { return QuorvelForm->ImportIgnoreGetSet.Checked; }},
      {"CreateDestroyInherited_Checked",
       []() -> bool& { return QuorvelForm->CreateDestroyInherited.Checked; }},
      {"HelpIgnoreProtectedMethods_Checked",
       []() -> bool& { return QuorvelForm->HelpIgnoreProtectedMethods.Checked; }},
      {"HelpIgnorePropGetSet_Checked",
       []() -> bool& { return QuorvelForm->HelpIgnorePropGetSet.Checked; }},
      {"CreateHelpIfErrors_Checked",
       []() -> bool& { return QuorvelForm->CreateHelpIfErrors.Checked; }},
      {"HelpAddEventTypes_Checked",
       []() -> bool& { return QuorvelForm->HelpAddEventTypes.Checked; }},
  };
  // Names are tried before kinds, and the order matters: PageControl_Height is an Integer row, but
  // has to reach the layout here and not end up in Values further down.
  if (auto it = integers.find(name); it != integers.end()) {
    // The function pointer is copied and captured by value, so the binding does not depend on the
    // iterator.
    IntRef ref = it->second;
    storage.AddInteger(
        name, [ref] { return ref(); }, [ref](int v) { ref() = v; });
  } else if (auto t = texts.find(name); t != texts.end()) {
    TextRef ref = t->second;
    storage.AddText(
        name, [ref] { return ref(); }, [ref](const std::string& v) { ref() = v; });
  } else if (auto c = twins.find(name); c != twins.end()) {
    BoolRef ref = c->second;
    storage.AddBool(
        name, [ref] { return ref(); }, [ref](bool v) { ref() = v; });
  } else if (name == "UnfinishedNodeColor_SelectionColor") {
    storage.AddColor(
        name, [] { return QuorvelForm->UnfinishedNodeColor.SelectionColor; },
        [](TColor v) { QuorvelForm->UnfinishedNodeColor.SelectionColor = v; });
  } else if (name == "BulletList_Items") {
    storage.AddStrings(
        name, [&settings] { return settings.BulletList; },
        [&settings](const std::vector<std::string>& v) { settings.BulletList = v; });
  } else if (name == "LhPagedPanel_ActivePage") {
    // The page is stored by name, not by number. The remainder brings a page number above 2 back
    // into the table, and a stored name that matches no page leaves the current one active.
    storage.AddText(
        name, [] { return std::string(kTreePages[TopicPanel().Layout.ActiveTreePage % 3]); },
        [](const std::string& v) {
          for (int i = 0; i < 3; ++i)
            if (v == kTreePages[i]) TopicPanel().Layout.ActiveTreePage = i;
        });
  } else if (p.kind == K::Bool) {
    // A command row holds its own check once it exists.
    const std::string row = Component(name);
    // try_emplace sets the design value only where none is present, so a value already put into
    // Values is kept.
    settings.Values.try_emplace(name, p.design);
    storage.AddBool(
        name,
        [row, name] {
          // Once the command row exists its check wins over the text in Values, which may be
          // older.
          if (const TAction* a = QuorvelForm->Actions.Find(row)) return a->Checked;
          return MainFormSettings().Values[name] == "True";
        },
        [row, name](bool v) {
          // Values is written whether or not the row exists, so a check restored before its
          // command is made is still held there.
          if (QuorvelForm->Actions.Find(row) != nullptr) QuorvelForm->Actions.SetChecked(row, v);
          MainFormSettings().Values[name] = v ? "True" : "False";
        });
  } else if (p.kind == K::Strings) {
    // Lists needs no starting entry: operator[] creates an empty list the first time a name is
    // read.
    storage.AddStrings(
        name, [name] { return MainFormSettings().Lists[name]; },
        [name](const std::vector<std::string>& v) { MainFormSettings().Lists[name] = v; });
  } else if (p.kind == K::Integer) {
    settings.Values.try_emplace(name, p.design);
    // Values holds numbers as text, so the design "400" of TemplatePage_Width reads as 400. Text
    // that is not a number reads as 0.
    storage.AddInteger(
        name, [name] { return StrToIntDef(MainFormSettings().Values[name], 0); },
        [name](int v) { MainFormSettings().Values[name] = std::to_string(v); });
  } else {
    settings.Values.try_emplace(name, p.design);
    storage.AddText(
        name, [name] { return MainFormSettings().Values[name]; },
        [name](const std::string& v) { MainFormSettings().Values[name] = v; });
  }
}

}  // namespace

std::string BulletCaption(const std::string& line) {
  const size_t tilde = line.find('~');
  return tilde == std::string::npos ? std::string() : line.substr(0, tilde);
}

// One object for the whole run. The store's bindings hold references to it, so it must keep its
// address.
TMainFormSettings& MainFormSettings() {
  static TMainFormSettings settings;
  return settings;
}

TFormStorage& FormStorage1() {
  // The lambda runs once, on the first call. Nothing inside it may call FormStorage1() again,
  // since that would re-enter the initialization of this static. The two hooks do call it, but
  // they are only assigned here and run later.
  static std::unique_ptr<TFormStorage> storage = [] {
    auto made = std::make_unique<TFormStorage>(kMainFormKey);
    for (const TStoredProperty& p : kStoredProperties) AddStoredProperty(*made, p);
    TMainFormSettings& settings = MainFormSettings();
    made->AddText("Placement_Geometry", settings.Geometry);
    made->AddText("Placement_State", settings.State);
    made->AddStrings(
        "MRUManager", [] { return RecentItems(QuorvelForm->MRUManager); },
        [](const std::vector<std::string>& v) { SetRecentItems(QuorvelForm->MRUManager, v); });
    made->AddStrings(
        "ImportMRUMgr", [] { return RecentItems(QuorvelForm->ImportMRUMgr); },
        [](const std::vector<std::string>& v) { SetRecentItems(QuorvelForm->ImportMRUMgr, v); });
    made->BindPlacement([&settings] { return settings.Placement; },
                        [&settings](const TFormPlacement& p) { settings.Placement = p; });
    made->OnRestorePlacement = FormStorage1RestorePlacement;
    made->OnSavePlacement = FormStorage1SavePlacement;
    return made;
  }();
  return *storage;
}

// Does nothing without a window, because many bindings dereference QuorvelForm. FormStorage1() is
// called inside the try, so an exception from building the store is shown like one from reading
// it.
void RestoreMainFormStorage() {
  if (QuorvelForm == nullptr) return;
  try {
    FormStorage1().RestoreFormPlacement();
  } catch (const std::exception& e) {
    Dlg().MessageDlg(e.what(), mtError, mbOK, 0);
  }
}

void SaveMainFormStorage() {
  if (QuorvelForm == nullptr) return;
  try {
    // Saving reads the same bindings that restoring writes, so both directions cover the same set
    // of values.
    FormStorage1().SaveFormPlacement();
  } catch (const std::exception& e) {
    Dlg().MessageDlg(e.what(), mtError, mbOK, 0);
  }
}

void FormStorage1RestorePlacement() {
  TMainFormSettings& s = MainFormSettings();
  TFormStorage& storage = FormStorage1();
  // A missing value keeps the current bullet, whereas the two template choices below fall back to
  // the first item.
  s.SelectedBullet = storage.ReadInteger("SelectedBullet", s.SelectedBullet);
  s.SelectedTemplate = storage.ReadInteger("SelectedTemplate", 0);
  s.SelOutputTemplate = storage.ReadInteger("SelOutputTemplate", 0);
  // Comes after SelectedBullet is read, since the menu is built with that bullet checked.
  // BulletList is a stored property and has been restored by now. Without the Qt window the
  // function may be empty.
  if (s.BuildBulletMenu) s.BuildBulletMenu(s.BulletList, s.SelectedBullet);
  ArrangeLanguagePanels();
}

void FormStorage1SavePlacement() {
  const TMainFormSettings& s = MainFormSettings();
  TFormStorage& storage = FormStorage1();
  // The three names must match those read in FormStorage1RestorePlacement.
  storage.WriteInteger("SelectedBullet", s.SelectedBullet);
  storage.WriteInteger("SelectedTemplate", s.SelectedTemplate);
  storage.WriteInteger("SelOutputTemplate", s.SelOutputTemplate);
}

}  // namespace qv
