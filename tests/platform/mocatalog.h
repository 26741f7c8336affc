// Writes a GNU message catalog (.mo) for tests of translated texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace qv::testing {

// A catalog holding `entries` (msgid -> msgstr, both UTF-8).
inline void WriteCatalog(const std::filesystem::path& file,
                         std::map<std::string, std::string> entries) {
  entries[""] = "Content-Type: text/plain; charset=UTF-8\n";
  const auto n = static_cast<std::uint32_t>(entries.size());
  auto put32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const std::uint32_t stringsAt = 28 + 16 * n;
  std::string originals, translations, strings;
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

}  // namespace qv::testing
