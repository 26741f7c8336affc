#include "platform/i18n.h"

#include <libintl.h>

#include <clocale>
#include <mutex>

#include "platform/files.h"

namespace qv {
namespace {

std::mutex& BindMutex() {
  static std::mutex m;
  return m;
}

std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

bool bound = false;  // guarded by BindMutex

std::string CurrentFolder() {
  const std::string& folder = FolderOverride();
  return folder.empty() ? ProgramFolder() + "locale" : folder;
}

// Caller holds BindMutex.
void BindLocked() {
  if (!bound) {
    // gettext picks the language of LC_MESSAGES; the rest of the locale stays "C".
    std::setlocale(LC_MESSAGES, "");
    bind_textdomain_codeset(kTextDomain, "CP1252");
  }
  bindtextdomain(kTextDomain, CurrentFolder().c_str());
  bound = true;
}

void EnsureBound() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::lock_guard<std::mutex> lock(BindMutex());
    if (!bound) BindLocked();
  });
}

}  // namespace

std::string _(const char* msgid) {
  // gettext answers the empty text with the catalog's header.
  if (msgid == nullptr || *msgid == '\0') return {};
  EnsureBound();
  return dgettext(kTextDomain, msgid);
}

std::string _(const std::string& msgid) { return _(msgid.c_str()); }

std::string TranslationFolder() {
  std::lock_guard<std::mutex> lock(BindMutex());
  return CurrentFolder();
}

void SetTranslationFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(BindMutex());
  FolderOverride() = folder;
  BindLocked();
}

}  // namespace qv
