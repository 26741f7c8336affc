#include "services/options.h"

namespace qv {

TOptionsForm* OptionsForm = nullptr;

const std::array<const char*, kCommentSectionCount> kCommentSectionNames = {
    "Ignored comment",   "Overview",       "Description",  "Syntax",   "C++ Example",
    "C# Example",        "Delphi Example", "See Also",     "Keywords", "Linked To",
    "Linked to Example", "Topic Id",       "Context Help",
};

namespace {

struct CharSetEntry {
  const char* name;
  int number;
};
constexpr CharSetEntry kCharSets[] = {
    {"ANSI", 0},
    {"ARABIC Simplified", 178},
    {"ARABIC Traditional", 179},
    {"ARABIC User", 179},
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

  CheckOverview.Checked = true;
  CheckDelphiSyntax.Checked = true;
  CheckBcbSyntax.Checked = true;
  CheckDescription.Checked = true;
  CheckComponent.Checked = true;
  NoComponentSyntax.Checked = true;
  CheckCsSyntax.Checked = false;
  UnfinishedNodeColor.SelectionColor = clRed;

  HelpFileList.Items.SetSorted(true);

  ImportProtectedFuncs.Checked = true;
  PtrButtsVars.Checked = true;

  CommentPos.Items = {"Comments &Before declarations", "Comments &After declarations"};
  CommentPos.ItemIndex = 1;
  FunctionComments.Items = {"From declaration", "From implementation", "Use both comments"};
  FunctionComments.ItemIndex = 2;
  SpecialCommentToken.Enabled = false;
  SpecialIgnoreToken.Enabled = false;
  IgnoreAllComments.Checked = true;

  for (int code = 0; code < kCommentSectionCount; ++code) {
    SectionComboBox.AddItem(kCommentSectionNames[code], code);
    if (code != csContextHelp) DefaultSection.AddItem(kCommentSectionNames[code], code);
  }
  AddDefaultTokens();

  HelpLanguage.Items.SetSorted(true);
  HelpLanguage.Text = "English (United Kingdom)";
  for (const CharSetEntry& c : kCharSets) CharSet.AddItem(c.name, c.number);
  CharSet.Text = "DEFAULT";
  CharSet.ItemIndex = CharSet.Items.IndexOf("DEFAULT");
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::FilesCreatedClick() {
  WinLanguagesGroup.Visible = WinFilesCreated.ItemIndex == fcSingleFilePerLanguage;
  HtmlHlpLanguagesGroup.Visible = HtmlHlpFilesCreated.ItemIndex == fcSingleFilePerLanguage;
  HtmlLanguagesGroup.Visible = HtmlFilesCreated.ItemIndex == fcSingleFilePerLanguage;
  ManLanguagesGroup.Visible = ManFilesCreated.ItemIndex == fcSingleFilePerLanguage;
}

void TOptionsForm::AddDefaultTokens() {
  if (TokenListBox.Items.Count() > 0) return;
  for (const DefaultToken& t : kDefaultTokens) TokenListBox.AddItem(t.token, t.value);
  DefaultSection.ItemIndex = csIgnored;
  DefaultSection.Text = kCommentSectionNames[csIgnored];
}

int TOptionsForm::TokenValue(const std::string& token) const {
  int index = TokenListBox.Items.IndexOf(token);
  return index < 0 ? -1 : TokenListBox.ItemValue(index);
}

}  // namespace qv
