/*
 * Builds a fresh TOptionsForm in each test and checks the state its construction leaves, with no
 * restore from a store. List positions double as section codes, and a token's number packs such a
 * code with a flag bit, so the order and count of entries are checked as well as their texts. Two
 * tests go on to change the form and then call AddDefaultTokens or FilesCreatedClick directly.
 */
#include "services/options.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(OptionsTest, CheckBoxDefaults) {
  struct Case {
    const char* name;
    // A pointer to member, so that one table can name the boxes of a form that is created only
    // later.
    TCheckBox TOptionsForm::*box;
    bool checked;
  };
  const Case cases[] = {
      {"IgnoreAllComments", &TOptionsForm::IgnoreAllComments, true},
      {"ModelMakerComments", &TOptionsForm::ModelMakerComments, false},
      {"SpecialCommentTokens", &TOptionsForm::SpecialCommentTokens, false},
      {"SpecialIgnoreTokens", &TOptionsForm::SpecialIgnoreTokens, false},
      {"JavaDoc", &TOptionsForm::JavaDoc, false},
      {"XmlDoc", &TOptionsForm::XmlDoc, false},
      {"PasDoc", &TOptionsForm::PasDoc, false},
      {"ImportProtectedFuncs", &TOptionsForm::ImportProtectedFuncs, true},
      {"ImportPrivateFuncs", &TOptionsForm::ImportPrivateFuncs, false},
      {"ImportLocalFuncs", &TOptionsForm::ImportLocalFuncs, false},
      {"ImportProtectedVars", &TOptionsForm::ImportProtectedVars, false},
      {"ImportPrivateVars", &TOptionsForm::ImportPrivateVars, false},
      {"ImportLocalVars", &TOptionsForm::ImportLocalVars, false},
      {"PtrButtsVars", &TOptionsForm::PtrButtsVars, true},
      {"NoPMEContents", &TOptionsForm::NoPMEContents, false},
      {"CheckOverview", &TOptionsForm::CheckOverview, true},
      {"CheckDelphiSyntax", &TOptionsForm::CheckDelphiSyntax, true},
      {"CheckBcbSyntax", &TOptionsForm::CheckBcbSyntax, true},
      {"CheckDescription", &TOptionsForm::CheckDescription, true},
      {"CheckComponent", &TOptionsForm::CheckComponent, true},
      {"NoComponentSyntax", &TOptionsForm::NoComponentSyntax, true},
      {"CheckCsSyntax", &TOptionsForm::CheckCsSyntax, false},
      {"ContentsBrowseSeq", &TOptionsForm::ContentsBrowseSeq, false},
      {"DontCompress", &TOptionsForm::DontCompress, false},
      {"SingleVclVersion", &TOptionsForm::SingleVclVersion, false},
      {"WinDelphiCheck", &TOptionsForm::WinDelphiCheck, false},
      {"HtmlCsCheck", &TOptionsForm::HtmlCsCheck, false},
      {"IgnoreNonSpacing", &TOptionsForm::IgnoreNonSpacing, false},
      {"KeepTokenText", &TOptionsForm::KeepTokenText, false},
  };
  TOptionsForm options;
  for (const Case& c : cases) EXPECT_EQ((options.*c.box).Checked, c.checked) << c.name;
  EXPECT_FALSE(options.ContentsBrowseSeq.Enabled);
  // These two are the text fields, not the check boxes with the plural names. Those boxes start
  // unchecked, and the fields start disabled with them.
  EXPECT_FALSE(options.SpecialCommentToken.Enabled);
  EXPECT_FALSE(options.SpecialIgnoreToken.Enabled);
}

TEST(OptionsTest, ChoiceAndTextDefaults) {
  TOptionsForm o;
  EXPECT_EQ(o.CommentPos.ItemIndex, 1);
  EXPECT_EQ(o.CommentPos.Items.at(1), "Comments &After declarations");
  EXPECT_EQ(o.FunctionComments.ItemIndex, 2);
  // The four output kinds offer the same choices in the same order, so one set of index constants
  // serves them all.
  for (const TRadioGroup* g :
       {&o.WinFilesCreated, &o.HtmlHlpFilesCreated, &o.ManFilesCreated, &o.HtmlFilesCreated}) {
    EXPECT_EQ(g->ItemIndex, 0);
    EXPECT_EQ(g->Items, (std::vector<std::string>{"Application file", "Single file per Language",
                                                  "Combined file"}));
  }
  EXPECT_EQ(o.WebOutputDir.Text, "Web");
  EXPECT_EQ(o.HelpLanguage.Text, "English (United Kingdom)");
  EXPECT_EQ(o.CharSet.Text, "DEFAULT");
  EXPECT_EQ(o.CharSet.Items.Count(), 20);
  // An entry's value is separate from its position: RUSSIAN carries 204 in a list of 20. A
  // position has to go through ItemValue, and a value through IndexOfValue.
  EXPECT_EQ(o.CharSet.ItemValue(o.CharSet.ItemIndex), 1);
  EXPECT_EQ(o.CharSet.ItemValue(o.CharSet.Items.IndexOf("RUSSIAN")), 204);
  EXPECT_EQ(o.CharSet.IndexOfValue(179), 2);  // the first entry carrying it
  EXPECT_EQ(o.UnfinishedNodeColor.SelectionColor, clRed);
  EXPECT_TRUE(o.HelpFileDefaultTopic.Items.Sorted());
  EXPECT_TRUE(o.HelpFileList.Items.Sorted());

  // Section lists: 13 names for a token, 12 for the default section.
  EXPECT_EQ(o.SectionComboBox.Items.Count(), 13);
  // Position 12 is also the number of the Context token in the default token list, and 11 that of
  // TopicId. The default section list stops at 11.
  EXPECT_EQ(o.SectionComboBox.Items[12], "Context Help");
  EXPECT_EQ(o.DefaultSection.Items.Count(), 12);
  EXPECT_EQ(o.DefaultSection.Items[11], "Topic Id");
  EXPECT_EQ(o.DefaultSection.ItemIndex, 0);  // "Ignored comment" with no stored settings
}

TEST(OptionsTest, DefaultTokenList) {
  TOptionsForm o;
  // 32771 is 0x8000 + 3: section code 3 with the flag that keeps the token's text. The other
  // values are bare section codes.
  const std::pair<const char*, int> expected[] = {
      {"Description", 2},      {"Overview", 1},  {"Parameters", 32771}, {"Return", 32771},
      {"Summary", 1},          {"SeeAlso", 7},   {"Keywords", 8},       {"LinkedTo", 9},
      {"LinkedToExample", 10}, {"TopicId", 11},  {"Context", 12},       {"PasExample", 6},
      {"CppExample", 4},       {"CsExample", 5},
  };
  ASSERT_EQ(o.TokenListBox.Items.Count(), 14);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(o.TokenListBox.Items[i], expected[i].first);
    EXPECT_EQ(o.TokenListBox.ItemValue(i), expected[i].second) << expected[i].first;
  }
  // The lookup ignores case, and TokenSectionCode strips the flag, which leaves 3 of 32771.
  EXPECT_EQ(TokenSectionCode(o.TokenValue("PARAMETERS")), csSyntax);
  EXPECT_TRUE(TokenKeepsText(o.TokenValue("Parameters")));
  EXPECT_FALSE(TokenKeepsText(o.TokenValue("Summary")));
  EXPECT_EQ(o.TokenValue("Unknown"), -1);

  // A list that already holds tokens is left alone.
  o.TokenListBox.Items.Clear();
  // One token is enough to stop AddDefaultTokens. It must then leave the default section alone
  // too, which is set to 3 because a reset would give 0.
  o.TokenListBox.AddItem("Note", csDescription);
  o.DefaultSection.ItemIndex = 3;
  o.AddDefaultTokens();
  EXPECT_EQ(o.TokenListBox.Items.Count(), 1);
  EXPECT_EQ(o.DefaultSection.ItemIndex, 3);
}

TEST(OptionsTest, LanguagesGroupShownOnlyForOneFilePerLanguage) {
  TOptionsForm o;
  EXPECT_FALSE(o.WinLanguagesGroup.Visible);
  EXPECT_TRUE(o.HtmlLanguagesGroup.Visible);  // until the first choice decides
  o.WinFilesCreated.ItemIndex = fcSingleFilePerLanguage;
  o.HtmlFilesCreated.ItemIndex = fcCombinedFile;
  o.ManFilesCreated.ItemIndex = fcSingleFilePerLanguage;
  // One call settles all four groups, each from its own choice. HtmlHlp keeps its first choice and
  // ends hidden, while Html goes from shown to hidden.
  o.FilesCreatedClick();
  EXPECT_TRUE(o.WinLanguagesGroup.Visible);
  EXPECT_FALSE(o.HtmlLanguagesGroup.Visible);
  EXPECT_TRUE(o.ManLanguagesGroup.Visible);
  EXPECT_FALSE(o.HtmlHlpLanguagesGroup.Visible);
}

}  // namespace
}  // namespace qv
