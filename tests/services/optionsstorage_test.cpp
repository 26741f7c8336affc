// The options dialog's user settings in the per-user store: the stored
// properties, the token numbers and the default section through the storage's
// hooks, and the page shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "services/options.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;

// Gives each test an empty settings store in a temporary folder, so that nothing stored by the
// user or by another test is read.
class OptionsStorageTest : public ::testing::Test {
 protected:
  std::string Ini() const { return Slurp(TRegistry::UserSettingsFile()); }
  // Stores one value without going through the form, as an earlier run could have left it. A
  // failed ASSERT ends only this helper, not the calling test.
  void WriteValue(const char* name, const char* value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(std::string("\\") + kOptionsStorageKey, true));
    reg.WriteString(name, value);
  }

  // Must stay above config_, whose initializer takes the folder's path; members are built in the
  // order of declaration.
  TempFolder home_;
  ScopedEnv config_{"XDG_CONFIG_HOME", home_.Path()};
};

TEST_F(OptionsStorageTest, NothingStoredGivesTheDefaultTokensAndTheProjectPage) {
  TOptionsForm form;
  form.TokenListBox.Items.Clear();  // what a cancelled edit of a never-stored list leaves
  form.TokenListBox.AddItem("Mine", csOverview);
  form.DefaultSection.ItemIndex = 5;
  // With no stored tokens the restore replaces the list and does not merge: Mine goes, the 14
  // defaults come, and the default section falls back from 5 to 0.
  form.ReportStorage.RestoreFormPlacement();
  ASSERT_EQ(form.TokenListBox.Items.Count(), 14);
  EXPECT_EQ(form.TokenListBox.Items[0], "Description");
  EXPECT_EQ(form.TokenValue("Parameters"), 32771);
  EXPECT_EQ(form.TokenValue("Mine"), -1);
  EXPECT_EQ(form.DefaultSection.ItemIndex, 0);
  EXPECT_EQ(form.DefaultSection.Text, "Ignored comment");
  EXPECT_EQ(form.ActivePage, pgProject);
  ASSERT_NE(form.OptionsTree.Selected(), nullptr);
  // The tree's selection follows the page: pgProject has the node Help Files.
  EXPECT_EQ(form.OptionsTree.Selected()->Text(), "Help Files");
}

// The whole stored section of the dialog's defaults.  QV_UPDATE_GOLDEN=1
// rewrites the expected file on purpose.
TEST_F(OptionsStorageTest, SavedDefaultsMatchTheGoldenSection) {
  TOptionsForm form;
  form.ReportStorage.RestoreFormPlacement();
  form.ReportStorage.SaveFormPlacement();
  // The macro is joined to the text at compile time, so it has to be defined as a string literal.
  const std::string golden = QV_FIXTURES_DIR "/services/options1_defaults.ini";
  if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    // Binary mode keeps the CRLF line ends. The temporary stream is closed at the end of this
    // statement, before Slurp reads the file, so an update run compares the output with itself.
    std::ofstream(golden, std::ios::binary) << Ini();
  }
  EXPECT_EQ(Ini(), Slurp(golden));
}

// Every stored setting changed from its default: each value name and the text
// of each value as stored files hold them.  QV_UPDATE_GOLDEN=1 rewrites the
// expected file on purpose.
TEST_F(OptionsStorageTest, SavedChangesMatchTheGoldenSection) {
  TOptionsForm form;
  // Has to come before the changes, which it would otherwise overwrite.
  form.ReportStorage.RestoreFormPlacement();
  form.ActivePage = pgView;
  form.CommentPos.ItemIndex = 0;
  form.FunctionComments.ItemIndex = 1;
  form.SpecialCommentToken.Text.assign(
      1, '!');  // not "= \"!\"": GCC 12 warns of an overlap in Release
  // Blanks at both ends and a byte that is not valid UTF-8: the golden file pins how such text is
  // stored.
  form.SpecialIgnoreToken.Text = " #\xE9 ";
  form.IndexSeparators.Text = ".:";
  form.ProxyLoginEdit.Text = "me";
  form.ProxyServerEdit.Text = "proxy:8080";
  // Flipping instead of setting makes each box differ from its default, whatever that default is.
  for (TCheckBox* box : {&form.SpecialCommentTokens,
                         &form.SpecialIgnoreTokens,
                         &form.JavaDoc,
                         &form.XmlDoc,
                         &form.IgnoreAllComments,
                         &form.NoPMEContents,
                         &form.ModelMakerComments,
                         &form.IgnoreSymbols,
                         &form.IgnoreNonSpacing,
                         &form.ContentsBrowseSeq,
                         &form.PtrButtsVars,
                         &form.ImportPrivateFuncs,
                         &form.ImportProtectedVars,
                         &form.ImportLocalFuncs,
                         &form.ImportProtectedFuncs,
                         &form.ImportPrivateVars,
                         &form.ImportLocalVars,
                         &form.CheckBcbSyntax,
                         &form.CheckComponent,
                         &form.CheckCsSyntax,
                         &form.CheckDelphiSyntax,
                         &form.CheckDescription,
                         &form.CheckOverview,
                         &form.NoComponentSyntax,
                         &form.PasDoc})
    box->Checked = !box->Checked;
  form.TokenListBox.Items.Clear();
  form.TokenListBox.AddItem("Remarks", csDescription | kKeepTokenTextFlag);
  form.DefaultSection.ItemIndex = csOverview;
  form.ReportStorage.SaveFormPlacement();
  const std::string golden = QV_FIXTURES_DIR "/services/options1_changed.ini";
  if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    std::ofstream(golden, std::ios::binary) << Ini();
  }
  EXPECT_EQ(Ini(), Slurp(golden));
}

TEST_F(OptionsStorageTest, TokensSectionsAndFlagsSurviveARestart) {
  {
    // This form is destroyed before the second one is built, so changed settings that the second
    // shows can only come from the store.
    TOptionsForm form;
    form.TokenListBox.Items.Clear();
    form.TokenListBox.AddItem("Remarks", csDescription | kKeepTokenTextFlag);
    form.TokenListBox.AddItem("Example", csDelphiExample);
    // The list position is the section code, so the constant can be assigned directly.
    form.DefaultSection.ItemIndex = csOverview;
    form.ImportLocalVars.Checked = true;
    form.CommentPos.ItemIndex = 0;
    form.ActivePage = pgView;
    form.ReportStorage.SaveFormPlacement();
  }
  TOptionsForm form;
  form.ReportStorage.RestoreFormPlacement();
  ASSERT_EQ(form.TokenListBox.Items.Count(), 2);
  // The flag is written as a number here, so changing kKeepTokenTextFlag, which would misread
  // files already stored, fails the test.
  EXPECT_EQ(form.TokenValue("Remarks"), 0x8000 | csDescription);
  EXPECT_EQ(form.TokenValue("Example"), csDelphiExample);
  EXPECT_EQ(form.DefaultSection.ItemIndex, csOverview);
  EXPECT_TRUE(form.ImportLocalVars.Checked);
  EXPECT_EQ(form.CommentPos.ItemIndex, 0);
  EXPECT_EQ(form.ActivePage, pgView);
  EXPECT_EQ(form.OptionsTree.Selected()->Text(), "View");
}

TEST_F(OptionsStorageTest, AClearTextPasswordIsNeverReadAndGoesAtTheNextSave) {
  WriteValue(kProxyPasswordValue, "secret");
  // Stored next to the password to show that the restore does read the store, so the empty
  // password field below is not just the result of a store that was never opened.
  WriteValue("ProxyLoginEdit_Text", "me");
  TOptionsForm form;
  form.ReportStorage.RestoreFormPlacement();
  EXPECT_EQ(form.ProxyLoginEdit.Text, "me");
  EXPECT_EQ(form.ProxyPasswordEdit.Text, "");
  // A typed password checks the other direction: the save must drop the old value without writing
  // the new one, so neither text nor the value's name may be left in the file.
  form.ProxyPasswordEdit.Text = "typed";
  form.ReportStorage.SaveFormPlacement();
  EXPECT_EQ(Ini().find("secret"), std::string::npos);
  EXPECT_EQ(Ini().find("typed"), std::string::npos);
  EXPECT_EQ(Ini().find(kProxyPasswordValue), std::string::npos);
}

}  // namespace
}  // namespace qv
