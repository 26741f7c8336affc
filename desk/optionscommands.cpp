/*
 * Runs the Help File Options dialog. The window's and project's settings are copied into the
 * headless TOptionsForm, the handlers for its pages edit that form alone, and an OK copies them
 * back. OptionsButtonClick drives the whole round, and the dialog itself comes from an installed
 * runner. List pages keep a working list beside the text it came from, and each stored edit
 * rebuilds that text, which is what the copy back reads. User options and the proxy password take
 * their own paths, through the form's storage and the secret store.
 */
#include "desk/optionscommands.h"

#include <algorithm>
#include <cstdint>

#include "desk/mainform.h"
#include "model/misc.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "model/tpcformat.h"
#include "model/windowdefinition.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "platform/secretstore.h"
#include "platform/textutil.h"
#include "services/quorvelform.h"

namespace qv {

// Has no line break at its end, so DefaultFooterClick has to make sure that whatever precedes it
// ends with one.
const char kDefaultFooterLine[] =
    "<#URL Link=\"mailto:feedback@example.com?subject=Feedback on #UnitName.#Class.#PME\" "
    "TITLE=\"Feedback on help\">";

namespace {

constexpr char kLanguagesKey[] = "\\SOFTWARE\\Classes\\MIME\\Database\\Rfc1766";
// Read only when the registry key cannot be opened. Each line has the shape of a registry value,
// the hexadecimal id before the equals sign and the text after it.
constexpr char kLanguagesTable[] = "Rfc1766.txt";

// A function-local static is built on first use, so installing a runner works even during the
// start-up of other static objects.
TOptionsDialogRunner& Runner() {
  static TOptionsDialogRunner runner;
  return runner;
}

THelpWindowAutoSizeFactory& SizerFactory() {
  static THelpWindowAutoSizeFactory factory;
  return factory;
}

// Dereferences without a check, so OptionsForm must exist before a page handler runs. The entry
// points that can be reached earlier test the pointer themselves.
TOptionsForm& Form() { return *OptionsForm; }

void ShowError(const std::string& text) { Dlg().MessageDlg(text, mtError, mbOK, 0); }

// The lines of a text, each followed by CR LF (the dialog's form) or by LF
// (the project's form of its multi-line settings).
std::string LinesEndedBy(const std::string& text, const char* eol) {
  // The last line gets an ending too, so "a\nb" with CR LF becomes "a\r\nb\r\n", while an empty
  // text stays empty.
  TStringList lines;
  lines.SetText(text);
  std::string out;
  for (const auto& line : lines) (out += line) += eol;
  return out;
}

// Selects the entry that carries `value` (none when no entry does).
void SelectByValue(TComboBox& box, int value) {
  // For an unknown value the index becomes -1 and Text is left alone. CopyOut tests that index, so
  // a character set or language the list does not offer survives an OK unchanged.
  box.ItemIndex = box.IndexOfValue(value);
  if (box.ItemIndex >= 0) box.Text = box.Items.Strings(box.ItemIndex);
}

void SelectIndex(TComboBox& box, int index) {
  // An index outside the list means no selection and an empty Text: with three items, 3 gives -1
  // just as -1 does. Callers rely on this when they pass the last index of a list that may be
  // empty.
  box.ItemIndex = index >= 0 && index < box.Items.Count() ? index : -1;
  box.Text = box.ItemIndex >= 0 ? box.Items.Strings(box.ItemIndex) : std::string();
}

// "0409" -> 0x0409; false for a name that is not hexadecimal.
bool ParseLanguageId(std::string_view name, int& id) {
  // Eight hexadecimal digits fill the 32 bits exactly, so the length limit keeps the sum below
  // from overflowing. On false, id is left untouched.
  if (name.empty() || name.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : name) {
    const int d = AsciiHexValue(c);
    if (d < 0) return false;
    // "0409" goes through 0, 4, 0x40 and ends at 0x409, which is 1033.
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  id = static_cast<int>(v);
  return true;
}

void AddLanguage(TComboBox& languages, const std::string& name, std::string text) {
  int id;
  // Entries whose name is not a language id are skipped without a message.
  if (!ParseLanguageId(Trim(name), id)) return;
  // Drops the short code before the first semicolon, so "en-us;English" is listed as "English". A
  // text without a semicolon is listed whole.
  if (auto semi = text.find(';'); semi != std::string::npos) text.erase(0, semi + 1);
  languages.AddItem(text, id);
}

// ---------------------------------------------------------------------------
// Copy in and out

void CopyIn(TOptionsForm& o, const TQuorvelForm& w, const TProjectSettings& p) {
  // Each line here has its counterpart in CopyOut. A setting added to one and not the other would
  // be shown but not stored, or overwritten with whatever the form held before.
  o.IgnorePropFuncs.Checked = w.IgnorePropFuncs.Checked;
  o.ImportIgnoreGetSet.Checked = w.ImportIgnoreGetSet.Checked;
  o.HelpIgnorePropGetSet.Checked = w.HelpIgnorePropGetSet.Checked;
  o.HelpAddEventTypes.Checked = w.HelpAddEventTypes.Checked;
  o.CreateHelpIfErrors.Checked = w.CreateHelpIfErrors.Checked;
  o.HelpIgnoreProtectedMethods.Checked = w.HelpIgnoreProtectedMethods.Checked;
  o.HelpFileTitle.Text = p.HelpTitle;
  o.HelpFileCopyright.Text = p.HelpCopyright;
  o.HelpFileCitation.Text = p.Citation;
  o.HelpFileDefaultTopic.Text = p.DefaultTopic;
  o.CreateDestroyInherited.Checked = w.CreateDestroyInherited.Checked;
  o.UnfinishedNodeColor.SelectionColor = w.UnfinishedNodeColor.SelectionColor;
  o.HelpFileList.Items.Assign(w.HelpFiles);
  // Drops any selection left from an earlier opening; OptionsFormShow picks the first entry later.
  o.HelpFileList.SelectOnly(-1);
  // The names wait in fields of their own because the template combos are filled only in
  // OptionsFormShow, which looks the names up there. CopyOut then reads the combos' Text, not
  // these fields.
  o.WinHelpTemplateName = p.WinHelpTemplate;
  o.ManualTemplateName = p.ManualTemplate;
  o.HtmlHelpTemplateName = p.HtmlHelpTemplate;
  o.HtmlTemplateName = p.HtmlTemplate;
  SelectByValue(o.CharSet, p.Charset);
  SelectByValue(o.HelpLanguage, p.HelpLanguage);
  o.DontCompress.Checked = p.DontCompress;
  o.SingleVclVersion.Checked = p.NoVclVersion;
  // The dialog works with CR LF and the project with LF; CopyOut turns these three texts back.
  o.WinHelpWindows = LinesEndedBy(p.WindowSizes, "\r\n");
  o.HtmlHelpWindows = LinesEndedBy(p.HtmlWindowSizes, "\r\n");
  o.TemplateVars = LinesEndedBy(p.TemplateVars, "\r\n");
  o.Footer.Text = p.Footer;
  // The output folder is shown relative to the project's folder. Without a project file name there
  // is nothing to relate it to, and it is shown as stored.
  std::string folder = w.HtmlDirectory;
  if (!w.ProjectFileName.empty() && !folder.empty()) {
    folder = RelativeProjectPath(IncludeTrailingPathDelimiter(ExtractFileDir(w.ProjectFileName)),
                                 folder);
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  }
  o.WebOutputDir.Text = folder;
}

// The project's sort options, shown over the user's stored ones (so OK keeps
// the project's values unless the user changes them).
void CopyInSortOptions(TOptionsForm& o, const TProjectSettings& p) {
  // Must run after RestoreUserOptions, which would otherwise put the user's stored values back
  // over these.
  o.IgnoreNonSpacing.Checked = p.IgnoreNonSpacing;
  o.IgnoreSymbols.Checked = p.IgnoreSymbols;
  o.IndexSeparators.Text = p.IndexSeparators;
}

void CopyOut(const TOptionsForm& o, TQuorvelForm& w, TProjectSettings& p) {
  w.IgnorePropFuncs.Checked = o.IgnorePropFuncs.Checked;
  w.ImportIgnoreGetSet.Checked = o.ImportIgnoreGetSet.Checked;
  w.HelpIgnorePropGetSet.Checked = o.HelpIgnorePropGetSet.Checked;
  w.HelpAddEventTypes.Checked = o.HelpAddEventTypes.Checked;
  w.CreateHelpIfErrors.Checked = o.CreateHelpIfErrors.Checked;
  w.HelpIgnoreProtectedMethods.Checked = o.HelpIgnoreProtectedMethods.Checked;
  p.HelpTitle = o.HelpFileTitle.Text;
  p.HelpCopyright = o.HelpFileCopyright.Text;
  p.Citation = o.HelpFileCitation.Text;
  p.DefaultTopic = o.HelpFileDefaultTopic.Text;
  w.CreateDestroyInherited.Checked = o.CreateDestroyInherited.Checked;
  w.UnfinishedNodeColor.SelectionColor = o.UnfinishedNodeColor.SelectionColor;
  w.HelpFiles.Assign(o.HelpFileList.Items);
  p.WinHelpTemplate = o.WinHelpTemplate.Text;
  p.ManualTemplate = o.ManualTemplate.Text;
  p.HtmlHelpTemplate = o.HtmlHelpTemplate.Text;
  p.HtmlTemplate = o.HtmlTemplate.Text;
  // With nothing selected the project keeps its present value, because the list may not know that
  // value.
  if (o.HelpLanguage.ItemIndex >= 0)
    p.HelpLanguage = o.HelpLanguage.ItemValue(o.HelpLanguage.ItemIndex);
  if (o.CharSet.ItemIndex >= 0) p.Charset = o.CharSet.ItemValue(o.CharSet.ItemIndex);
  p.IgnoreNonSpacing = o.IgnoreNonSpacing.Checked;
  p.IgnoreSymbols = o.IgnoreSymbols.Checked;
  p.IndexSeparators = o.IndexSeparators.Text;
  p.DontCompress = o.DontCompress.Checked;
  p.NoVclVersion = o.SingleVclVersion.Checked;
  p.WindowSizes = LinesEndedBy(o.WinHelpWindows, "\n");
  p.HtmlWindowSizes = LinesEndedBy(o.HtmlHelpWindows, "\n");
  p.TemplateVars = LinesEndedBy(o.TemplateVars, "\n");
  p.Footer = o.Footer.Text;
  w.HtmlDirectory = o.WebOutputDir.Text;
}

// A template combo filled from the template root; with no set at all it keeps
// the project's name as its text, so OK does not blank it.
void ShowTemplateChoice(TComboBox& box, int index, const std::string& name) {
  // SelectIndex blanks the Text when the index is not in the list, so the name has to be put back
  // after it and not before.
  SelectIndex(box, index);
  if (box.ItemIndex < 0) box.Text = name;
}

// ---------------------------------------------------------------------------
// Tokens and variables

// The selected token's number from the section drop-down and "Keep Token Text".
int TokenNumberShown() {
  const TOptionsForm& o = Form();
  // One number holds both settings: the section index in the low bits and the flag ORed over it.
  // No section selected counts as section 0. TokenListBoxClick takes the number apart again with
  // the same flag.
  return std::max(o.SectionComboBox.ItemIndex, 0) |
         (o.KeepTokenText.Checked ? kKeepTokenTextFlag : 0);
}

void EnableTokenEditors() {
  TOptionsForm& o = Form();
  // Both editors act on the selected token, so they are of no use while the list is empty.
  const bool any = o.TokenListBox.Items.Count() > 0;
  o.KeepTokenText.Enabled = any;
  o.SectionComboBox.Enabled = any;
}

// A name another variable has already (letter case ignored); the selected
// variable's own name counts only when it would stay exactly as it is.
bool VariableNameTaken(const std::string& name, bool renaming) {
  const TOptionsForm& o = Form();
  const int at = o.TemplateVarList.Items.IndexOf(name);
  if (at < 0) return false;
  // Changing "Author" to "author" while Author is selected is allowed: the entry found is the
  // selected one and its spelling differs. Typing "Author" again counts as taken, since nothing
  // would change.
  return !(renaming && at == o.TemplateVarList.ItemIndex &&
           o.TemplateVarList.Items.Strings(at) != name);
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to,
                       bool ignoreCase) {
  // Goes once from left to right and never looks again at what it has put in, so a replacement may
  // contain the searched text. `from` must not be empty: an empty match would not move the
  // position on and the loop would not end.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    std::string_view rest = std::string_view(text).substr(i, from.size());
    // Near the end of the text `rest` is shorter than `from`; the size test rejects it before the
    // comparison.
    if (rest.size() == from.size() && (ignoreCase ? AnsiSameText(rest, from) : rest == from)) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The window name of a definition line.
std::string WindowName(const std::string& line) { return line.substr(0, line.find('=')); }

// Index of the first line of the working list for that window, or -1.
int WindowLine(const TStringList& list, const std::string& name) {
  // The equals sign belongs to the prefix, so "Main" does not find a line for "Main2". Letter case
  // is ignored.
  const std::string prefix = name + "=";
  for (int i = 0; i < list.Count(); ++i)
    if (list[i].size() >= prefix.size() &&
        AnsiSameText(std::string_view(list[i]).substr(0, prefix.size()), prefix))
      return i;
  return -1;
}

}  // namespace

void SetOptionsDialogRunner(TOptionsDialogRunner runner) { Runner() = std::move(runner); }

void SetHelpWindowAutoSizeFactory(THelpWindowAutoSizeFactory factory) {
  SizerFactory() = std::move(factory);
}

// ---------------------------------------------------------------------------
// Construction and persistence

void FillHelpLanguages(TComboBox& languages) {
  languages.Items.Clear();
  // Sorting is switched on before the first entry is added, so the languages appear by name and
  // not in the order of the registry or the table.
  languages.Items.SetSorted(true);
  languages.ItemIndex = -1;
  TRegistry reg(HKEY_LOCAL_MACHINE);
  if (reg.OpenKeyReadOnly(kLanguagesKey)) {
    for (const auto& name : reg.GetValueNames())
      if (auto text = reg.TryReadString(name)) AddLanguage(languages, name, *text);
    // An opened key settles it: the table in the data folder is not consulted, even if no value of
    // the key gave a language.
    return;
  }
  TStringList table;
  if (!table.LoadFromFile(DataFolder() + kLanguagesTable)) return;
  for (int i = 0; i < table.Count(); ++i)
    AddLanguage(languages, table.Names(i), table.ValueFromIndex(i));
}

void ConstructOptionsForm() {
  // Needs OptionsForm; the action row is added only when QuorvelForm exists as well, so the forms
  // have to be created first.
  if (OptionsForm == nullptr) return;
  FillHelpLanguages(Form().HelpLanguage);
  Form().OptionsTree.OnChange = OptionsTreeChange;
  if (QuorvelForm != nullptr) {
    QuorvelForm->Actions.Add(ActionRow(
        kFileOptionsAction, _("Help File &Options..."), "File",
        [] {
          OptionsButtonClick();
          // Runs after a Cancel too, as OptionsButtonClick does not report how the dialog ended.
          if (MainWindowHost() != nullptr) MainWindowHost()->RepaintTrees();
        },
        _("Set Help file Options")));
  }
  TMainFormHooks& hooks = MainFormHooks();
  // A hook that is already set stays, so another restore step can be installed before this call.
  if (!hooks.RestoreOptions) hooks.RestoreOptions = RestoreUserOptions;
}

void RestoreUserOptions() {
  // Used at start-up through the RestoreOptions hook, before the dialog opens, and again to undo
  // the edits when it is not closed with OK. A storage error is shown and not passed on, so
  // start-up continues.
  if (OptionsForm == nullptr) return;
  try {
    Form().ReportStorage.RestoreFormPlacement();
  } catch (const ERegistryException& e) {
    ShowError(e.what());
  }
  // What the check boxes' click handlers keep in step with their state.
  CheckComponentClick();
  // The three calls run after a failed restore as well, so the edit fields' enabled state matches
  // the check boxes in either case.
  SpecialCommentTokensClick();
  SpecialIgnoreTokensClick();
}

void SaveUserOptions() {
  if (OptionsForm == nullptr) return;
  try {
    Form().ReportStorage.SaveFormPlacement();
  } catch (const ERegistryException& e) {
    ShowError(e.what());
  }
}

void LoadProxyPassword() {
  if (OptionsForm == nullptr) return;
  TOptionsForm& o = Form();
  TSecretStore& store = SecretStore();
  // This is the value the typed password is compared with on OK and the one put back on Cancel. A
  // missing entry and an empty password look the same here.
  o.StoredProxyPassword = store.Lookup(kProxyPasswordSecret).value_or(std::string());
  o.ProxyPasswordEdit.Text = o.StoredProxyPassword;
  o.ProxyPasswordNote = store.Persistent()
                            ? _("The password is kept in the desktop's keyring.")
                            : _("No keyring answers on this desktop: the password is kept only "
                                "until Quorvel ends.");
}

void StoreProxyPassword() {
  TOptionsForm& o = Form();
  const std::string& typed = o.ProxyPasswordEdit.Text;
  // An unchanged password does not touch the secret store at all.
  if (typed == o.StoredProxyPassword) return;
  TSecretStore& store = SecretStore();
  const bool stored =
      typed.empty() ? store.Clear(kProxyPasswordSecret) : store.Store(kProxyPasswordSecret, typed);
  if (!stored) {
    ShowError(_("The proxy password could not be stored in the keyring."));
    return;
  }
  // Reached only after the store accepted the change, so the remembered value does not run ahead
  // of what is really stored.
  o.StoredProxyPassword = typed;
}

// ---------------------------------------------------------------------------
// "Help File Options"

void OptionsButtonClick() {
  if (OptionsForm == nullptr || QuorvelForm == nullptr || QuorvelForm->Project == nullptr) return;
  TOptionsForm& o = Form();
  TQuorvelForm& w = *QuorvelForm;
  TProjectSettings& p = w.Project->Settings;

  // The order of these calls matters. The stored user options are loaded over the form, then the
  // project's sort options over those, and OptionsFormShow comes last because it fills lists and
  // combos from what the earlier steps put there.
  CopyIn(o, w, p);
  RestoreUserOptions();
  CopyInSortOptions(o, p);
  LoadProxyPassword();
  OptionsFormShow();
  // Without an installed runner the dialog counts as cancelled, so the project is left as it was.
  const int result = Runner() ? Runner()() : mrCancel;
  // On anything but OK this reloads the user options first, so the save two steps further on
  // writes back the stored values and not the abandoned edits.
  OptionsFormCloseQuery(result);
  if (result == mrOk) StoreProxyPassword();
  SaveUserOptions();
  // From here on the project itself changes; before this point only the form and the user's own
  // stores were touched.
  if (result != mrOk) return;

  CopyOut(o, w, p);
  // The current topic is shown again in the project's character set.
  TTreeNode* shown = w.TopicsTreeView.Selected();
  // The selection is taken away before the character set changes and given back after it, so the
  // topic is loaded anew under the new set.
  w.TopicsTreeView.SetSelected(nullptr);
  FontTable.SetCharset(p.Charset);
  if (shown != nullptr) w.TopicsTreeView.SetSelected(shown);
  // With an empty contents tree the options alone do not mark the project as modified; only the
  // save commands are brought up to date.
  if (w.ContentsTree.Items.Count() > 0)
    MarkProjectModified();
  else
    UpdateSaveActions();
}

void OptionsFormShow() {
  TOptionsForm& o = Form();
  // 1. Pages without a generator of their own cannot be reached.
  for (;;) {
    // Deleting a node while walking the tree would leave the walk on a freed node, so each round
    // finds one page, deletes it and starts again from the first node. The round that finds none
    // ends the loop, which is also what happens at once on later openings.
    TTreeNode* hidden = nullptr;
    for (TTreeNode* n = o.OptionsTree.Items.GetFirstNode(); n != nullptr && hidden == nullptr;
         n = n->GetNext())
      if (n->ImageIndex() == pgHtmlHelp || n->ImageIndex() == pgManual ||
          n->ImageIndex() == pgTemplateVars)
        hidden = n;
    if (hidden == nullptr) break;
    hidden->Delete();
  }
  // 2. The first extra help file alone is selected.
  o.HelpFileList.SelectOnly(o.HelpFileList.Items.Count() > 0 ? 0 : -1);
  HelpFileListClick();
  // 3.
  FillTemplateVarList();
  // 4.
  SelectIndex(o.TokenListBox, o.TokenListBox.Items.Count() > 0 ? 0 : -1);
  TokenListBoxClick();
  // 5.
  TemplateSelection help = FillTemplateCombos(&o.WinHelpTemplate.Items, &o.HtmlHelpTemplate.Items,
                                              o.WinHelpTemplateName, o.HtmlHelpTemplateName);
  // The index comes from the lookup of the project's template name; ShowTemplateChoice deals with
  // an index that selects nothing.
  ShowTemplateChoice(o.WinHelpTemplate, help.RtfIndex, o.WinHelpTemplateName);
  ShowTemplateChoice(o.HtmlHelpTemplate, help.HtmlIndex, o.HtmlHelpTemplateName);
  TemplateSelection other = FillTemplateCombos(&o.ManualTemplate.Items, &o.HtmlTemplate.Items,
                                               o.ManualTemplateName, o.HtmlTemplateName);
  ShowTemplateChoice(o.ManualTemplate, other.RtfIndex, o.ManualTemplateName);
  ShowTemplateChoice(o.HtmlTemplate, other.HtmlIndex, o.HtmlTemplateName);
  // 6.
  HelpWindowsShow();
}

void OptionsFormCloseQuery(int modalResult) {
  // OK keeps the edits for OptionsButtonClick to copy out. Every other result drops the user
  // options and the password typed; the project's values need no undoing, as they are only copied
  // out after an OK.
  if (modalResult == mrOk) return;
  RestoreUserOptions();
  Form().ProxyPasswordEdit.Text = Form().StoredProxyPassword;
}

// ---------------------------------------------------------------------------
// Frame and simple pages

void OptionsTreeChange(TTreeNode* node) {
  if (node == nullptr) return;
  // The image index of a tree node doubles as its page number, so reordering the images would also
  // change which page opens.
  Form().ActivePage = node->ImageIndex();
  // The window details page serves more than one branch of the tree, so it is loaded again for the
  // branch it was reached from.
  if (node->ImageIndex() == pgWindowDetails) HelpWindowsShow();
}

void OptionsHelpClick() {
  const int page = Form().ActivePage;
  // A page out of range, or one with help context 0, has no topic, and the click does nothing.
  if (page < 0 || page >= kOptionsPageCount || kOptionsPages[page].HelpContext == 0) return;
  if (THelpLauncher* help = HelpLauncher()) help->ShowContext(kOptionsPages[page].HelpContext);
}

void CheckComponentClick() { Form().NoComponentSyntax.Enabled = Form().CheckComponent.Checked; }

void SpecialCommentTokensClick() {
  Form().SpecialCommentToken.Enabled = Form().SpecialCommentTokens.Checked;
}

void SpecialIgnoreTokensClick() {
  Form().SpecialIgnoreToken.Enabled = Form().SpecialIgnoreTokens.Checked;
}

void DocTypeClick(TCheckBox* sender) {
  // The three comment styles exclude each other like radio buttons, except that unchecking one is
  // allowed and leaves none chosen. Only a box that was just checked clears the others.
  if (sender == nullptr || !sender->Checked) return;
  TOptionsForm& o = Form();
  for (TCheckBox* box : {&o.JavaDoc, &o.XmlDoc, &o.PasDoc})
    if (box != sender) box->Checked = false;
}

// ---------------------------------------------------------------------------
// Extra help files

void AddFileClick() {
  TOptionsForm& o = Form();
  FileDialogRequest request;
  request.Title = _("Add Help file to project");
  request.Filter = "Help Files|*.hlp|All Files|*.*";
  request.DefaultExt = "hlp";
  request.MultiSelect = true;
  request.FileMustExist = true;
  if (!Dlg().OpenFileDialog(request)) return;
  std::string last;
  for (const auto& file : request.Files) {
    std::string name = ExtractFileName(file);
    // The list holds names without folders, so a file whose name is already listed is skipped even
    // when it comes from another folder.
    if (name.empty() || o.HelpFileList.Items.IndexOf(name) >= 0) continue;
    o.HelpFileList.Items.Add(name);
    last = name;
  }
  // The entry is looked up again by name, so the selection is right wherever the list put it. When
  // every file was a duplicate the old selection stays.
  if (!last.empty()) o.HelpFileList.SelectOnly(o.HelpFileList.Items.IndexOf(last));
  o.DelFile.Enabled = true;
}

void DelFileClick() {
  TMultiListBox& list = Form().HelpFileList;
  int lowest = -1;
  // Runs from the end so that a deletion does not shift the entries still to be tested. With 1 and
  // 3 selected out of five, 3 goes first, then 1, and `lowest` ends at 1.
  for (int i = list.Items.Count() - 1; i >= 0; --i)
    if (list.IsSelected(i)) {
      list.Items.Delete(i);
      lowest = i;
    }
  // Selects the entry that moved into the lowest gap, or the new last one. When the list is empty
  // the minimum is -1, which selects nothing.
  if (lowest >= 0) list.SelectOnly(std::min(lowest, list.Items.Count() - 1));
  HelpFileListClick();
}

void HelpFileListClick() { Form().DelFile.Enabled = Form().HelpFileList.SelCount() > 0; }

// ---------------------------------------------------------------------------
// Comment tokens

void TokenListBoxClick() {
  TOptionsForm& o = Form();
  const int index = o.TokenListBox.ItemIndex;
  const bool selected = index >= 0 && index < o.TokenListBox.Items.Count();
  o.DeleteTokenButton.Enabled = selected;
  if (!selected) return;
  const int value = o.TokenListBox.ItemValue(index);
  // Masks the flag out of the token's number, leaving the section index.
  SelectIndex(o.SectionComboBox, value & ~kKeepTokenTextFlag);
  o.TokenName.Text = o.TokenListBox.Items.Strings(index);
  o.KeepTokenText.Checked = TokenKeepsText(value);
  // The name just shown is in the list already, so this switches Add and Replace off until the
  // user types a different one.
  TokenNameChange();
}

void TokenNameChange() {
  TOptionsForm& o = Form();
  const std::string name = Trim(o.TokenName.Text);
  // The trimmed name must be new to the list. The empty name is refused, so an empty field cannot
  // add a token.
  const bool acceptable = !name.empty() && o.TokenListBox.Items.IndexOf(name) < 0;
  o.AddTokenButton.Enabled = acceptable;
  o.ReplaceTokenButton.Enabled = acceptable && o.TokenListBox.Items.Count() > 0;
  // Exactly one of the two buttons is the default: Enter adds a new name while there is one to
  // add, and closes the dialog otherwise.
  o.AddTokenButton.Default = acceptable;
  o.OptionsOk.Default = !acceptable;
}

void AddTokenButtonClick() {
  TOptionsForm& o = Form();
  const std::string name = Trim(o.TokenName.Text);
  if (name.empty()) return;
  // The new token takes the section and the flag shown at this moment. The number has to be read
  // before TokenListBoxClick, which loads those fields from the selected token.
  if (o.TokenListBox.Items.IndexOf(name) < 0)
    o.TokenListBox.ItemIndex = o.TokenListBox.AddItem(name, TokenNumberShown());
  o.AddTokenButton.Default = false;
  o.OptionsOk.Default = true;
  TokenListBoxClick();
  o.AddTokenButton.Enabled = false;
  o.ReplaceTokenButton.Enabled = false;
  EnableTokenEditors();
}

void ReplaceTokenButtonClick() {
  TOptionsForm& o = Form();
  const int index = o.TokenListBox.ItemIndex;
  if (index >= 0 && index < o.TokenListBox.Items.Count())
    o.TokenListBox.Items.SetString(index, o.TokenName.Text);
  o.AddTokenButton.Enabled = false;
  o.ReplaceTokenButton.Enabled = false;
}

void DeleteTokenButtonClick() {
  TOptionsForm& o = Form();
  const int index = o.TokenListBox.ItemIndex;
  if (index < 0 || index >= o.TokenListBox.Items.Count()) return;
  o.TokenListBox.Items.Delete(index);
  // The token that moved up is selected, or the new last one. Deleting index 2 of three gives
  // min(2, 1) = 1.
  SelectIndex(o.TokenListBox, std::min(index, o.TokenListBox.Items.Count() - 1));
  TokenListBoxClick();
  // TokenListBoxClick returns early when nothing is selected and would leave the deleted name in
  // the field, so it is cleared here.
  if (o.TokenListBox.Items.Count() == 0) {
    o.ReplaceTokenButton.Enabled = false;
    o.TokenName.Text.clear();
    TokenNameChange();
  }
  EnableTokenEditors();
}

void SectionComboBoxChange() {
  TOptionsForm& o = Form();
  const int index = o.TokenListBox.ItemIndex;
  if (index < 0 || index >= o.TokenListBox.Items.Count()) return;
  // Stores the change in the token at once; there is no separate apply step.
  o.TokenListBox.SetItemValue(index, TokenNumberShown());
}

// The flag and the section share one number, so either change writes the whole number again.
void KeepTokenTextClick() { SectionComboBoxChange(); }

// ---------------------------------------------------------------------------
// Help windows

void HelpWindowsShow() {
  TOptionsForm& o = Form();
  TTreeNode* selected = o.OptionsTree.Selected();
  TTreeNode* parent = selected != nullptr ? selected->Parent() : nullptr;
  // The parent of the selected tree node tells which kind of help the windows belong to. Without a
  // parent, or with one of another kind, the working list stays as it is.
  if (parent == nullptr) return;
  if (parent->ImageIndex() == pgWinHelpFile) {
    // The working list is parsed from the text each time the page is shown. No edit is lost by
    // that, because SaveWindowChanges writes every accepted change back to the text.
    o.WinHelpWindowList.SetText(o.WinHelpWindows);
    o.CurrentWindowList = &o.WinHelpWindowList;
  } else if (parent->ImageIndex() == pgHtmlHelp) {
    o.HtmlHelpWindowList.SetText(o.HtmlHelpWindows);
    o.CurrentWindowList = &o.HtmlHelpWindowList;
  } else {
    return;
  }
  FillWindowList();
}

void FillWindowList() {
  TOptionsForm& o = Form();
  // CurrentWindowList must be set before this is called, as HelpWindowsShow does.
  TStringList& list = *o.CurrentWindowList;
  // The default windows enter the working list only. They reach the settings text with the first
  // change the user makes, so merely looking at the page does not alter the project.
  if (list.Count() == 0) {
    list.Add("Main=\"\",(0,0,0,0),0,");
    list.Add("Pme=\"\",(0,0,0,0),4,");
    list.Add("Example=\"\",(0,0,0,0),4,");
  }
  const bool locked = list.Count() == 0;
  if (o.UseBorlandDefaults.Checked != locked) {
    o.UseBorlandDefaults.Checked = locked;
    UseBorlandDefaultsClick();
  }
  o.SelWindow.Items.Clear();
  for (const auto& line : list) {
    std::string name = WindowName(line);
    if (!name.empty()) o.SelWindow.Items.Add(name);
  }
  SelectIndex(o.SelWindow, o.SelWindow.Items.Count() > 0 ? 0 : -1);
  // Filling the fields must not count as an edit; while this is set SaveWindowChanges returns
  // without storing.
  o.LoadingWindow = true;
  SelWindowChange();
  o.LoadingWindow = false;
}

void SelWindowChange() {
  TOptionsForm& o = Form();
  const int index = o.SelWindow.ItemIndex;
  if (index < 0 || index >= o.SelWindow.Items.Count()) return;
  // Remembered and put back, not simply cleared, because FillWindowList calls this with the flag
  // already set.
  const bool wasLoading = o.LoadingWindow;
  o.LoadingWindow = true;
  const int at = WindowLine(*o.CurrentWindowList, o.SelWindow.Items.Strings(index));
  if (at >= 0) {
    TWindowDefinition d = ParseWindowLine((*o.CurrentWindowList)[at]);
    o.WindowTitle.Text = d.Title;
    o.WindowLeft.Text = std::to_string(d.Left);
    o.WindowTop.Text = std::to_string(d.Top);
    o.WindowWidth.Text = std::to_string(d.Width);
    o.WindowHeight.Text = std::to_string(d.Height);
    o.NonScrollColorPick.SelectionColor = static_cast<TColor>(d.NonScrollColour);
    o.ScrollColorPick.SelectionColor = static_cast<TColor>(d.ScrollColour);
    // Brings the colour panels in step. ColorChange also saves, which the loading flag turns into
    // a no-op here.
    ColorChange(&o.NonScrollColorPick);
    ColorChange(&o.ScrollColorPick);
  }
  o.LoadingWindow = wasLoading;
}

bool SaveWindowChanges() {
  TOptionsForm& o = Form();
  // True means there was nothing to refuse, also when no window is selected. False is returned
  // only for a title that cannot be written.
  if (o.LoadingWindow) return true;
  const int index = o.SelWindow.ItemIndex;
  if (index < 0 || index >= o.SelWindow.Items.Count()) return true;
  // The title stands between double quotes in the definition line, so a quote inside it would end
  // it early when the line is parsed again.
  if (o.WindowTitle.Text.find('"') != std::string::npos) {
    ShowError(_("A window title cannot hold a double quote (\")."));
    return false;
  }
  TWindowDefinition d;
  d.Name = o.SelWindow.Items.Strings(index);
  d.Title = o.WindowTitle.Text;
  // Text that is not a number is stored as 0.
  d.Left = StrToIntDef(o.WindowLeft.Text, 0);
  d.Top = StrToIntDef(o.WindowTop.Text, 0);
  d.Width = StrToIntDef(o.WindowWidth.Text, 0);
  d.Height = StrToIntDef(o.WindowHeight.Text, 0);
  d.ScrollColour = static_cast<int>(static_cast<std::int32_t>(o.ScrollColorPick.SelectionColor));
  d.NonScrollColour =
      static_cast<int>(static_cast<std::int32_t>(o.NonScrollColorPick.SelectionColor));
  TStringList& list = *o.CurrentWindowList;
  const int at = WindowLine(list, d.Name);
  if (at >= 0) list.SetString(at, FormatWindowLine(d));
  (&list == &o.HtmlHelpWindowList ? o.HtmlHelpWindows : o.WinHelpWindows) = list.Text();
  return true;
}

void ColorChange(TColorPick* sender) {
  TOptionsForm& o = Form();
  // The system colour is exchanged before the panels and the definition line take it, so neither
  // of them sees clInfoBk. `sender` may be null, which only refreshes and saves.
  if (sender != nullptr && sender->SelectionColor == clInfoBk)
    sender->SelectionColor = kInfoBkColor;
  o.ColorPanelTop = o.NonScrollColorPick.SelectionColor;
  o.ColorPanelBottom = o.ScrollColorPick.SelectionColor;
  SaveWindowChanges();
}

void WindowAutoClick() {
  TOptionsForm& o = Form();
  if (!SizerFactory()) return;
  std::unique_ptr<THelpWindowAutoSize> sizer = SizerFactory()();
  if (!sizer) return;
  const long long sw = sizer->ScreenWidth();
  const long long sh = sizer->ScreenHeight();
  // The screen size is a divisor further down, so a size of zero has to end here.
  if (sw <= 0 || sh <= 0) return;
  TMemo* edits[] = {&o.WindowLeft, &o.WindowTop, &o.WindowWidth, &o.WindowHeight};
  // Four zeros mean the window has no geometry yet, so a starting one is filled in. A single other
  // number keeps what the user entered.
  if (std::all_of(std::begin(edits), std::end(edits), [](TMemo* e) { return e->Text == "0"; })) {
    struct Geometry {
      const char* name;
      int left, top, width, height;
    };
    static constexpr Geometry kDefaults[] = {
        {"Main", 425, 350, 580, 615},
        {"Pme", 210, 350, 210, 600},
        {"Example", 425, 100, 580, 845},
    };
    const std::string name =
        o.SelWindow.ItemIndex >= 0 ? o.SelWindow.Items[o.SelWindow.ItemIndex] : "";
    // Main's values serve for a window whose name is not in the table; the comparison is exact,
    // letter case included.
    const Geometry* g = &kDefaults[0];
    for (const Geometry& d : kDefaults)
      if (name == d.name) g = &d;
    o.WindowLeft.Text = std::to_string(g->left);
    o.WindowTop.Text = std::to_string(g->top);
    o.WindowWidth.Text = std::to_string(g->width);
    o.WindowHeight.Text = std::to_string(g->height);
  }
  // Positions are stored in units of 1024 to the screen's width and height. The 64-bit type keeps
  // the product with the screen size from overflowing.
  auto number = [](const TMemo& e) { return static_cast<long long>(StrToIntDef(e.Text, 0)); };
  TSizingRect rect;
  rect.Left = static_cast<int>(number(o.WindowLeft) * sw / 1024);
  rect.Top = static_cast<int>(number(o.WindowTop) * sh / 1024);
  rect.Height = static_cast<int>(number(o.WindowHeight) * sh / 1024);
  rect.Width = static_cast<int>(number(o.WindowWidth) * sw / 1024);
  // Kept to see afterwards which of the four values the user really moved.
  const TSizingRect shown = rect;
  bool positionKnown = true;
  if (!sizer->Execute(rect, o.NonScrollColorPick.SelectionColor, o.ScrollColorPick.SelectionColor,
                      positionKnown))
    return;
  // Back into the 1024 units.  A value the user did not change keeps its
  // number: the way there and back rounds down twice and would lose a unit.
  auto back = [](TMemo& edit, int pixels, int before, long long screen) {
    // On a screen 1920 wide, a left of 425 becomes 425 * 1920 / 1024 = 796 pixels, and 796 would
    // come back as 424. Comparing the pixels first leaves 425 alone.
    if (pixels != before) edit.Text = std::to_string(pixels * 1024LL / screen);
  };
  // When the sizer cannot tell where the window stood, left and top keep their numbers and only
  // the size is taken over.
  if (positionKnown) {
    back(o.WindowLeft, rect.Left, shown.Left, sw);
    back(o.WindowTop, rect.Top, shown.Top, sh);
  }
  back(o.WindowHeight, rect.Height, shown.Height, sh);
  back(o.WindowWidth, rect.Width, shown.Width, sw);
  SaveWindowChanges();
}

void UseBorlandDefaultsClick() {
  TOptionsForm& o = Form();
  const bool locked = o.UseBorlandDefaults.Checked;
  for (TButton* b : {&o.AddWindow, &o.DeleteWindow, &o.WindowAuto, &o.WindowDefaults})
    b->Enabled = !locked;
  o.NonScrollColorPick.Enabled = !locked;
  o.ScrollColorPick.Enabled = !locked;
  o.WindowResAdj.Enabled = !locked;
  // The text fields become read-only, not disabled as the buttons and colours are, so their
  // contents can still be selected and copied.
  for (TMemo* e : {&o.WindowTitle, &o.WindowLeft, &o.WindowTop, &o.WindowWidth, &o.WindowHeight})
    e->ReadOnly = locked;
}

// ---------------------------------------------------------------------------
// Template variables and topic footer

void FillTemplateVarList() {
  TOptionsForm& o = Form();
  // The lines hold name and value, the list box the names only. The two are matched by name and
  // not by index, because a line without a name gets no entry in the box.
  o.TemplateVarLines.SetText(o.TemplateVars);
  o.TemplateVarList.Items.Clear();
  for (const auto& line : o.TemplateVarLines) {
    std::string name = Trim(line.substr(0, line.find('=')));
    if (!name.empty()) o.TemplateVarList.Items.Add(name);
  }
  SelectIndex(o.TemplateVarList, o.TemplateVarList.Items.Count() > 0 ? 0 : -1);
  TemplateVarListClick();
}

void TemplateVarListClick() {
  TOptionsForm& o = Form();
  o.DeleteVar.Enabled = o.TemplateVarList.Items.Count() > 0;
  const int index = o.TemplateVarList.ItemIndex;
  std::string value;
  if (index >= 0 && index < o.TemplateVarList.Items.Count()) {
    value = o.TemplateVarLines.Values(o.TemplateVarList.Items.Strings(index));
    o.TemplateValue.ReadOnly = false;
  } else {
    // Without a selected variable there is nowhere to store a value, so typing is blocked.
    o.TemplateValue.ReadOnly = true;
  }
  // Each variable takes one line of the text, so a break inside a value is written as "#10":
  // "a#10b" is shown as two lines.
  o.TemplateValue.Text = ReplaceAll(value, "#10", "\r\n", true);
  // Showing a value fires the memo's change: it is stored again unchanged.
  TemplateValueChange();
}

void TemplateValueChange() {
  TOptionsForm& o = Form();
  const int index = o.TemplateVarList.ItemIndex;
  if (index < 0 || index >= o.TemplateVarList.Items.Count()) return;
  // Any line break left (a lone CR or LF) would break the one-line form too.
  std::string value = ReplaceAll(o.TemplateValue.Text, "\r\n", "#10", false);
  value = ReplaceAll(ReplaceAll(value, "\r", "#10", false), "\n", "#10", false);
  o.TemplateVarLines.SetValue(o.TemplateVarList.Items.Strings(index), value);
  o.TemplateVars = o.TemplateVarLines.Text();
}

void TemplateVarEditChange() {
  TOptionsForm& o = Form();
  const std::string name = Trim(o.TemplateVarEdit.Text);
  o.AddVar.Enabled = !name.empty() && !VariableNameTaken(name, false);
  o.RenameVar.Enabled = !name.empty() && !VariableNameTaken(name, true);
  // As on the token page, Enter adds the variable while the name is new and otherwise closes the
  // dialog.
  o.AddVar.Default = o.AddVar.Enabled;
  o.OptionsOk.Default = !o.AddVar.Default;
}

void AddVarClick() {
  TOptionsForm& o = Form();
  const std::string name = Trim(o.TemplateVarEdit.Text);
  if (name.empty() || VariableNameTaken(name, false)) return;
  // Name and line must both be in place before TemplateVarListClick, which looks the value up by
  // name and, through TemplateValueChange, rebuilds TemplateVars.
  o.TemplateVarList.ItemIndex = o.TemplateVarList.Items.Add(name);
  o.TemplateVarList.Text = name;
  o.TemplateVarLines.Add(name + "=");
  // Clearing the field before TemplateVarEditChange switches Add and Rename off again.
  o.TemplateVarEdit.Text.clear();
  TemplateVarEditChange();
  TemplateVarListClick();
  o.AddVar.Default = false;
  o.OptionsOk.Default = true;
}

void RenameVarClick() {
  TOptionsForm& o = Form();
  const std::string name = Trim(o.TemplateVarEdit.Text);
  if (name.empty() || VariableNameTaken(name, true)) return;
  // Renaming is a delete followed by an add. The value is copied first because DeleteVarClick
  // shows the neighbour's value in the same memo; the new name stays in its edit field, where
  // AddVarClick reads it.
  const std::string value = o.TemplateValue.Text;
  DeleteVarClick();
  // The old entry is gone by now, so changing only the letter case passes the stricter test in
  // AddVarClick too.
  AddVarClick();
  o.TemplateValue.Text = value;
  TemplateValueChange();
}

void DeleteVarClick() {
  TOptionsForm& o = Form();
  const int index = o.TemplateVarList.ItemIndex;
  if (index < 0 || index >= o.TemplateVarList.Items.Count()) return;
  const int line = o.TemplateVarLines.IndexOfName(o.TemplateVarList.Items.Strings(index));
  // The line goes before the box entry, while the name can still be read from the box.
  if (line >= 0) o.TemplateVarLines.Delete(line);
  o.TemplateVarList.Items.Delete(index);
  SelectIndex(o.TemplateVarList, std::min(index, o.TemplateVarList.Items.Count() - 1));
  TemplateVarListClick();
  // When the last variable is deleted nothing is selected and TemplateVarListClick stores nothing,
  // so the text has to be rebuilt here.
  o.TemplateVars = o.TemplateVarLines.Text();
}

void DefaultFooterClick() {
  std::string& text = Form().Footer.Text;
  // Starts the default line on a line of its own. An existing footer is kept, and a second click
  // adds the line once more.
  if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
  text += kDefaultFooterLine;
}

}  // namespace qv
