/*
 * Turns single lines of registry text into key paths and typed values. Both line parsers hand
 * escaped text to ReadEscaped, which moves the caller's position past the closing character so
 * that parsing can go on from there. Escaped units and the UTF-16 data of hex strings both pass
 * through TUnitSink, so surrogates come out the same way on either path. Continued value lines
 * must be joined before they get here, as no state is kept between calls.
 */
#include "winereg/wineregtext.h"

#include "winereg/utf8.h"

namespace qv::winereg {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Collects UTF-16 units: a pair becomes its one character, a lone surrogate U+FFFD.
class TUnitSink {
 public:
  explicit TUnitSink(std::string& out) : out_(out) {}
  ~TUnitSink() { Flush(); }
  void Unit(char32_t u) {
    // high_ holds a high surrogate until the next unit shows whether it has a partner; 0 means
    // none is waiting. Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (high_ != 0 && IsLowSurrogate(u)) {
      AppendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00));
      high_ = 0;
      return;
    }
    Flush();
    if (IsHighSurrogate(u))
      high_ = u;
    else
      AppendUtf8(out_, IsLowSurrogate(u) ? 0xFFFD : u);
  }
  void Byte(char c) {
    // A waiting surrogate goes out first, or its U+FFFD would land after this byte.
    Flush();
    out_ += c;
  }
  void Flush() {
    if (high_ != 0) AppendUtf8(out_, 0xFFFD);
    high_ = 0;
  }

 private:
  std::string& out_;
  char32_t high_ = 0;
};

// Returns 0 when `e` names no control character; none of the listed escapes yields NUL, so 0 is
// free for that.
char ControlEscape(char e) {
  switch (e) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
      return '\x1B';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    default:
      return 0;
  }
}

}  // namespace

TEscapedText ReadEscaped(std::string_view s, std::size_t& pos, char close) {
  TEscapedText r;
  TUnitSink sink(r.Text);
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c == close) {
      r.Closed = true;
      break;
    }
    if (c != '\\' || pos >= s.size()) {
      sink.Byte(c);
      continue;
    }
    // The escaped character is taken in the same round as its backslash, so an escaped `close`
    // does not end the text.
    const char e = s[pos++];
    if (const char control = ControlEscape(e)) {
      sink.Byte(control);
    } else if (e == 'x') {
      char32_t u = 0;
      int digits = 0;
      // Takes as many digits as it can, up to four: \xe9 before "a" reads as 0xE9A, while \x00e9a
      // is 0xE9 and then "a".
      for (int d; digits < 4 && pos < s.size() && (d = HexValue(s[pos])) >= 0; ++digits, ++pos)
        u = u * 16 + static_cast<char32_t>(d);
      if (digits == 0)
        sink.Byte('x');
      else
        sink.Unit(u);
    } else if (e >= '0' && e <= '7') {
      char32_t u = static_cast<char32_t>(e - '0');
      for (int digits = 1; digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7';
           ++digits, ++pos)
        u = u * 8 + static_cast<char32_t>(s[pos] - '0');
      sink.Unit(u);
    } else {
      sink.Byte(e);
    }
  }
  return r;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  {
    // The inner block destroys the sink before `out` is returned, so a high surrogate at the very
    // end still gets its U+FFFD.
    TUnitSink sink(out);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // Without the unsigned casts a byte of 0x80 or above could sign-extend and spoil the upper
      // bits.
      const char32_t u = static_cast<unsigned char>(bytes[i]) |
                         (static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
      if (u == 0) break;
      sink.Unit(u);
    }
  }
  return out;
}

std::optional<std::string> ParseKeyLine(std::string_view line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  std::size_t pos = 1;
  TEscapedText path = ReadEscaped(line, pos, ']');
  if (!path.Closed) return std::nullopt;
  return std::move(path.Text);
}

std::optional<TValueLine> ParseValueLine(std::string_view line) {
  if (line.empty() || (line[0] != '"' && line[0] != '@')) return std::nullopt;
  TValueLine v;
  std::size_t pos = 1;
  if (line[0] == '"') {
    TEscapedText name = ReadEscaped(line, pos, '"');
    if (!name.Closed) return std::nullopt;
    v.Name = std::move(name.Text);
  }
  if (pos >= line.size() || line[pos] != '=') return std::nullopt;
  const std::string_view data = line.substr(pos + 1);
  auto quoted = [&v](std::string_view rest) {
    std::size_t at = 0;
    TEscapedText text = ReadEscaped(rest, at, '"');
    v.Text = std::move(text.Text);
    return text.Closed;
  };
  if (data.starts_with("\"")) {
    if (!quoted(data.substr(1))) return std::nullopt;
  } else if (data.starts_with("str(")) {
    // For str(2):"a" this finds 5: the type digits are the one character from 4, and the text
    // starts at 8.
    const std::size_t colon = data.find("):\"");
    if (colon == std::string_view::npos) return std::nullopt;
    v.StringType = 0;
    for (char c : data.substr(4, colon - 4)) {
      if (HexValue(c) < 0) return std::nullopt;
      v.StringType = v.StringType * 16 + HexValue(c);
    }
    if (!quoted(data.substr(colon + 3))) return std::nullopt;
  } else if (data.starts_with("dword:")) {
    // Reading stops at the first non-hex character; no digits give 0, and beyond eight only the
    // last eight count.
    for (char c : data.substr(6)) {
      if (HexValue(c) < 0) break;
      v.Number = v.Number * 16 + static_cast<std::uint32_t>(HexValue(c));
    }
    v.Type = TValueLine::Dword;
  } else if (data.starts_with("hex")) {
    const std::size_t colon = data.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view type = data.substr(3, colon - 3);
    std::string bytes;
    int hi = -1;
    for (char c : data.substr(colon + 1)) {
      const int h = HexValue(c);
      // Separators are skipped and digits pair up in order; a single digit left at the end is
      // dropped.
      if (h < 0) continue;
      if (hi < 0) {
        hi = h;
      } else {
        bytes += static_cast<char>(hi * 16 + h);
        hi = -1;
      }
    }
    // Only these two types become strings; others, such as hex(7), stay raw bytes and their number
    // is not kept.
    if (type == "(1)" || type == "(2)") {
      v.StringType = type[1] - '0';
      v.Text = Utf16LeToUtf8(bytes);
    } else {
      v.Type = TValueLine::Binary;
      v.Text = std::move(bytes);
    }
  } else {
    return std::nullopt;
  }
  return v;
}

}  // namespace qv::winereg
