#include "desk/templatestab.h"

#include <filesystem>
#include <system_error>

#include "desk/mainform.h"
#include "model/misc.h"
#include "model/project.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace {

constexpr char kRtfStart[] = "{\\rtf1\r\n}";

std::string InitialContent(const std::string& extension) {
  return AnsiSameText(extension, "rtf") ? kRtfStart : "";
}

// Line ends as the files keep them: CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

std::string PageName(const std::string& file) {
  std::string name = ChangeFileExt(ExtractFileName(file), "");
  if (!name.empty())
    name[0] = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(name[0])));
  return name;
}

bool IsSymbolicLink(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_symlink(ToNativePath(path), ec);
}

// A name that stays one entry of its folder.
bool IsPlainName(std::string_view name) {
  if (name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// Copies every file under `from` to the same place under `to`, creating
// folders, never replacing a file and following no symbolic link.
void CopySetFiles(const std::string& from, const std::string& to) {
  for (const FoundFile& entry : FindFiles(from, "*")) {
    const std::string source = from + "/" + entry.Name;
    const std::string target = to + "/" + entry.Name;
    if (IsSymbolicLink(source)) continue;
    if (entry.IsFolder) {
      if (ForceDirectories(target)) CopySetFiles(source, target);
    } else if (!FileExists(target) && !CopyFile(source, target, true)) {
      LogMessage(_("Template file could not be copied: "), source);
    }
  }
}

std::string ReadPageFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes) && FileExists(path))
    LogMessage(_("Template file could not be read: "), path);
  return bytes;
}

void SetLoading(bool loading) {
  if (QuorvelForm != nullptr) QuorvelForm->Loading = loading;
}

}  // namespace

const char* TemplateExtension(int kind) {
  return kind == kHtmlExportKind || kind == kHtmlHelpKind ? "htm" : "rtf";
}

TTemplatesTab::TTemplatesTab() {
  SelTemplate.Items.SetSorted(true);
  for (const char* kind : {"WinHelp", "HTML Export", "HTMLHelp", "Manual"})
    SelOutputTemplate.Items.Add(kind);
  SelOutputTemplate.ItemIndex = 0;
  SelOutputTemplate.Text = "WinHelp";
}

bool TTemplatesTab::Modified() const {
  for (const auto& page : Pages)
    if (page->Modified) return true;
  return false;
}

std::string TTemplatesTab::LoadedFolder() const {
  return LoadedMainFile.empty() ? std::string() : ExtractFileDir(LoadedMainFile);
}

void TTemplatesTab::UpdateSaveAction() {
  if (QuorvelForm == nullptr) return;
  if (QuorvelForm->Actions.Find(kSaveTemplateAction) != nullptr)
    QuorvelForm->Actions.SetEnabled(kSaveTemplateAction, Modified());
  UpdateSaveActions();
}

// ---------------------------------------------------------------------------
// Listing and loading

void TTemplatesTab::FillSets(int kind, const std::string& wanted) {
  TStringList sets;
  const bool rtf = std::string(TemplateExtension(kind)) == "rtf";
  const TemplateSelection sel =
      FillTemplateCombos(rtf ? &sets : nullptr, rtf ? nullptr : &sets, wanted, wanted);
  SelTemplate.Items.Assign(sets);
  SelTemplate.ItemIndex = rtf ? sel.RtfIndex : sel.HtmlIndex;
  SelTemplate.Text = SelTemplate.ItemIndex >= 0 ? sets.Strings(SelTemplate.ItemIndex) : "";
  ViewRtfVisible = rtf;
}

bool TTemplatesTab::MaySwitchSets() {
  if (!Modified()) return true;
  const int answer = Dlg().MessageDlg(_("Template files not saved.\nDo you want to save?"),
                                      mtConfirmation, mbYesNoCancel, 0);
  if (answer == mrCancel) return false;
  if (answer == mrYes) return SaveTemplateButtonClick();
  return true;
}

void TTemplatesTab::RestoreLoadedCombos() {
  if (loadedKind_ < 0) return;
  SelOutputTemplate.ItemIndex = loadedKind_;
  SelOutputTemplate.Text = SelOutputTemplate.Items.Strings(loadedKind_);
  FillSets(loadedKind_, loadedSet_);
}

void TTemplatesTab::SelOutputTemplateChange() { LoadSet(true); }

void TTemplatesTab::LoadSet(bool ask) {
  const int kind = SelOutputTemplate.ItemIndex;
  if (kind < 0 || kind > kManualKind) return;
  SelOutputTemplate.Text = SelOutputTemplate.Items.Strings(kind);
  FillSets(kind, SelTemplate.Text);
  const std::string extension = TemplateExtension(kind);
  const std::string folder =
      SelTemplate.Text.empty() ? std::string() : GetTemplatesFolder() + SelTemplate.Text;
  const std::string main = folder.empty() ? std::string() : folder + "/Main." + extension;
  if (main != LoadedMainFile) {
    if (ask && !MaySwitchSets()) {
      RestoreLoadedCombos();
      OnChange();
      return;
    }
    LoadedMainFile = main;
    loadedKind_ = kind;
    loadedSet_ = SelTemplate.Text;
    LoadTemplateSet(folder, extension);
    return;
  }
  OnChange();
}

void TTemplatesTab::LoadTemplateSet(const std::string& folder, const std::string& extension) {
  SetLoading(true);
  TStringList files;
  files.SetSorted(true);
  if (!folder.empty())
    for (const FoundFile& f : FindFiles(folder, "*." + extension))
      if (!f.IsFolder) files.Add(f.Name);
  TemplatePageVisible = false;
  const std::string activeName = ActivePage >= 0 && ActivePage < static_cast<int>(Pages.size())
                                     ? Pages[ActivePage]->Name
                                     : std::string();
  int active = -1, mainPage = -1;
  for (size_t i = 0; i < Pages.size();) {
    TTemplatePage& page = *Pages[i];
    const int listed = files.IndexOf(ExtractFileName(page.Path));  // letter case ignored
    if (listed < 0) {
      Pages.erase(Pages.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    page.Path = folder + "/" + files.Strings(listed);
    page.Name = PageName(page.Path);
    page.LoadedBytes = ReadPageFile(page.Path);
    page.Text = page.LoadedBytes;
    page.Modified = false;
    if (AnsiSameText(page.Name, "Main")) mainPage = static_cast<int>(i);
    if (page.Name == activeName) active = static_cast<int>(i);
    files.Delete(listed);
    ++i;
  }
  for (int i = 0; i < files.Count(); ++i) {
    const int index = AddTemplatePage(folder + "/" + files.Strings(i));
    if (AnsiSameText(Pages[index]->Name, "Main")) mainPage = index;
  }
  ActivePage = active >= 0 ? active : mainPage;
  TemplatePageVisible = true;
  SetLoading(false);
  UpdateSaveAction();
  OnChange();
}

int TTemplatesTab::AddTemplatePage(const std::string& file) {
  auto page = std::make_unique<TTemplatePage>();
  page->Path = file;
  page->Name = PageName(file);
  page->LoadedBytes = ReadPageFile(file);
  page->Text = page->LoadedBytes;
  Pages.push_back(std::move(page));
  return static_cast<int>(Pages.size()) - 1;
}

void TTemplatesTab::TemplateRtfChange(int page, const std::string& text) {
  if ((QuorvelForm != nullptr && QuorvelForm->Loading) || page < 0 ||
      page >= static_cast<int>(Pages.size()))
    return;
  TTemplatePage& p = *Pages[page];
  p.Text = WithCrLf(text);
  const bool marked = !p.Modified;
  p.Modified = true;
  UpdateSaveAction();
  if (marked) OnChange();  // the caption gets its "*"
}

bool TTemplatesTab::SaveTemplateButtonClick() {
  bool saved = true;
  for (const auto& page : Pages) {
    if (!page->Modified) continue;
    // Only a page whose text changed is written (line ends aside: the
    // editor shows LF and CR LF alike).
    if (page->Text != WithCrLf(page->LoadedBytes)) {
      ForceDirectories(ExtractFileDir(page->Path));
      if (!WriteFileBytes(page->Path, page->Text)) {
        Dlg().MessageDlg(_("Template file could not be written:\n") + page->Path, mtError, mbOK, 0);
        saved = false;
        continue;
      }
      page->LoadedBytes = page->Text;
    }
    page->Modified = false;
  }
  UpdateSaveAction();
  OnChange();
  return saved;
}

// ---------------------------------------------------------------------------
// New sets

void TTemplatesTab::NewTemplateClick() {
  rememberedIndex_ = SelTemplate.ItemIndex;
  SelTemplateEditable = true;
  SelTemplate.Text = "NewTemplate";
  OnChange();
}

void TTemplatesTab::CopyTemplateButtonClick() {
  const std::string source = SelTemplate.Text;
  NewTemplateClick();
  copySource_ = source;
}

void TTemplatesTab::EndNaming(bool reselect) {
  SelTemplateEditable = false;
  if (reselect) {
    SelTemplate.ItemIndex = rememberedIndex_;
    SelTemplate.Text = rememberedIndex_ >= 0 && rememberedIndex_ < SelTemplate.Items.Count()
                           ? SelTemplate.Items.Strings(rememberedIndex_)
                           : std::string();
  }
  copySource_.clear();
  OnChange();
}

bool TTemplatesTab::SelTemplateKeyDown(int key) {
  if (!SelTemplateEditable || (key != kEscapeKey && key != kEnterKey)) return false;
  if (key == kEscapeKey) {
    EndNaming(true);
    return true;
  }
  const std::string name = Trim(SelTemplate.Text);
  const std::string root = GetTemplatesFolder();
  // A listed set, or any folder of that name in any letter case, is not made again.
  if (name.empty() || SelTemplate.Items.IndexOf(name) >= 0 || DirectoryExists(root + name)) {
    EndNaming(true);
    return true;
  }
  if (!MaySwitchSets()) {
    EndNaming(true);
    return true;
  }
  SelTemplate.ItemIndex = SelTemplate.Items.Add(name);
  SelTemplate.Text = name;
  const std::string folder = root + name;
  if (!IsPlainName(name) || !ForceDirectories(folder) || !DirectoryExists(folder)) {
    Dlg().MessageDlg("Template can't be created!:\r\n" + folder, mtWarning, mbOK, 0);
    EndNaming(false);
    return true;
  }
  if (!copySource_.empty() && IsPlainName(copySource_)) CopySetFiles(root + copySource_, folder);
  const std::string extension = TemplateExtension(SelOutputTemplate.ItemIndex);
  const std::string main = folder + "/Main." + extension;
  if (!FileExists(main) && !WriteFileBytes(main, InitialContent(extension)))
    LogMessage(_("Template file could not be written: "), main);
  EndNaming(false);
  LoadSet(false);
  return true;
}

// ---------------------------------------------------------------------------
// Files of the set

void TTemplatesTab::CreateTemplateFile(const std::string& sourcePage) {
  const std::string folder = LoadedFolder();
  if (folder.empty() || !TemplatesHooks().AskNewTemplateFileName) return;
  const std::string extension = std::string(".") + TemplateExtension(SelOutputTemplate.ItemIndex);
  std::string name, file;
  for (;;) {
    if (!TemplatesHooks().AskNewTemplateFileName(name)) return;
    const std::string trimmed = Trim(name);
    file = folder + "/" + trimmed + extension;
    if (!IsPlainName(trimmed)) {
      Dlg().MessageDlg(_("Template file can't be created:\n") + file, mtWarning, mbOK, 0);
      continue;
    }
    // The platform resolves letter case: "INDEX" exists beside "index.htm".
    if (!FileExists(file)) break;
    Dlg().MessageDlg(_("Template file exists\nEnter a new one"), mtWarning, mbOK, 0);
  }
  const TTemplatePage* source = nullptr;
  for (const auto& page : Pages)
    if (!sourcePage.empty() && (page->Name == sourcePage || page->Caption() == sourcePage))
      source = page.get();
  if (source != nullptr)
    CopyFile(source->Path, file, true);
  else if (!WriteFileBytes(file, InitialContent(extension.substr(1))))
    LogMessage(_("Template file could not be written: "), file);
  const int index = AddTemplatePage(file);
  if (source != nullptr) {
    // The source's text as its editor holds it; marked when the new file
    // (or its absence) differs, so a save writes it.
    TTemplatePage& page = *Pages[index];
    page.Text = source->Text;
    page.Modified = page.Text != page.LoadedBytes;
  }
  ActivePage = index;
  UpdateSaveAction();
  OnChange();
}

void TTemplatesTab::CopyTemplateFile1Click() {
  if (ActivePage < 0 || ActivePage >= static_cast<int>(Pages.size())) return;
  CreateTemplateFile(Pages[ActivePage]->Name);
}

void TTemplatesTab::DeleteTemplateFileClick() {
  if (ActivePage < 0 || ActivePage >= static_cast<int>(Pages.size())) return;
  TTemplatePage& page = *Pages[ActivePage];
  const std::string shown = page.Name + ExtractFileExt(page.Path);
  if (Dlg().MessageDlg(_("Do you really want to delete template file:\n") + shown, mtConfirmation,
                       mbYesNo, 0) != mrYes)
    return;
  if (FileExists(page.Path) && !DeleteFile(page.Path)) {
    Dlg().MessageDlg(_("Template file could not be deleted:\n") + page.Path, mtError, mbOK, 0);
    return;
  }
  Pages.erase(Pages.begin() + ActivePage);
  if (ActivePage >= static_cast<int>(Pages.size())) ActivePage = static_cast<int>(Pages.size()) - 1;
  UpdateSaveAction();
  OnChange();
}

namespace {

// The sets of a kind, in name order.
void SetsOfKind(int kind, TStringList& sets) {
  const bool rtf = std::string(TemplateExtension(kind)) == "rtf";
  FillTemplateCombos(rtf ? &sets : nullptr, rtf ? nullptr : &sets, "", "");
}

}  // namespace

void TTemplatesTab::EditPageChange() {
  if (SelOutputTemplate.ItemIndex < 0) SelOutputTemplate.ItemIndex = 0;
  // The set the project uses for each kind (without a project: the set
  // shown for the shown kind).
  std::string names[kManualKind + 1];
  if (QuorvelForm != nullptr && QuorvelForm->Project != nullptr) {
    const TProjectSettings& s = QuorvelForm->Project->Settings;
    names[kWinHelpKind] = s.WinHelpTemplate;
    names[kHtmlExportKind] = s.HtmlTemplate;
    names[kHtmlHelpKind] = s.HtmlHelpTemplate;
    names[kManualKind] = s.ManualTemplate;
  } else {
    names[SelOutputTemplate.ItemIndex] = SelTemplate.Text;
  }
  // The shown kind with the project's set when that set exists; else the
  // first kind whose project set exists; else the first kind with any set.
  auto exists = [&names](int kind) {
    TStringList sets;
    SetsOfKind(kind, sets);
    return !names[kind].empty() && sets.IndexOf(names[kind]) >= 0;
  };
  int kind = SelOutputTemplate.ItemIndex;
  std::string set = names[kind];
  if (!exists(kind)) {
    bool found = false;
    for (int k = kWinHelpKind; k <= kManualKind && !found; ++k) {
      if (!exists(k)) continue;
      kind = k;
      set = names[k];
      found = true;
    }
    for (int k = kWinHelpKind; k <= kManualKind && !found; ++k) {
      TStringList sets;
      SetsOfKind(k, sets);
      if (sets.Count() == 0) continue;
      kind = k;
      set = sets.Strings(0);
      found = true;
    }
  }
  SelOutputTemplate.ItemIndex = kind;
  SelTemplate.Text = set;
  SelOutputTemplateChange();
  if (TemplatesHooks().FocusTemplateEditor) TemplatesHooks().FocusTemplateEditor();
}

// ---------------------------------------------------------------------------

TTemplatesTab& TemplatesTab() {
  static TTemplatesTab tab;
  return tab;
}

bool TemplatesModified() { return TemplatesTab().Modified(); }

TTemplatesHooks& TemplatesHooks() {
  static TTemplatesHooks hooks;
  return hooks;
}

void TemplateEditor1Click() {
  if (QuorvelForm == nullptr) return;
  TActionList& a = QuorvelForm->Actions;
  const bool templates = !a.Checked(kViewTemplatesAction);
  a.SetChecked(kViewTemplatesAction, templates);
  if (TemplatesHooks().ShowTemplatesPage) TemplatesHooks().ShowTemplatesPage(templates);
  if (templates) TemplatesTab().EditPageChange();
  UpdateSaveActions();
}

void AddTemplatesActions() {
  if (QuorvelForm == nullptr) return;
  TActionList& a = QuorvelForm->Actions;
  if (TAction* view = a.Find(kViewTemplatesAction)) {
    view->Hint = _("View/Edit Templates");
    view->ShortCut = "Ctrl+Alt+T";
  }
  a.Add(ActionRow(
            kSaveTemplateAction, _("Save Templates"), "File",
            [] { TemplatesTab().SaveTemplateButtonClick(); }, _("Save modified Templates"),
            "Ctrl+Alt+S"))
      .Enabled = false;
  MainFormHooks().SaveTemplates = [] { return TemplatesTab().SaveTemplateButtonClick(); };
}

}  // namespace qv
