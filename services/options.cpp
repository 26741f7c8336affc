/*
 * Builds the state of the options dialog with its defaults and connects it to the per-user store.
 * The constructor applies the defaults from the QV_STORED_OPTIONS list and registers the same list
 * with ReportStorage, so both follow one table. The tokens' section codes and the default section
 * do not fit that table; they pass through two hooks, which run after the properties are restored
 * and before they are saved. The other methods keep the page tree, language groups and token list
 * consistent.
 */
#include "services/options.h"

#include "platform/collation.h"

namespace qv {

TOptionsForm* OptionsForm = nullptr;

// Filled in the order of the macro's list, ignoring its code column, so the list must stay in code
// order for kCommentSectionNames[code] to be right. The page table below depends on its order in
// the same way.
const std::array<const char*, kCommentSectionCount> kCommentSectionNames = {
#define QV_X(code, name) name,
    QV_COMMENT_SECTIONS(QV_X)
#undef QV_X
};

const std::array<TOptionsPageInfo, kOptionsPageCount> kOptionsPages = {{
#define QV_X(page, name, helpContext) {name, helpContext},
    QV_OPTIONS_PAGES(QV_X)
#undef QV_X
}};

int OptionsPageByName(std::string_view name) {
  for (int i = 0; i < kOptionsPageCount; ++i)
    if (AnsiSameText(kOptionsPages[i].Name, name)) return i;
  return -1;
}

int TMultiListBox::SelCount() const {
  int n = 0;
  for (int i = 0; i < Items.Count(); ++i) n += IsSelected(i) ? 1 : 0;
  return n;
}

// An index past the end leaves nothing selected: with three items, SelectOnly(3) clears every mark
// and sets ItemIndex to -1.
void TMultiListBox::SelectOnly(int index) {
  Selected.assign(Items.Count(), false);
  if (index >= 0 && index < Items.Count()) Selected[index] = true;
  ItemIndex = index < Items.Count() ? index : -1;
}

namespace {

// The page tree as the dialog is built: text, level, page number.
struct PageNode {
  const char* text;
  // Level 1 is a root node. A row hangs under the nearest earlier row one level up, so a level may
  // exceed the previous row's by at most one.
  int level;
  int page;
};
constexpr PageNode kPageTree[] = {
    {"Help Files", 1, pgProject},
    {"WinHelp", 2, pgWinHelpFile},
    {"Language", 3, pgLanguage},
    {"Extra Files", 3, pgExtraHelpFiles},
    {"Windows", 3, pgWindowDetails},
    {"HtmlHelp", 2, pgHtmlHelp},
    {"Windows", 3, pgWindowDetails},
    {"Manual", 2, pgManual},
    {"Html Export", 2, pgHtmlExport},
    {"Template Vars", 2, pgTemplateVars},
    {"Topic Footer", 2, pgTopicFooter},
    {"Importing", 1, pgImporting},
    {"Comments", 2, pgImportingComments},
    {"Comment Tokens", 2, pgCommentTokens},
    {"View", 1, pgView},
    {"Web Access", 1, pgWebAccess},
};

constexpr char kTokenObjectValue[] = "TokenListBox_Object";
constexpr char kDefaultCommentTypeValue[] = "DefaultCommentType";

struct CharSetEntry {
  const char* name;
  int number;
};
constexpr CharSetEntry kCharSets[] = {
    {"ANSI", 0},
    {"ARABIC Simplified", 178},
    {"ARABIC Traditional", 179},
    // Not the 179 of "ARABIC Traditional": with two entries on one number
    // the project would reopen on the other one.
    {"ARABIC User", 180},
    {"BALTIC", 186},
    {"CHINESEBIG5", 136},
    {"DEFAULT", 1},
    {"EASTEUROPE", 238},
    {"GB2312", 134},
    {"GREEK", 161},
    {"HANGEUL", 129},
    {"HEBREW", 177},
    {"MAC", 77},
    {"OEM", 255},
    {"PC437", 254},
    {"RUSSIAN", 204},
    {"SHIFTJIS", 128},
    {"SYMBOL", 2},
    {"THAI", 222},
    {"TURKISH", 162},
};

struct DefaultToken {
  const char* token;
  int value;
};
constexpr DefaultToken kDefaultTokens[] = {
    {"Description", csDescription},
    {"Overview", csOverview},
    {"Parameters", csSyntax | kKeepTokenTextFlag},
    {"Return", csSyntax | kKeepTokenTextFlag},
    {"Summary", csOverview},
    {"SeeAlso", csSeeAlso},
    {"Keywords", csKeywords},
    {"LinkedTo", csLinkedTo},
    {"LinkedToExample", csLinkedToExample},
    {"TopicId", csTopicId},
    {"Context", csContextHelp},
    {"PasExample", csDelphiExample},
    {"CppExample", csCppExample},
    {"CsExample", csCsExample},
};

// ItemIndex is compared with the fc constants, so the order here must match them.
const std::vector<std::string> kFilesCreatedItems = {"Application file", "Single file per Language",
                                                     "Combined file"};

void InitFilesCreated(TRadioGroup& group) {
  group.Items = kFilesCreatedItems;
  group.ItemIndex = fcApplicationFile;
}

}  // namespace

TOptionsForm::TOptionsForm() {
  CurrentWindowList = &WinHelpWindowList;

  HelpFileDefaultTopic.Items.SetSorted(true);

  InitFilesCreated(WinFilesCreated);
  InitFilesCreated(HtmlHlpFilesCreated);
  InitFilesCreated(ManFilesCreated);
  InitFilesCreated(HtmlFilesCreated);
  WinLanguagesGroup.Visible = false;
  HtmlHlpLanguagesGroup.Visible = false;
  ManLanguagesGroup.Visible = false;
  HtmlLanguagesGroup.Visible = true;
  ContentsBrowseSeq.Enabled = false;
  WebOutputDir.Text = "Web";

  UnfinishedNodeColor.SelectionColor = clRed;

  HelpFileList.Items.SetSorted(true);
  TemplateVarList.Items.SetSorted(true);

  CommentPos.Items = {"Comments &Before declarations", "Comments &After declarations"};
  FunctionComments.Items = {"From declaration", "From implementation", "Use both comments"};
  SpecialCommentToken.Enabled = false;
  SpecialIgnoreToken.Enabled = false;

  // Each entry carries its section code as a number, because DefaultSection leaves out
  // csContextHelp: for codes above it, the position there is one less than the code.
  for (int code = 0; code < kCommentSectionCount; ++code) {
    SectionComboBox.AddItem(kCommentSectionNames[code], code);
    if (code != csContextHelp) DefaultSection.AddItem(kCommentSectionNames[code], code);
  }

  HelpLanguage.Items.SetSorted(true);
  HelpLanguage.Text = "English (United Kingdom)";
  for (const CharSetEntry& c : kCharSets) CharSet.AddItem(c.name, c.number);
  CharSet.Text = "DEFAULT";
  CharSet.ItemIndex = CharSet.Items.IndexOf("DEFAULT");

  // The stored settings' defaults; a string list's default is the function that fills it.
#define QV_DEFAULT_Bool(member, def) member = def;
#define QV_DEFAULT_Integer(member, def) member = def;
#define QV_DEFAULT_Text(member, def) member = def;
#define QV_DEFAULT_Strings(member, fill) fill();
// Pastes the kind onto a macro name, so an entry of kind Bool becomes an assignment and one of
// kind Strings a call. Each kind in the list needs a QV_DEFAULT_ macro here and a matching Add
// method in TFormStorage. Defaults must be in place before the first restore, which takes them as
// design values.
#define QV_X(field, type, property, kind, def, name) QV_DEFAULT_##kind(field.property, def)
  QV_STORED_OPTIONS(QV_X)
#undef QV_X
#undef QV_DEFAULT_Strings
#undef QV_DEFAULT_Text
#undef QV_DEFAULT_Integer
#undef QV_DEFAULT_Bool

  BuildOptionsTree();
  BindStoredProperties();
}

void TOptionsForm::BuildOptionsTree() {
  std::vector<TTreeNode*> parents;  // by level - 1
  for (const PageNode& n : kPageTree) {
    // Drops the nodes at this level or deeper, leaving the new node's ancestors. At "HtmlHelp",
    // level 2, the stack holds Help Files, WinHelp and Windows; resizing to 1 leaves Help Files as
    // the parent.
    parents.resize(n.level - 1);
    TTreeNode* node =
        OptionsTree.Items.AddChild(parents.empty() ? nullptr : parents.back(), n.text);
    // The image index doubles as the page number; SetActivePage finds a page's node by it.
    node->SetImageIndex(n.page);
    node->SetSelectedIndex(n.page);
    parents.push_back(node);
  }
}

void TOptionsForm::BindStoredProperties() {
  TFormStorage& s = ReportStorage;
  // The page is stored by name, so renumbering the pages does not change which one a stored value
  // opens. An unknown name leaves ActivePage as it is.
  s.AddText(
      "OptionsPage_ActivePage",
      [this] {
        return ActivePage >= 0 && ActivePage < kOptionsPageCount
                   ? std::string(kOptionsPages[ActivePage].Name)
                   : std::string();
      },
      [this](const std::string& name) {
        int page = OptionsPageByName(name);
        if (page >= 0) ActivePage = page;
      });
#define QV_X(field, type, property, kind, def, name) s.Add##kind(name, field.property);
  QV_STORED_OPTIONS(QV_X)
#undef QV_X
  // ProxyPasswordEdit.Text is not stored here: it lives in the secret store.
  s.OnRestorePlacement = [this] { ReportStorageRestorePlacement(); };
  s.OnSavePlacement = [this] { ReportStorageSavePlacement(); };
}

void TOptionsForm::ReportStorageRestorePlacement() {
  int section = ReportStorage.ReadInteger(kDefaultCommentTypeValue, -1);
  // The stored number is a position in DefaultSection, so one beyond the present entries counts as
  // not set.
  if (section >= DefaultSection.Items.Count()) section = -1;
  DefaultSection.ItemIndex = section;
  DefaultSection.Text = section >= 0 ? DefaultSection.Items.Strings(section) : std::string();
  if (section >= 0)
    for (int i = 0; i < TokenListBox.Items.Count(); ++i)
      TokenListBox.SetItemValue(
          i, ReportStorage.ReadInteger(kTokenObjectValue + std::to_string(i), 0));
  // With no stored list the list's design value is empty, so the defaults
  // come in below: a cancelled edit of a never-stored list reverts too.
  if (!ReportStorage.ReadStrings(kTokenListValue)) TokenListBox.Items.Clear();
  // Must follow the reading of the default section: when the token list is empty, even if it was
  // stored that way, this call adds the defaults and sets DefaultSection to csIgnored over the
  // value read above.
  AddDefaultTokens();
  if (ActivePage < 0) ActivePage = pgProject;
  SetActivePage(ActivePage);
}

// Saves each token's number under its position, so TokenListBox_Object2 belongs to the third
// token. Numbers left by a longer list stay in the store, but the restore reads no further than
// the list's length.
void TOptionsForm::ReportStorageSavePlacement() {
  for (int i = 0; i < TokenListBox.Items.Count(); ++i)
    ReportStorage.WriteInteger(kTokenObjectValue + std::to_string(i), TokenListBox.ItemValue(i));
  ReportStorage.WriteInteger(kDefaultCommentTypeValue, DefaultSection.ItemIndex);
  // The property table does not hold the password, so a value of this name is removed at every
  // save; having none is no error.
  ReportStorage.DeleteValue(kProxyPasswordValue);
}

void TOptionsForm::SetActivePage(int page) {
  if (page < 0 || page >= kOptionsPageCount) return;
  ActivePage = page;
  TTreeNode* selected = OptionsTree.Selected();
  // Two nodes lead to pgWindowDetails, one under WinHelp and one under HtmlHelp. Keeping a
  // selection that already shows the page stops the search below from jumping from the second to
  // the first.
  if (selected != nullptr && selected->ImageIndex() == page) return;
  for (TTreeNode* n = OptionsTree.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    if (n->ImageIndex() == page) {
      OptionsTree.SetSelected(n);
      return;
    }
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::FilesCreatedClick() {
  WinLanguagesGroup.Visible = WinFilesCreated.ItemIndex == fcSingleFilePerLanguage;
  HtmlHlpLanguagesGroup.Visible = HtmlHlpFilesCreated.ItemIndex == fcSingleFilePerLanguage;
  HtmlLanguagesGroup.Visible = HtmlFilesCreated.ItemIndex == fcSingleFilePerLanguage;
  ManLanguagesGroup.Visible = ManFilesCreated.ItemIndex == fcSingleFilePerLanguage;
}

void TOptionsForm::ResetFilesCreated() {
  for (TRadioGroup* group :
       {&WinFilesCreated, &HtmlHlpFilesCreated, &ManFilesCreated, &HtmlFilesCreated})
    group->ItemIndex = fcApplicationFile;
  for (TCheckBox* box : {&WinDelphiCheck, &WinCppCheck, &WinCsCheck, &HtmlHlpDelphiCheck,
                         &HtmlHlpCppCheck, &HtmlHlpCsCheck, &ManDelphiCheck, &ManCppCheck,
                         &ManCsCheck, &HtmlDelphiCheck, &HtmlCppCheck, &HtmlCsCheck})
    box->Checked = false;
  // Setting ItemIndex on these plain structs triggers no handler, so the visibility of the
  // language groups has to be recomputed explicitly.
  FilesCreatedClick();
}

void TOptionsForm::AddDefaultTokens() {
  if (TokenListBox.Items.Count() > 0) return;
  for (const DefaultToken& t : kDefaultTokens) TokenListBox.AddItem(t.token, t.value);
  // Uses a section code as a position, which relies on csIgnored coming before csContextHelp, the
  // code the constructor leaves out of DefaultSection.
  DefaultSection.ItemIndex = csIgnored;
  DefaultSection.Text = kCommentSectionNames[csIgnored];
}

// Returns -1 for an unknown token. Otherwise the result may carry kKeepTokenTextFlag beside the
// section code, so allow for the flag before comparing it with a cs constant.
int TOptionsForm::TokenValue(const std::string& token) const {
  int index = TokenListBox.Items.IndexOf(token);
  return index < 0 ? -1 : TokenListBox.ItemValue(index);
}

}  // namespace qv
