/*
 * Checks the translation lookup with text that has no entry and with a catalog written to a
 * temporary folder. The second test changes process-wide state (translation folder, LC_MESSAGES
 * locale, LANGUAGE), so it resets all three before it ends.
 */
#include "platform/i18n.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/platform/mocatalog.h"

namespace qv {
namespace {

using testing::WriteCatalog;

TEST(Translation, UntranslatedTextComesBackUnchanged) {
  EXPECT_EQ(_("Types"), "Types");
  EXPECT_EQ(_(std::string("No such text \xE9")), "No such text \xE9");
  EXPECT_EQ(_(""), "");  // not the catalog header
}

TEST(Translation, CatalogTextsComeBackAsWindows1252) {
  auto dir = std::filesystem::temp_directory_path() / ("qv_i18n_" + std::to_string(::getpid()));
  WriteCatalog(dir / "de" / "LC_MESSAGES" / "quorvel.mo",
               {{"Types", "Typen \xC3\xA4\xE2\x82\xAC"}});

  SetTranslationFolder(dir.string());
  EXPECT_EQ(TranslationFolder(), dir.string());
  // A language other than "C" for messages, then German by LANGUAGE.
  std::string savedLocale = std::setlocale(LC_MESSAGES, nullptr);
  const char* savedLanguage = std::getenv("LANGUAGE");
  // Copied because the later setenv may invalidate the text getenv points to; after that the
  // pointer itself is only tested for null.
  std::string savedLanguageValue = savedLanguage ? savedLanguage : "";
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
    SetTranslationFolder("");
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  setenv("LANGUAGE", "de", 1);

  // The catalog's UTF-8 bytes C3 A4 and E2 82 AC come back as the single bytes E4 and 80.
  EXPECT_EQ(_("Types"), "Typen \xE4\x80");
  EXPECT_EQ(_("Other"), "Other");

  if (savedLanguage)
    setenv("LANGUAGE", savedLanguageValue.c_str(), 1);
  else
    unsetenv("LANGUAGE");
  std::setlocale(LC_MESSAGES, savedLocale.c_str());
  SetTranslationFolder("");
  EXPECT_NE(TranslationFolder(), dir.string());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
