#include "platform/i18n.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace qv {
namespace {

// Writes a GNU message catalog (.mo) holding `entries` (msgid -> msgstr, UTF-8).
void WriteCatalog(const std::filesystem::path& file, std::map<std::string, std::string> entries) {
  entries[""] = "Content-Type: text/plain; charset=UTF-8\n";
  const auto n = static_cast<std::uint32_t>(entries.size());
  std::string tables, strings;
  auto put32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const std::uint32_t stringsAt = 28 + 16 * n;
  std::string originals, translations;
  for (const auto& [id, str] : entries) {  // std::map keeps them in byte order, as required
    put32(originals, static_cast<std::uint32_t>(id.size()));
    put32(originals, stringsAt + static_cast<std::uint32_t>(strings.size()));
    strings += id + '\0';
  }
  for (const auto& [id, str] : entries) {
    put32(translations, static_cast<std::uint32_t>(str.size()));
    put32(translations, stringsAt + static_cast<std::uint32_t>(strings.size()));
    strings += str + '\0';
  }
  std::string mo;
  for (std::uint32_t v : {0x950412deu, 0u, n, 28u, 28u + 8 * n, 0u, 0u}) put32(mo, v);
  mo += originals + translations + strings;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << mo;
}

TEST(Translation, UntranslatedTextComesBackUnchanged) {
  EXPECT_EQ(_("Types"), "Types");
  EXPECT_EQ(_(std::string("No such text \xE9")), "No such text \xE9");
  EXPECT_EQ(_(""), "");  // not the catalog header
}

TEST(Translation, CatalogTextsComeBackAsWindows1252) {
  auto dir = std::filesystem::temp_directory_path() / ("qv_i18n_" + std::to_string(::getpid()));
  WriteCatalog(dir / "de" / "LC_MESSAGES" / "quorvel.mo", {{"Types", "Typen \xC3\xA4\xE2\x82\xAC"}});

  SetTranslationFolder(dir.string());
  EXPECT_EQ(TranslationFolder(), dir.string());
  // A language other than "C" for messages, then German by LANGUAGE.
  std::string savedLocale = std::setlocale(LC_MESSAGES, nullptr);
  const char* savedLanguage = std::getenv("LANGUAGE");
  std::string savedLanguageValue = savedLanguage ? savedLanguage : "";
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
    SetTranslationFolder("");
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  setenv("LANGUAGE", "de", 1);

  EXPECT_EQ(_("Types"), "Typen \xE4\x80");
  EXPECT_EQ(_("Other"), "Other");

  if (savedLanguage) setenv("LANGUAGE", savedLanguageValue.c_str(), 1); else unsetenv("LANGUAGE");
  std::setlocale(LC_MESSAGES, savedLocale.c_str());
  SetTranslationFolder("");
  EXPECT_NE(TranslationFolder(), dir.string());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
