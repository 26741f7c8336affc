#include "platform/inifile.h"

#include <climits>

#include "platform/collation.h"
#include "platform/files.h"

namespace qv {

namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

enum class LineKind { Ignored, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Ignored;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // raw value, trimmed (keys only)
};

ParsedLine Parse(std::string_view line) {
  ParsedLine p;
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return p;
  if (t.front() == '[') {
    t.remove_prefix(1);
    auto close = t.find(']');
    p.kind = LineKind::Section;
    p.name = Trim(close == npos ? t : t.substr(0, close));
    return p;
  }
  p.kind = LineKind::Key;
  auto eq = t.find('=');
  if (eq == npos) {
    p.name = t;
  } else {
    p.name = Trim(t.substr(0, eq));
    p.value = Trim(t.substr(eq + 1));
  }
  return p;
}

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// The stored form of a value: quoted when reading would otherwise change it.
std::string Encode(std::string_view value) {
  bool quote = (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) ||
               (value.size() >= 2 && value.front() == '"' && value.back() == '"');
  return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != npos; }

std::string CheckedSection(std::string_view section) {
  std::string_view s = Trim(section);
  if (HasLineBreak(s) || s.find(']') != npos)
    throw EIniFileException("Invalid INI section name: " + std::string(section));
  return std::string(s);
}

std::string CheckedKey(std::string_view ident) {
  std::string_view k = Trim(ident);
  if (k.empty() || HasLineBreak(k) || k.find('=') != npos || k.front() == '[' || k.front() == ';')
    throw EIniFileException("Invalid INI key name: " + std::string(ident));
  return std::string(k);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Reload(); }

TIniFile::~TIniFile() {
  if (modified_) UpdateFile();
}

void TIniFile::Reload() {
  lines_.clear();
  modified_ = false;
  std::string data;
  if (!ReadFileBytes(fileName_, data)) return;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == npos ? data.size() : nl;
    std::string_view line(data.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    pos = nl == npos ? data.size() : nl + 1;
  }
}

bool TIniFile::FindSection(std::string_view section, Range& range) const {
  std::string_view want = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    ParsedLine p = Parse(lines_[i]);
    if (p.kind != LineKind::Section || !AnsiSameText(p.name, want)) continue;
    range.header = i;
    range.end = i + 1;
    while (range.end < lines_.size() && Parse(lines_[range.end]).kind != LineKind::Section) ++range.end;
    return true;
  }
  return false;
}

size_t TIniFile::FindKey(const Range& range, std::string_view ident) const {
  std::string_view want = Trim(ident);
  for (size_t i = range.header + 1; i < range.end; ++i) {
    ParsedLine p = Parse(lines_[i]);
    if (p.kind == LineKind::Key && AnsiSameText(p.name, want)) return i;
  }
  return npos;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  Range r;
  if (!FindSection(section, r)) return std::string(def);
  size_t k = FindKey(r, ident);
  if (k == npos) return std::string(def);
  return Unquote(Parse(lines_[k]).value);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  std::string sec = CheckedSection(section);
  std::string key = CheckedKey(ident);
  if (HasLineBreak(value)) throw EIniFileException("INI value holds a line break: [" + sec + "] " + key);
  std::string stored = Encode(value);
  Range r;
  if (!FindSection(sec, r)) {
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + sec + "]");
    lines_.push_back(key + "=" + stored);
    modified_ = true;
    return;
  }
  size_t k = FindKey(r, key);
  if (k != npos) {
    std::string line = std::string(Parse(lines_[k]).name) + "=" + stored;
    if (line != lines_[k]) {
      lines_[k] = std::move(line);
      modified_ = true;
    }
    return;
  }
  size_t at = r.end;
  while (at > r.header + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + stored);
  modified_ = true;
}

bool TIniFile::ParseInteger(std::string_view text, int& value) {
  std::string_view t = Trim(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  long long v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFLL) return false;
  }
  if (base == 16) {
    // Hexadecimal covers the whole 32-bit pattern, as in the class library.
    value = static_cast<int>(static_cast<unsigned>(v));
    if (negative) value = -value;
    return true;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  Range r;
  if (!FindSection(section, r)) return def;
  size_t k = FindKey(r, ident);
  if (k == npos) return def;
  int v;
  return ParseInteger(Unquote(Parse(lines_[k]).value), v) ? v : def;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  Range r;
  if (!FindSection(section, r)) return keys;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    ParsedLine p = Parse(lines_[i]);
    if (p.kind != LineKind::Key) continue;
    bool seen = false;
    for (const auto& k : keys) seen = seen || AnsiSameText(k, p.name);
    if (!seen) keys.emplace_back(p.name);
  }
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> sections;
  for (const auto& line : lines_) {
    ParsedLine p = Parse(line);
    if (p.kind != LineKind::Section) continue;
    bool seen = false;
    for (const auto& s : sections) seen = seen || AnsiSameText(s, p.name);
    if (!seen) sections.emplace_back(p.name);
  }
  return sections;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  for (const auto& key : ReadSection(section)) values.push_back(key + "=" + ReadString(section, key, ""));
  return values;
}

void TIniFile::EraseSection(std::string_view section) {
  Range r;
  if (!FindSection(section, r)) return;
  bool atEnd = r.end == lines_.size();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r.header),
               lines_.begin() + static_cast<std::ptrdiff_t>(r.end));
  // The blank line that separated a last section goes with it.
  while (atEnd && !lines_.empty() && Trim(lines_.back()).empty()) lines_.pop_back();
  modified_ = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Range r;
  if (!FindSection(section, r)) return;
  size_t k = FindKey(r, ident);
  if (k == npos) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
  modified_ = true;
}

bool TIniFile::SectionExists(std::string_view section) const {
  Range r;
  return FindSection(section, r);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  Range r;
  return FindSection(section, r) && FindKey(r, ident) != npos;
}

void TIniFile::EnsureSection(std::string_view section) {
  std::string sec = CheckedSection(section);
  if (SectionExists(sec)) return;
  if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
  lines_.push_back("[" + sec + "]");
  modified_ = true;
}

std::string TIniFile::Contents() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool TIniFile::UpdateFile() {
  if (!modified_) return true;
  if (!WriteFileBytes(fileName_, Contents())) {
    lastError_ = LastFileError();
    return false;
  }
  lastError_.clear();
  modified_ = false;
  return true;
}

}  // namespace qv
