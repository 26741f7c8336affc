// Translations: _("text") looks the text up in the program's message catalog
// (GNU gettext, text domain "quorvel") and returns the translation as
// Windows-1252 bytes, or the text itself when there is none.
//
// Catalogs live in "locale/<language>/LC_MESSAGES/quorvel.mo" beside the
// executable; the language comes from the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG).  The binding is made once, on first use, from any thread.
#pragma once

#include <string>

namespace qv {

inline constexpr const char* kTextDomain = "quorvel";

std::string _(const char* msgid);
std::string _(const std::string& msgid);

// The folder that holds the catalogs; by default ProgramFolder() + "locale".
// Setting it rebinds the domain (tests point it at a folder of their own; an
// empty folder goes back to the default).
std::string TranslationFolder();
void SetTranslationFolder(const std::string& folder);

}  // namespace qv
