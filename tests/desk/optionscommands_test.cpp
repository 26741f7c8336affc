// The options dialog without a display: the "Help File Options" cycle, the
// page handlers, the help windows and the template variables, with the
// dialog's modal run replaced by a function that edits and answers.
#include "desk/optionscommands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/tempfolder.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "model/rtfprops.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/secretstore.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;

// Shared setup for the tests below: a temporary folder stands in for settings, data and templates,
// and the real options form is built but not shown modally. Tests either run the whole show, edit
// and answer cycle through Options, or call a page handler directly after setting the controls it
// reads. Much of the state is global (OptionsForm, QuorvelForm, the secret store, the runner), so
// the destructor has to put back what the constructor and the tests install.
class OptionsCommandsTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so the environment variables already point into
  // the temporary folder when the form is built and the user options are read. RestoreUserOptions
  // comes last because it needs the constructed form.
  OptionsCommandsTest() {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    SetDataFolder(tmp_.Path() + "/data/");
    tmp_.Write("templates/Normal/main.rtf", "");
    tmp_.Write("templates/Manual/main.rtf", "");
    tmp_.Write("templates/Web Export/main.htm", "");
    // SetSecretStore hands back the store it replaces. The fixture owns that one until the
    // destructor reinstalls it.
    previousStore_ = SetSecretStore(std::make_unique<TMemorySecretStore>());
    project_.Settings = TProjectSettings::NewProject();
    ConstructOptionsForm();
    RestoreUserOptions();  // the main window's first show
  }
  // This body runs before the members are destroyed. The runner and the sizer factory may hold
  // references to locals of a finished test, so both are emptied here.
  ~OptionsCommandsTest() override {
    SetOptionsDialogRunner({});
    SetHelpWindowAutoSizeFactory({});
    SetSecretStore(std::move(previousStore_));
    SetDataFolder("");
    MainFormHooks() = {};
  }

  // Runs "Help File Options"; `edit` plays the user, `result` closes the dialog.
  void Options(const std::function<void(TOptionsForm&)>& edit, int result) {
    // The runner captures both parameters by reference, so it is valid only while this call is
    // running. The next call to Options installs its own.
    SetOptionsDialogRunner([&] {
      edit(*OptionsForm);
      return result;
    });
    // The runner is called from inside this handler, after the form has been loaded and before the
    // result is acted on. An edit function can therefore read what the user would see first and
    // then change it.
    OptionsButtonClick();
  }
  TOptionsForm& O() { return *OptionsForm; }
  TProjectSettings& P() { return project_.Settings; }
  std::string Ini() const { return Slurp(TRegistry::UserSettingsFile()); }
  // Joins text and image index, so that a node that keeps its caption but gets the wrong picture
  // also fails the comparison.
  std::vector<std::string> TreeTexts() {
    std::vector<std::string> texts;
    for (TTreeNode* n = O().OptionsTree.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      texts.push_back(n->Text() + ":" + std::to_string(n->ImageIndex()));
    return texts;
  }
  std::vector<std::string> Items(const TStringList& list) {
    return std::vector<std::string>(list.begin(), list.end());
  }

  // Must stay the first member: the environment settings below build their values from its path,
  // and being declared first it is destroyed last, after everything that uses the folder.
  TempFolder tmp_;
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.Path() + "/config"};
  ScopedEnv wine_{"WINEPREFIX", tmp_.Path() + "/wine"};
  ScopedEnv templates_{"QUORVELTEMPLATES", tmp_.Path() + "/templates/"};
  ScopedEnv noBus_{"DBUS_SESSION_BUS_ADDRESS", ""};
  GlobalsScope globals_;
  TOpenProject project_;
  HeadlessDialogs* dialogs_ = nullptr;
  std::unique_ptr<TSecretStore> previousStore_;
};

// ---------------------------------------------------------------------------
// The cycle

TEST_F(OptionsCommandsTest, UnreachablePagesAreGoneAtEveryShow) {
  // The number after the colon is the node's image index, not its position: "Language" is third in
  // the list but carries 10.
  const std::vector<std::string> expected = {"Help Files:0",     "WinHelp:1",   "Language:10",
                                             "Extra Files:6",    "Windows:11",  "Html Export:4",
                                             "Topic Footer:13",  "Importing:7", "Comments:8",
                                             "Comment Tokens:9", "View:5",      "Web Access:14"};
  Options([](TOptionsForm&) {}, mrCancel);
  EXPECT_EQ(TreeTexts(), expected);
  // The second show starts from a tree that has already been pruned once. It must neither lose
  // further pages nor bring back the removed ones.
  Options([](TOptionsForm&) {}, mrOk);
  EXPECT_EQ(TreeTexts(), expected);
}

TEST_F(OptionsCommandsTest, CancelRestoresAndOkStoresAUserSetting) {
  Options([](TOptionsForm& o) { o.ImportLocalVars.Checked = true; }, mrCancel);
  EXPECT_FALSE(O().ImportLocalVars.Checked);
  EXPECT_NE(Ini().find("ImportLocalVars_Checked=False"), std::string::npos);
  Options([](TOptionsForm& o) { o.ImportLocalVars.Checked = true; }, mrOk);
  EXPECT_TRUE(O().ImportLocalVars.Checked);
  EXPECT_NE(Ini().find("ImportLocalVars_Checked=True"), std::string::npos);
  // A script's change that was never stored reverts at the next show.
  O().ImportLocalVars.Checked = false;
  bool shown = true;
  // The value is read inside the runner because it is the state at the moment of showing that
  // matters, not the state after Cancel.
  Options([&](TOptionsForm& o) { shown = o.ImportLocalVars.Checked; }, mrCancel);
  EXPECT_TRUE(shown);
}

TEST_F(OptionsCommandsTest, ANewProjectShowsTheTwinsAndOkCopiesBackInOrder) {
  // The dialog's own initial states are never seen: the twins' are.
  O().CreateHelpIfErrors.Checked = true;
  // White differs from the red expected below, so the check can tell a colour loaded at the show
  // from one merely left in the dialog.
  O().UnfinishedNodeColor.SelectionColor = clWhite;
  std::vector<bool> twins;
  TColor colour = 0;
  Options(
      [&](TOptionsForm& o) {
        // The boxes are read before the edits that follow, since HelpAddEventTypes is in this list
        // and is checked further down.
        for (TCheckBox* b : {&o.IgnorePropFuncs, &o.ImportIgnoreGetSet, &o.HelpIgnorePropGetSet,
                             &o.HelpAddEventTypes, &o.CreateHelpIfErrors,
                             &o.HelpIgnoreProtectedMethods, &o.CreateDestroyInherited})
          twins.push_back(b->Checked);
        colour = o.UnfinishedNodeColor.SelectionColor;
        o.HelpAddEventTypes.Checked = true;
        o.HelpFileTitle.Text = "Lib Help";
        o.HelpFileCitation.Text = "From Lib";
        o.WinHelpTemplate.Text = "Manual";
        o.DontCompress.Checked = true;
        o.Footer.Text = "foot";
      },
      mrOk);
  // CreateHelpIfErrors was checked on the form before the show, so its false here proves that the
  // load overwrote it.
  EXPECT_EQ(twins, std::vector<bool>(7, false));
  EXPECT_EQ(colour, clRed);
  // This option goes back to its twin on the main form, while the title, citation, template,
  // compression and footer go to the project settings.
  EXPECT_TRUE(QuorvelForm->HelpAddEventTypes.Checked);
  EXPECT_EQ(P().HelpTitle, "Lib Help");
  EXPECT_EQ(P().Citation, "From Lib");
  EXPECT_EQ(P().WinHelpTemplate, "Manual");
  EXPECT_TRUE(P().DontCompress);
  EXPECT_EQ(P().Footer, "foot");
  // No contents node: nothing to mark modified.
  EXPECT_FALSE(QuorvelForm->ProjectModified);
}

TEST_F(OptionsCommandsTest, CancelCopiesNothingAndOkMarksOnlyAProjectWithContents) {
  Options([](TOptionsForm& o) { o.HelpFileTitle.Text = "Changed"; }, mrCancel);
  EXPECT_EQ(P().HelpTitle, "");
  // One node is enough to give the project contents. The two shows after it edit nothing, so the
  // modified mark depends on the answer and the node, not on a real change.
  QuorvelForm->ContentsTree.Items.AddChild(nullptr, "Book");
  Options([](TOptionsForm&) {}, mrCancel);
  EXPECT_FALSE(QuorvelForm->ProjectModified);
  Options([](TOptionsForm&) {}, mrOk);
  EXPECT_TRUE(QuorvelForm->ProjectModified);
}

// The project stores the number attached to an entry, not its position in the list. A number that
// no entry carries must survive OK, or opening the dialog would silently change the project.
TEST_F(OptionsCommandsTest, CharacterSetsAndLanguagesTravelByTheirNumbers) {
  struct Case {
    int charset;
    const char* shown;  // "" for no selection
    int stored;         // what OK writes back
  };
  const Case cases[] = {
      {99, "", 99},  // no entry carries it: unchanged
      {179, "ARABIC Traditional", 179},
      {180, "ARABIC User", 180},
      {0, "ANSI", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    P().Charset = c.charset;
    std::string shown;
    // The text counts only when an entry is selected, so that text left in the box is not mistaken
    // for a selection.
    Options([&](TOptionsForm& o) { shown = o.CharSet.ItemIndex >= 0 ? o.CharSet.Text : ""; }, mrOk);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(P().Charset, c.stored);
    // OK also passes the number on to the font table, even for 99, which has no entry to select.
    EXPECT_EQ(FontTable.Charset, c.stored);
  }
  // Choosing "ARABIC User" stores 180 and reopens on it.
  Options([](TOptionsForm& o) { o.CharSet.ItemIndex = o.CharSet.Items.IndexOf("ARABIC User"); },
          mrOk);
  // The last case of the loop left the character set at 0, so 180 can only come from the choice
  // just made.
  EXPECT_EQ(P().Charset, 180);
  std::string shown;
  Options([&](TOptionsForm& o) { shown = o.CharSet.Text; }, mrCancel);
  EXPECT_EQ(shown, "ARABIC User");

  // No language table here: the project's language cannot be shown and stays.
  P().HelpLanguage = 2057;
  // The index is checked inside the runner. With nothing selected, OK has no number to take and
  // leaves 2057 in the project.
  Options([](TOptionsForm& o) { EXPECT_EQ(o.HelpLanguage.ItemIndex, -1); }, mrOk);
  EXPECT_EQ(P().HelpLanguage, 2057);
}

// The stored folder lies below the project's own folder, so ".../lib/Web/" is shown as "Web",
// without the closing slash. On the way back the typed text is stored as it is and not expanded to
// a full path.
TEST_F(OptionsCommandsTest, OutputFolderIsShownRelativeAndTakenAsTyped) {
  QuorvelForm->ProjectFileName = tmp_.Path() + "/lib/Lib.tpc";
  QuorvelForm->HtmlDirectory = tmp_.Path() + "/lib/Web/";
  std::string shown;
  Options(
      [&](TOptionsForm& o) {
        shown = o.WebOutputDir.Text;
        o.WebOutputDir.Text = "Html Out";
      },
      mrOk);
  EXPECT_EQ(shown, "Web");
  EXPECT_EQ(QuorvelForm->HtmlDirectory, "Html Out");
}

TEST_F(OptionsCommandsTest, OkKeepsTheProjectsSortOptions) {
  // The user's stored ones differ from the project's.
  O().IgnoreSymbols.Checked = true;
  O().IndexSeparators.Text = ";";
  // Writes the checked box and ";" to the user's settings. These are the values that would reach
  // the project if the show or OK preferred the user's options to the project's.
  SaveUserOptions();
  P().IgnoreSymbols = false;
  P().IndexSeparators = ",:";
  bool shownSymbols = true;
  Options([&](TOptionsForm& o) { shownSymbols = o.IgnoreSymbols.Checked; }, mrOk);
  EXPECT_FALSE(shownSymbols);
  EXPECT_FALSE(P().IgnoreSymbols);
  EXPECT_EQ(P().IndexSeparators, ",:");
  Options([](TOptionsForm& o) { o.IgnoreSymbols.Checked = true; }, mrCancel);
  EXPECT_FALSE(P().IgnoreSymbols);
}

TEST_F(OptionsCommandsTest, ProxyPasswordNeverReachesTheSettingsFile) {
  std::string note;
  Options(
      [&](TOptionsForm& o) {
        // The note depends on the store in use. With the in-memory one it has to tell the user
        // that the password lasts only as long as the program runs.
        note = o.ProxyPasswordNote;
        o.ProxyServerEdit.Text = "proxy:8080";
        o.ProxyPasswordEdit.Text = "s3cret";
      },
      mrOk);
  EXPECT_NE(note.find("until Quorvel ends"), std::string::npos);
  EXPECT_EQ(SecretStore().Lookup(kProxyPasswordSecret), "s3cret");
  // Shown again in this run; never on disk.
  std::string shown;
  Options([&](TOptionsForm& o) { shown = o.ProxyPasswordEdit.Text; }, mrCancel);
  EXPECT_EQ(shown, "s3cret");
  EXPECT_EQ(Ini().find("s3cret"), std::string::npos);
  // The server name proves that the proxy settings were written at all. Without it, the missing
  // password would say little.
  EXPECT_NE(Ini().find("proxy:8080"), std::string::npos);

  // A restart without a keyring: the store and the field are empty again.
  SetSecretStore(std::make_unique<TMemorySecretStore>());
  // The form object outlives the simulated restart, so its field has to be emptied by hand before
  // the options are restored.
  O().ProxyPasswordEdit.Text.clear();
  RestoreUserOptions();
  Options([&](TOptionsForm& o) { shown = o.ProxyPasswordEdit.Text; }, mrCancel);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(Ini().find("s3cret"), std::string::npos);

  // With a keyring that keeps it: an emptied field clears it.
  SecretStore().Store(kProxyPasswordSecret, "old");
  Options([](TOptionsForm& o) { o.ProxyPasswordEdit.Text.clear(); }, mrOk);
  // The entry itself must be gone, which is different from an entry that holds an empty text.
  EXPECT_FALSE(SecretStore().Lookup(kProxyPasswordSecret));
}

// ---------------------------------------------------------------------------
// Page handlers

TEST_F(OptionsCommandsTest, CommentTokenHandlers) {
  TOptionsForm& o = O();
  OptionsFormShow();
  const int count = o.TokenListBox.Items.Count();
  // An existing token (any letter case) adds nothing; nor does an empty name.
  for (const char* typed : {"overview", "   "}) {
    o.TokenName.Text = typed;
    TokenNameChange();
    EXPECT_FALSE(o.AddTokenButton.Enabled) << typed;
    // The handler has to repeat the check itself, because a disabled button does not keep this
    // call out.
    AddTokenButtonClick();  // Enter reaches it all the same
    EXPECT_EQ(o.TokenListBox.Items.Count(), count) << typed;
  }
  // A new one takes the section and the flag shown.
  o.TokenName.Text = " Remarks ";
  TokenNameChange();
  // While a new name is being typed, Enter has to add the token and not close the dialog, so the
  // default moves from OK to Add. It returns to OK once the token is in.
  EXPECT_TRUE(o.AddTokenButton.Enabled && o.AddTokenButton.Default);
  EXPECT_FALSE(o.OptionsOk.Default);
  o.SectionComboBox.ItemIndex = csDescription;
  o.KeepTokenText.Checked = true;
  AddTokenButtonClick();
  // A token's value is the section number combined with the keep-text flag. The name was typed
  // with blanks around it and is found without them, so it is trimmed on adding.
  EXPECT_EQ(o.TokenValue("Remarks"), csDescription | kKeepTokenTextFlag);
  EXPECT_TRUE(o.OptionsOk.Default);
  EXPECT_FALSE(o.AddTokenButton.Enabled);
  // Replace keeps the section and the flag.
  o.TokenListBox.ItemIndex = o.TokenListBox.Items.IndexOf("Parameters");
  TokenListBoxClick();
  EXPECT_EQ(o.SectionComboBox.ItemIndex, csSyntax);
  EXPECT_TRUE(o.KeepTokenText.Checked);
  o.TokenName.Text = "Params";
  TokenNameChange();
  ReplaceTokenButtonClick();
  EXPECT_EQ(o.TokenValue("Params"), csSyntax | kKeepTokenTextFlag);
  // TokenValue gives -1 for an unknown name, so the old token was renamed and not copied.
  EXPECT_EQ(o.TokenValue("Parameters"), -1);
  // Changing the section of the selected token.
  o.SectionComboBox.ItemIndex = csKeywords;
  SectionComboBoxChange();
  // Only the section part is replaced; the flag that came from "Parameters" is still set.
  EXPECT_EQ(o.TokenValue("Params"), csKeywords | kKeepTokenTextFlag);
  // Deleting down to the last one.
  o.TokenListBox.ItemIndex = o.TokenListBox.Items.Count() - 1;
  DeleteTokenButtonClick();
  // Nothing follows the deleted last entry, so the selection moves up to the new last one. The
  // loop below relies on this: each delete needs a selection left by the one before.
  EXPECT_EQ(o.TokenListBox.ItemIndex, o.TokenListBox.Items.Count() - 1);
  while (o.TokenListBox.Items.Count() > 0) DeleteTokenButtonClick();
  EXPECT_EQ(o.TokenListBox.ItemIndex, -1);
  EXPECT_EQ(o.TokenName.Text, "");
  EXPECT_FALSE(o.DeleteTokenButton.Enabled || o.ReplaceTokenButton.Enabled);
  EXPECT_FALSE(o.KeepTokenText.Enabled || o.SectionComboBox.Enabled);
}

TEST_F(OptionsCommandsTest, ExtraHelpFiles) {
  TOptionsForm& o = O();
  // The queued answer mixes both kinds of path separator. Only the file name is kept in either
  // case.
  dialogs_->PushFiles({"/a/Lib.hlp", "C:\\Help\\Other.hlp"});
  AddFileClick();
  // "LIB.HLP" from another folder counts as the "Lib.hlp" already listed, because names are
  // compared without folder and letter case. Only "Third.hlp" is added, and it becomes the sole
  // selection.
  dialogs_->PushFiles({"/b/LIB.HLP", "/b/Third.hlp"});
  AddFileClick();
  EXPECT_EQ(Items(o.HelpFileList.Items),
            (std::vector<std::string>{"Lib.hlp", "Other.hlp", "Third.hlp"}));
  EXPECT_TRUE(o.HelpFileList.IsSelected(2));
  EXPECT_EQ(o.HelpFileList.SelCount(), 1);
  EXPECT_EQ(dialogs_->Asked().back().Text, "Add Help file to project");
  // Deleting a multi-selection selects the entry now at the lowest index.
  o.HelpFileList.Selected = {false, true, true};
  // Entries 1 and 2 go. Nothing is left at index 1, so the selection falls back to 0 and the
  // delete button stays enabled.
  DelFileClick();
  EXPECT_EQ(Items(o.HelpFileList.Items), std::vector<std::string>{"Lib.hlp"});
  EXPECT_TRUE(o.HelpFileList.IsSelected(0));
  EXPECT_TRUE(o.DelFile.Enabled);
  DelFileClick();
  EXPECT_EQ(o.HelpFileList.Items.Count(), 0);
  EXPECT_FALSE(o.DelFile.Enabled);
}

TEST_F(OptionsCommandsTest, CheckBoxRules) {
  TOptionsForm& o = O();
  o.JavaDoc.Checked = true;
  o.XmlDoc.Checked = true;
  // The handler is told which box was clicked. With two boxes checked, it is this argument that
  // decides that JavaDoc gives way and XmlDoc stays.
  DocTypeClick(&o.XmlDoc);
  EXPECT_FALSE(o.JavaDoc.Checked);
  EXPECT_TRUE(o.XmlDoc.Checked);
  o.XmlDoc.Checked = false;
  DocTypeClick(&o.XmlDoc);  // unchecking touches nothing else
  EXPECT_FALSE(o.JavaDoc.Checked || o.XmlDoc.Checked || o.PasDoc.Checked);

  o.CheckComponent.Checked = false;
  CheckComponentClick();
  EXPECT_FALSE(o.NoComponentSyntax.Enabled);
  o.SpecialCommentTokens.Checked = true;
  SpecialCommentTokensClick();
  EXPECT_TRUE(o.SpecialCommentToken.Enabled);
  EXPECT_FALSE(o.SpecialIgnoreToken.Enabled);

  o.WinFilesCreated.ItemIndex = fcSingleFilePerLanguage;
  o.HtmlFilesCreated.ItemIndex = fcCombinedFile;
  // One handler serves both formats, yet each group follows its own list: one file per language
  // shows the WinHelp languages, while a combined file hides the HTML ones.
  o.FilesCreatedClick();
  EXPECT_TRUE(o.WinLanguagesGroup.Visible);
  EXPECT_FALSE(o.HtmlLanguagesGroup.Visible);
}

TEST_F(OptionsCommandsTest, LanguagesFromTheMachineOrFromTheTable) {
  TComboBox languages;
  tmp_.Write("data/Rfc1766.txt",
             "0409=en-us;English (United States)\r\n0809=en-gb;English (United Kingdom)\r\n");
  // No registry file exists yet, so the table in the data folder is used. Its keys are hexadecimal
  // and the list is sorted by name, which puts 0809 before 0409.
  FillHelpLanguages(languages);
  EXPECT_EQ(Items(languages.Items),
            (std::vector<std::string>{"English (United Kingdom)", "English (United States)"}));
  EXPECT_EQ(languages.ItemValue(0), 0x0809);

  tmp_.Write("wine/system.reg",
             "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
             "[Software\\\\Classes\\\\MIME\\\\Database\\\\Rfc1766] 1234567890\n"
             "\"0407\"=\"de;German (Germany)\"\n"
             "\"0413\"=\"Dutch\"\n"
             "\"040c\"=\"fr;French (France)\"\n"
             "\"junk\"=\"x;Not a language\"\n");
  // The registry section now replaces the table, and refilling the same box drops the earlier
  // entries. "Dutch" has no semicolon and is taken whole, while "junk" is not a hexadecimal number
  // and is skipped.
  FillHelpLanguages(languages);
  EXPECT_EQ(Items(languages.Items),
            (std::vector<std::string>{"Dutch", "French (France)", "German (Germany)"}));
  EXPECT_EQ(languages.ItemValue(languages.Items.IndexOf("French (France)")), 0x040C);
}

TEST_F(OptionsCommandsTest, TheShippedTableOffersTheDefaultLanguage) {
  SetDataFolder(QV_SOURCE_DIR "/data/");
  TComboBox languages;
  FillHelpLanguages(languages);
  const int uk = languages.Items.IndexOf("English (United Kingdom)");
  // Stops the test here if the name is missing, since the next line would otherwise ask for the
  // value at index -1.
  ASSERT_GE(uk, 0);
  EXPECT_EQ(languages.ItemValue(uk), 2057);
}

// ---------------------------------------------------------------------------
// Help windows

class WindowPageTest : public OptionsCommandsTest {
 protected:
  // Shows the WinHelp "Windows" page as the tree does.
  void ShowWindowPage() {
    // The fields are filled from WinHelpWindows on the way to this page, so a test that wants its
    // own lines must set them before calling this.
    OptionsFormShow();
    O().SetActivePage(pgWindowDetails);
  }
  // Leaves a field: what the page stores.
  void Leave() { SaveWindowChanges(); }
  void Choose(const char* name) {
    SelectWindow(name);
    SelWindowChange();
  }
  // Moves the selection only; the fields follow when SelWindowChange runs, as it does in Choose.
  void SelectWindow(const char* name) {
    O().SelWindow.ItemIndex = O().SelWindow.Items.IndexOf(name);
  }
};

TEST_F(WindowPageTest, ANewProjectShowsTheDefaultsAndStoresNothingUntilAFieldIsLeft) {
  ShowWindowPage();
  TOptionsForm& o = O();
  EXPECT_EQ(Items(o.SelWindow.Items), (std::vector<std::string>{"Main", "Pme", "Example"}));
  EXPECT_EQ(o.WindowTitle.Text, "");
  for (TMemo* e : {&o.WindowLeft, &o.WindowTop, &o.WindowWidth, &o.WindowHeight})
    EXPECT_EQ(e->Text, "0");
  EXPECT_EQ(o.NonScrollColorPick.SelectionColor, clWhite);
  EXPECT_EQ(o.ScrollColorPick.SelectionColor, clWhite);
  EXPECT_FALSE(o.UseBorlandDefaults.Checked);
  EXPECT_FALSE(o.WindowTitle.ReadOnly);
  EXPECT_TRUE(o.WindowAuto.Enabled);
  EXPECT_EQ(o.WinHelpWindows, "");

  o.WindowTitle.Text = "Help";
  Leave();
  // Leaving a field writes a line for all three windows. Main, the one on show, gets the values of
  // the fields, including white as 16777215. The other two get zeros, state 4 and no colours.
  EXPECT_EQ(o.WinHelpWindows,
            "Main=\"Help\",(0,0,0,0),0,(r16777215),(r16777215),0\r\n"
            "Pme=\"\",(0,0,0,0),4,\r\n"
            "Example=\"\",(0,0,0,0),4,\r\n");
}

TEST_F(WindowPageTest, LinesReadAndWrittenBack) {
  O().WinHelpWindows =
      "Main=\"Lib\",(1,2,3,4),2,(r255),(r65280),1\r\n"
      "Pme=\"Members\",(5,6,7,8),0,(r1),(r2),0\r\n";
  ShowWindowPage();
  TOptionsForm& o = O();
  EXPECT_EQ(o.WindowTitle.Text, "Lib");
  EXPECT_EQ(o.WindowWidth.Text, "3");
  // The first colour of a line belongs to the scrolling area and the second to the non-scrolling
  // one, although the non-scrolling colour is painted in the top panel.
  EXPECT_EQ(o.ScrollColorPick.SelectionColor, 255u);
  EXPECT_EQ(o.NonScrollColorPick.SelectionColor, 65280u);
  EXPECT_EQ(o.ColorPanelTop, 65280u);
  // State and stay-on-top come back as 0.
  Leave();
  EXPECT_EQ(o.WinHelpWindows.substr(0, o.WinHelpWindows.find('\r')),
            "Main=\"Lib\",(1,2,3,4),0,(r255),(r65280),0");
  // A name with no line of its own leaves the shown values as they were.
  o.SelWindow.Items.Add("Ghost");
  // "Ghost" is added to the list only, so there is no line to read and the title of Main remains
  // on show.
  Choose("Ghost");
  EXPECT_EQ(o.WindowTitle.Text, "Lib");
}

TEST_F(WindowPageTest, SystemColoursAndQuotes) {
  ShowWindowPage();
  TOptionsForm& o = O();
  o.NonScrollColorPick.SelectionColor = clInfoBk;
  ColorChange(&o.NonScrollColorPick);
  // This one system colour is replaced by a fixed value, 14811135, both in the picker and in the
  // stored line.
  EXPECT_EQ(o.NonScrollColorPick.SelectionColor, kInfoBkColor);
  EXPECT_NE(o.WinHelpWindows.find("(r14811135),0\r\n"), std::string::npos);
  o.ScrollColorPick.SelectionColor = 0x8000000F;  // button face
  ColorChange(&o.ScrollColorPick);
  // Other system colours keep their number, written as a signed 32-bit value: 0x8000000F becomes
  // -2147483648 + 15 = -2147483633.
  EXPECT_NE(o.WinHelpWindows.find("(r-2147483633),(r14811135)"), std::string::npos);
  EXPECT_EQ(o.ColorPanelBottom, 0x8000000Fu);

  const std::string before = o.WinHelpWindows;
  o.WindowTitle.Text = "A \"quoted\" title";
  // The title is stored between quotation marks, so one that contains them is refused. The lines
  // stay as they were and the user gets an error message.
  EXPECT_FALSE(SaveWindowChanges());
  EXPECT_EQ(o.WinHelpWindows, before);
  EXPECT_EQ(dialogs_->Asked().back().Type, mtError);
}

// A sizing window at 1920 x 1080 where the user moves and resizes it.
struct FakeSizer : THelpWindowAutoSize {
  // Points to a variable of the test and must be set before Execute, which records there the
  // rectangle it was given.
  TSizingRect* seen;
  TSizingRect result;
  bool ok = true;
  bool positionKnown = true;
  int ScreenWidth() const override { return 1920; }
  int ScreenHeight() const override { return 1080; }
  bool keep = false;  // OK without moving the window
  // Records the incoming rectangle first, then overwrites it unless keep is set. The flag known
  // tells the caller whether the left and top values can be used.
  bool Execute(TSizingRect& rect, TColor, TColor, bool& known) override {
    *seen = rect;
    if (!keep) rect = result;
    known = positionKnown;
    return ok;
  }
};

// Window positions are stored in units of 1/1024 of the screen in both directions. Left 210 goes
// out as 210 * 1920 / 1024 = 393 pixels, and a result of 960 comes back as 960 * 1024 / 1920 =
// 512.
TEST_F(WindowPageTest, AutoSizesFromTheDefaultGeometryOfTheName) {
  struct Case {
    bool positionKnown;
    const char* expected;
  };
  const Case cases[] = {
      {true, "Pme=\"\",(512,512,256,256),0,(r16777215),(r16777215),0"},
      {false, "Pme=\"\",(210,350,256,256),0,(r16777215),(r16777215),0"},  // Wayland
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.positionKnown);
    // The previous case stored a line for Pme. Without this, the second case would start from that
    // geometry and not from the default of the name.
    O().WinHelpWindows.clear();
    ShowWindowPage();
    Choose("Pme");
    TSizingRect seen;
    SetHelpWindowAutoSizeFactory([&] {
      auto sizer = std::make_unique<FakeSizer>();
      sizer->seen = &seen;
      sizer->result = {960, 540, 480, 270};
      sizer->positionKnown = c.positionKnown;
      return sizer;
    });
    WindowAutoClick();
    // Pme's default 210, 350, 210, 600 in screen pixels.
    EXPECT_EQ(seen.Left, 210 * 1920 / 1024);
    EXPECT_EQ(seen.Top, 350 * 1080 / 1024);
    EXPECT_EQ(seen.Width, 210 * 1920 / 1024);
    EXPECT_EQ(seen.Height, 600 * 1080 / 1024);
    TStringList lines;
    lines.SetText(O().WinHelpWindows);
    // The lines keep the order of the window list, so Pme is the second. With an unknown position
    // it keeps its default 210 and 350 and takes only the new size.
    EXPECT_EQ(lines[1], c.expected);
  }
}

TEST_F(WindowPageTest, AutoThenOkWithoutAMoveKeepsTheNumbers) {
  // 425 units are 796.875 pixels at 1920: down to 796, and back 424.53.
  O().WinHelpWindows = "Main=\"Help\",(425,350,580,615),0,(r16777215),(r16777215),0\r\n";
  ShowWindowPage();
  Choose("Main");
  TSizingRect seen;
  SetHelpWindowAutoSizeFactory([&] {
    auto sizer = std::make_unique<FakeSizer>();
    sizer->seen = &seen;
    sizer->keep = true;
    return sizer;
  });
  // Repeated, because a loss of one unit per click would add up. The height is the hardest number:
  // 615 units are 648.6 pixels, cut to 648, which is 614.4 units, so rounding to the nearest would
  // already give 614.
  for (int i = 0; i < 3; ++i) WindowAutoClick();
  TStringList lines;
  lines.SetText(O().WinHelpWindows);
  EXPECT_EQ(lines[0], "Main=\"Help\",(425,350,580,615),0,(r16777215),(r16777215),0");
}

// ---------------------------------------------------------------------------
// Template variables and footer

class TemplateVarsTest : public OptionsCommandsTest {
 protected:
  void Show(const char* vars) {
    O().TemplateVars = vars;
    FillTemplateVarList();
  }
  // An unknown name sets the index to -1. The click handler is called because it is what loads the
  // value field.
  void Select(const char* name) {
    O().TemplateVarList.ItemIndex = O().TemplateVarList.Items.IndexOf(name);
    TemplateVarListClick();
  }
  void SetValue(const char* value) {
    O().TemplateValue.Text = value;
    TemplateValueChange();
  }
  void Type(const char* name) {
    O().TemplateVarEdit.Text = name;
    TemplateVarEditChange();
  }
};

TEST_F(TemplateVarsTest, ValuesAreStoredOnOneLine) {
  Show("Author=Ann#10Bob\r\nYear=2024\r\n");
  Select("Author");
  // A line break inside a value is stored as "#10", since each variable takes one line of the
  // text. The field shows it as a real break.
  EXPECT_EQ(O().TemplateValue.Text, "Ann\r\nBob");
  SetValue("Ann\r\nBob\r\nCy");
  EXPECT_EQ(O().TemplateVars, "Author=Ann#10Bob#10Cy\r\nYear=2024\r\n");
  // Clearing a value removes its line; deleting the last one leaves nothing.
  SetValue("");
  EXPECT_EQ(O().TemplateVars, "Year=2024\r\n");
  Select("Year");
  DeleteVarClick();
  // "Author" lost its line when its value was cleared, but its name is still in the list. It has
  // to be deleted as well before the list is empty and the controls are switched off.
  Select("Author");
  DeleteVarClick();
  EXPECT_EQ(O().TemplateVars, "");
  EXPECT_FALSE(O().DeleteVar.Enabled);
  EXPECT_TRUE(O().TemplateValue.ReadOnly);
}

TEST_F(TemplateVarsTest, AddedNamesReachTheTextWithAValue) {
  Show("");
  Type("Company");
  EXPECT_TRUE(O().AddVar.Enabled && O().AddVar.Default);
  AddVarClick();
  EXPECT_EQ(O().TemplateVarList.Text, "Company");
  EXPECT_EQ(O().TemplateVarEdit.Text, "");
  EXPECT_TRUE(O().OptionsOk.Default);
  EXPECT_EQ(O().TemplateVars, "");
  // No selection is needed first: adding a name selects it, so the value goes to "Company", and
  // only now does the variable get a line.
  SetValue("Kestrane");
  EXPECT_EQ(O().TemplateVars, "Company=Kestrane\r\n");
  // Enter with a name that exists adds nothing.
  O().TemplateVarEdit.Text = "COMPANY";
  // The name was set without the change handler, so the refusal comes from the click itself, which
  // compares without regard to letter case.
  AddVarClick();
  EXPECT_EQ(O().TemplateVarList.Items.Count(), 1);
  // The list is sorted; the new name is the one selected.
  Type("Alpha");
  AddVarClick();
  EXPECT_EQ(Items(O().TemplateVarList.Items), (std::vector<std::string>{"Alpha", "Company"}));
  EXPECT_EQ(O().TemplateVarList.ItemIndex, 0);
}

TEST_F(TemplateVarsTest, RenameKeepsTheValueAndRefusesAnotherVariablesName) {
  Show("Author=Ann\r\nYear=2024\r\n");
  Select("Author");
  Type("Writer");
  EXPECT_TRUE(O().RenameVar.Enabled);
  RenameVarClick();
  // A rename drops the old line and appends the new one, so the variable moves behind "Year" with
  // its value intact.
  EXPECT_EQ(O().TemplateVars, "Year=2024\r\nWriter=Ann\r\n");
  // Onto "year": refused, both values kept.
  Select("Writer");
  Type("year");
  EXPECT_FALSE(O().RenameVar.Enabled || O().AddVar.Enabled);
  // Called despite the disabled button, since the click must refuse by itself. Otherwise two
  // variables would share a name and one value would be lost.
  RenameVarClick();
  EXPECT_EQ(O().TemplateVars, "Year=2024\r\nWriter=Ann\r\n");
  // Only the letter case of its own name may change.
  Type("WRITER");
  EXPECT_TRUE(O().RenameVar.Enabled);
  RenameVarClick();
  EXPECT_EQ(O().TemplateVars, "Year=2024\r\nWRITER=Ann\r\n");
}

TEST_F(TemplateVarsTest, DefaultFooterIsAppendedEachTime) {
  O().Footer.Text = "Top";
  DefaultFooterClick();
  DefaultFooterClick();
  const std::string line =
      "<#URL Link=\"mailto:feedback@example.com?subject=Feedback on #UnitName.#Class.#PME\" "
      "TITLE=\"Feedback on help\">";
  // The existing text is kept, and the line break goes before each added footer, so none is left
  // at the end.
  EXPECT_EQ(O().Footer.Text, "Top\r\n" + line + "\r\n" + line);
}

TEST_F(TemplateVarsTest, TheCycleCarriesVariablesAndWindowsToTheProject) {
  P().TemplateVars = "A=1\n";
  Options(
      [](TOptionsForm& o) {
        // The dialog works with CR LF line ends and the project with LF alone. The text is
        // converted when shown and converted back on OK, for the variables and the window lines
        // alike.
        EXPECT_EQ(o.TemplateVars, "A=1\r\n");
        o.TemplateVarList.ItemIndex = 0;
        o.TemplateValue.Text = "2";
        TemplateValueChange();
        o.WinHelpWindows = "Main=\"T\",(0,0,0,0),0,(r1),(r1),0\r\n";
      },
      mrOk);
  EXPECT_EQ(P().TemplateVars, "A=2\n");
  EXPECT_EQ(P().WindowSizes, "Main=\"T\",(0,0,0,0),0,(r1),(r1),0\n");
}

}  // namespace
}  // namespace qv
