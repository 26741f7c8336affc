/*
 * Turns the text of a Wine registry file into nested maps, from key to value name to value, and
 * answers lookups from them. Names are folded in the same way when stored and when asked for, so
 * both sides must go through the same fold functions to meet.
 */
#include "tools/linkfuse/wineregistry.h"

#include "tools/linkfuse/fileio.h"
#include "winereg/wineregtext.h"

namespace qv {

std::string WineRegistry::FoldName(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// "\Software\\Borland\" becomes "software\borland".
std::string WineRegistry::FoldKey(std::string_view s) {
  // Key paths asked for or stored may carry a leading, trailing or doubled separator.
  std::string clean;
  for (char c : FoldName(s)) {
    if (c == '\\' && (clean.empty() || clean.back() == '\\')) continue;
    clean += c;
  }
  while (!clean.empty() && clean.back() == '\\') clean.pop_back();
  return clean;
}

bool WineRegistry::LoadFromFile(const std::string& fileName) {
  std::string text;
  if (!ReadWholeFile(fileName, text)) return false;
  LoadFromText(text);
  return true;
}

void WineRegistry::LoadFromText(std::string_view text) {
  std::map<std::string, Value>* current = nullptr;
  bool seenKey = false;
  winereg::ForEachLine(text, 0, text.size(), [&](std::string_view line, size_t) {
    if (line.empty()) return;
    if (line.front() == '#') {
      // The line counts only ahead of the first key.
      if (!seenKey && line == "#arch=win64") Win64 = true;
      return;
    }
    if (line.front() == '[') {
      seenKey = true;
      auto name = winereg::ParseKeyLine(line);
      // A key line that cannot be parsed clears current, so the values under it are skipped
      // instead of landing in the key before. A key seen twice gathers its values in one map.
      current = name ? &Keys[FoldKey(*name)] : nullptr;
      return;
    }
    // A value line; anything else (comments, stray text) is skipped.
    if (!current) return;
    auto parsed = winereg::ParseValueLine(line);
    if (!parsed) return;
    Value value;
    // Other types are stored too, without their data: the key's entry exists but ReadString
    // returns nothing for it.
    value.IsString = parsed->Type == winereg::TValueLine::String &&
                     (parsed->StringType == 1 || parsed->StringType == 2);
    if (value.IsString) value.Text = std::move(parsed->Text);
    (*current)[FoldName(parsed->Name)] = std::move(value);
  });
}

bool WineRegistry::KeyExists(std::string_view key) const { return Keys.count(FoldKey(key)) != 0; }

std::optional<std::string> WineRegistry::ReadString(std::string_view key,
                                                    std::string_view name) const {
  auto k = Keys.find(FoldKey(key));
  if (k == Keys.end()) return std::nullopt;
  auto v = k->second.find(FoldName(name));
  if (v == k->second.end() || !v->second.IsString) return std::nullopt;
  return v->second.Text;
}

}  // namespace qv
