/*
 * Checks which help context belongs to a line of the message log, and how the languages of an
 * import change the output options. GetMessageHelpContext is tested row by row, with whole log
 * lines, and with a translation catalog in place; ApplyImportedLanguages is tested with and
 * without an options dialog. The translation test changes the locale, the LANGUAGE variable and
 * the translation folder of the whole process and must put them back for the tests after it.
 */
#include "../platform/mocatalog.h"
#include "model/messages.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "platform/i18n.h"
#include "services/globals.h"

namespace qv {
namespace {

TEST(MessageHelp, TableRowsInOrder) {
  // The texts are written out here and not taken from the constants, so a changed message shows up
  // as a failure. Several rows share a number, such as 22 for everything that already exists.
  const std::pair<const char*, int> expected[] = {
      {"Errors found so help file not created", 16},
      {"Contents Topics without children should be BEFORE topics with children: ", 15},
      {"Parent class not found:", 17},
      {"HC2002: Note:", 18},
      {"HC3025: Warning: topic", 19},
      {"HC3021: Warning: topic", 20},
      {"HC3026: Warning: topic", 21},
      {"Type already exists: ", 22},
      {"Set already exists: ", 22},
      {"Function/Procedure already exists: ", 22},
      {"Global Resource already exists: ", 22},
      {"Component or type already exists: ", 22},
      {"enum already exists: ", 22},
      {"typedef already exists: ", 22},
      {"union already exists: ", 22},
      {"class already exists: ", 22},
      {"Global function/procedure/property already exists: ", 22},
      {"Global function/procedure/variable already exists: ", 22},
      {"Variable without 'extern' at line: ", 23},
      {"Internal ERROR: ", 24},
      {"Parser Stack full at line: ", 25},
      {"Parser Stack underflow at line: ", 25},
      {"Table of Contents has been corrected!", 26},
      {"Following Classes etc. not imported:", 27},
      {"Class not imported:", 27},
      {"Property, Method or Event not imported:", 27},
      {"NOTE: Some Classes, Properties, Methods or Events renamed or deleted! (or not re-imported "
       "yet)",
       27},
      {"WARNING: Unknown import option: ", 28},
      {"WARNING: Unknown export option: ", 28},
      {"WARNING: Unknown generate option: ", 28},
  };
  // Must stop the test on a mismatch, because the loop runs to the table's size and indexes both
  // arrays.
  ASSERT_EQ(std::size(expected), MessageHelpTable.size());
  // The appended tail stands for the name or number that follows a message in the log. A row fails
  // here if the look-up settles on another row with a different number.
  for (size_t i = 0; i < MessageHelpTable.size(); ++i) {
    EXPECT_STREQ(MessageHelpTable[i].Message, expected[i].first) << "row " << i;
    EXPECT_EQ(MessageHelpTable[i].HelpContext, expected[i].second) << "row " << i;
    // Every row is reachable through its own text.
    EXPECT_EQ(GetMessageHelpContext(std::string(expected[i].first) + "Tail"), expected[i].second)
        << "row " << i;
  }
}

TEST(MessageHelp, LookUpLogLines) {
  // A row matches when its whole text stands at the start of the line in the same letter case; 0
  // means no help. A line with the error prefix in front still finds the row of the message behind
  // it.
  struct Case {
    std::string line;
    int context;
  } cases[] = {
      {std::string(kMsgClassNotImported) + "TFoo", 27},
      {"class not imported:TFoo", 0},   // letter case counts
      {" Class not imported:TFoo", 0},  // only at the first character
      {"", 0},
      {std::string(kMsgStringResource) + " x", 0},
      {kRtfValueTableHeading, 0},
      {std::string(kMsgGlobalPropertyExists) + "Foo @ Line 3", 22},
      {std::string(kMsgParserStackUnderflow) + "12", 25},
      {std::string(kMsgErrorPrefix) + kMsgParserStackUnderflow + "12", 25},
      {"Errors found", 0},  // a beginning shorter than the row's text
  };
  for (const Case& c : cases) EXPECT_EQ(GetMessageHelpContext(c.line), c.context) << c.line;
}

TEST(MessageHelp, TranslatedLinesAreKnownToo) {
  // The process id keeps test runs side by side from sharing a folder.
  auto dir = std::filesystem::temp_directory_path() / ("qv_messages_" + std::to_string(::getpid()));
  // gettext looks for catalogs under language, LC_MESSAGES and domain name, so the path has to
  // follow that layout.
  testing::WriteCatalog(dir / "de" / "LC_MESSAGES" / "quorvel.mo",
                        {{"Class not imported:", "Klasse nicht importiert:"}});
  // Copied into strings, since later calls of setlocale and setenv may overwrite or free what
  // these pointers refer to.
  std::string savedLocale = std::setlocale(LC_MESSAGES, nullptr);
  const char* savedLanguage = std::getenv("LANGUAGE");
  std::string savedLanguageValue = savedLanguage ? savedLanguage : "";
  SetTranslationFolder(dir.string());
  // gettext ignores LANGUAGE while the message locale is plain "C", so another locale is needed. A
  // failed call leaves the locale as it was, and the way out has only the folder and the files to
  // undo.
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
    SetTranslationFolder("");
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  // Set after the locale check, so the skipped test has no variable to restore.
  setenv("LANGUAGE", "de", 1);

  // With a translation active, the translated and the original text both lead to the row, while a
  // mere beginning of the translation does not.
  EXPECT_EQ(GetMessageHelpContext("Klasse nicht importiert:TFoo"), 27);
  EXPECT_EQ(GetMessageHelpContext("Class not imported:TFoo"), 27);
  EXPECT_EQ(GetMessageHelpContext("Klasse"), 0);

  // A variable that was not set must be removed again, because an empty one is not the same as
  // none.
  if (savedLanguage)
    setenv("LANGUAGE", savedLanguageValue.c_str(), 1);
  else
    unsetenv("LANGUAGE");
  std::setlocale(LC_MESSAGES, savedLocale.c_str());
  SetTranslationFolder("");
  std::filesystem::remove_all(dir);
}

// Outputs that stand on the application-file choice move to one file per language, and the boxes
// of the imported languages are ticked. Boxes already ticked are not cleared, and outputs with
// another choice keep choice and boxes.
TEST(ImportedLanguages, PascalOnlyImportSwitchesOutputsStillOnApplicationFile) {
  // Supplies the options dialog that the next line dereferences, so it has to come first.
  GlobalsScope globals;
  TOptionsForm& o = *OptionsForm;
  o.WinFilesCreated.ItemIndex = fcApplicationFile;
  o.WinCppCheck.Checked = true;  // stays ticked
  o.HtmlHlpFilesCreated.ItemIndex = fcApplicationFile;
  o.ManFilesCreated.ItemIndex = fcCombinedFile;
  o.HtmlFilesCreated.ItemIndex = fcSingleFilePerLanguage;
  o.HtmlDelphiCheck.Checked = false;
  // Runs the dialog's own handler after the choices were set directly, before the import is
  // applied to it.
  o.FilesCreatedClick();

  ApplyImportedLanguages(/*cpp=*/false, /*delphi=*/true, /*cs=*/false);

  // The rows refer to the live controls. WinHelp keeps its C++ tick although no C++ was imported,
  // HTML keeps its Delphi box empty although Delphi was, and each language group shows exactly
  // when its output makes one file per language.
  struct Case {
    const char* output;
    TRadioGroup& choice;
    TCheckBox& delphi;
    TCheckBox& cpp;
    TCheckBox& cs;
    TGroupBox& languages;
    int wantChoice;
    bool wantDelphi, wantCpp, wantCs;
  } cases[] = {
      {"WinHelp", o.WinFilesCreated, o.WinDelphiCheck, o.WinCppCheck, o.WinCsCheck,
       o.WinLanguagesGroup, fcSingleFilePerLanguage, true, true, false},
      {"HTML Help", o.HtmlHlpFilesCreated, o.HtmlHlpDelphiCheck, o.HtmlHlpCppCheck,
       o.HtmlHlpCsCheck, o.HtmlHlpLanguagesGroup, fcSingleFilePerLanguage, true, false, false},
      {"manual", o.ManFilesCreated, o.ManDelphiCheck, o.ManCppCheck, o.ManCsCheck,
       o.ManLanguagesGroup, fcCombinedFile, false, false, false},
      {"HTML", o.HtmlFilesCreated, o.HtmlDelphiCheck, o.HtmlCppCheck, o.HtmlCsCheck,
       o.HtmlLanguagesGroup, fcSingleFilePerLanguage, false, false,
       false},  // already past the first choice: untouched
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.choice.ItemIndex, c.wantChoice) << c.output;
    EXPECT_EQ(c.delphi.Checked, c.wantDelphi) << c.output;
    EXPECT_EQ(c.cpp.Checked, c.wantCpp) << c.output;
    EXPECT_EQ(c.cs.Checked, c.wantCs) << c.output;
    EXPECT_EQ(c.languages.Visible, c.wantChoice == fcSingleFilePerLanguage) << c.output;
  }
}

TEST(ImportedLanguages, NoOptionsDialogNoEffect) {
  // Confirms that no dialog is left over from an earlier test, since the call below is meant to
  // meet a null pointer.
  ASSERT_EQ(OptionsForm, nullptr);
  ApplyImportedLanguages(true, true, true);
}

}  // namespace
}  // namespace qv
