#include "tools/linkfuse/wineregistry.h"

#include "tools/linkfuse/fileio.h"

namespace qv {

namespace {

void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads escaped text from s[pos] up to the unescaped closing character; pos ends
// just after it.  Nothing when the closing character is missing.
std::optional<std::string> ReadEscaped(std::string_view s, size_t& pos, char close) {
  std::string out;
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == close) return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= s.size()) break;
    char e = s[pos++];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'e':
        out += '\x1B';
        break;
      case 'f':
        out += '\f';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x': {
        unsigned long cp = 0;
        int digits = 0;
        for (int d; digits < 4 && pos < s.size() && (d = HexDigit(s[pos])) >= 0; ++digits, ++pos)
          cp = cp * 16 + static_cast<unsigned long>(d);
        if (digits == 0)
          out += 'x';
        else
          AppendUtf8(out, cp);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned long cp = static_cast<unsigned long>(e - '0');
          for (int digits = 1; digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7';
               ++digits, ++pos)
            cp = cp * 8 + static_cast<unsigned long>(s[pos] - '0');
          AppendUtf8(out, cp);
        } else {
          out += e;  // \\, \", \] and any other escaped character stand for themselves
        }
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string WineRegistry::FoldName(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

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
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) lf = text.size();
    std::string_view line = text.substr(start, lf - start);
    start = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (line.empty()) continue;
    if (line.front() == '#') {
      if (!seenKey && line == "#arch=win64") Win64 = true;
      continue;
    }
    size_t pos = 1;
    if (line.front() == '[') {
      seenKey = true;
      auto name = ReadEscaped(line, pos, ']');
      current = name ? &Keys[FoldKey(*name)] : nullptr;
      continue;
    }
    if (!current) continue;
    // A value line: "name"=data or @=data.  Anything else (continuation lines
    // of binary data, comments) is skipped.
    std::optional<std::string> name;
    if (line.front() == '"') {
      name = ReadEscaped(line, pos, '"');
    } else if (line.front() == '@') {
      name = std::string();
    } else {
      continue;
    }
    if (!name || pos >= line.size() || line[pos] != '=') continue;
    std::string_view data = line.substr(pos + 1);
    Value value;
    size_t dpos = 1;
    if (data.starts_with("\"")) {
      auto s = ReadEscaped(data, dpos, '"');
      value.IsString = s.has_value();
      value.Text = s.value_or(std::string());
    } else if (data.starts_with("str(2):\"") || data.starts_with("str(1):\"")) {
      dpos = 8;
      auto s = ReadEscaped(data, dpos, '"');
      value.IsString = s.has_value();
      value.Text = s.value_or(std::string());
    }
    (*current)[FoldName(*name)] = std::move(value);
  }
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
