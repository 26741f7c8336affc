// Wine's registry text: the one reader of the files of a Wine prefix
// ("system.reg", "user.reg") that the program's registry (platform/) and
// linkfuse both use, so the two never read a file differently.  It needs
// nothing but the standard library, so linkfuse may link it.
//
// The format: after a header, keys as "[path] stamp" lines, each followed by
// its value lines: "name"=data or @=data (the unnamed value).  Data is
// "text" (a string), str(n):"text" (a string of type n: 2 is expandable),
// dword:hhhhhhhh, hex:bytes or hex(n):bytes (comma-separated pairs).  A value
// line ending in "\" continues on the next line, its leading blanks dropped.
// Lines starting with "#" are options (e.g. "#arch=win64") or comments.
//
// Escapes in key paths, value names and texts: \\ \" \[ \] and any other
// character that is not listed below stand for themselves; \n \r \t \a \b \e
// \f \v; \x with one to four hex digits is one UTF-16 unit (\x alone is
// "x"); \ followed by one to three octal digits is a code below 512.
// Bytes of 0x80 and above are UTF-8 as they stand.
//
// Text comes back as UTF-8: bytes of the file as they stand, escaped units
// encoded (a surrogate pair as its one character, a lone surrogate as
// U+FFFD).  Each caller folds the text to what it needs.  Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::winereg {

struct TEscapedText {
  std::string Text;
  bool Closed = false;  // false: the line ended before the closing character
};
// The escaped text from s[pos] up to the first unescaped `close`; pos ends
// after it, or at the end of s (a backslash there is kept as it is).
TEscapedText ReadEscaped(std::string_view s, std::size_t& pos, char close);

// UTF-16LE units (the data of hex(1) and hex(2) values) as UTF-8, up to the
// first NUL unit; an odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);

// The unescaped path of a key line ("[Software\\Wine] 1234"); nothing when the
// line is no key line or its "]" is missing.
std::optional<std::string> ParseKeyLine(std::string_view line);

struct TValueLine {
  enum Kind { String, Dword, Binary };
  std::string Name;  // "" for @
  Kind Type = String;
  int StringType = 1;        // String: the n of str(n) or hex(n); 1 for "text"
  std::string Text;          // String: UTF-8; Binary: the bytes
  std::uint32_t Number = 0;  // Dword
};
// One value line (continuations joined); nothing when the line is no value
// line, its name or text is unterminated, or its data has no known form.
std::optional<TValueLine> ParseValueLine(std::string_view line);

// Calls onLine(line, offset) for every logical line of text[begin, end),
// CR LF or LF: a value line ending in "\" is joined with the lines that
// follow; offset is where the last of its lines starts.
template <class OnLine>
void ForEachLine(std::string_view text, std::size_t begin, std::size_t end, OnLine onLine) {
  std::size_t pos = begin;
  std::string pending;
  while (pos < end) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos || nl > end) nl = end;
    std::string_view line = text.substr(pos, nl - pos);
    const std::size_t lineStart = pos;
    pos = nl < end ? nl + 1 : end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!pending.empty()) {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      pending += line;
    } else if (!line.empty() && (line[0] == '"' || line[0] == '@') && line.back() == '\\') {
      pending = line;
    }
    if (!pending.empty()) {
      if (pending.back() == '\\') {
        pending.pop_back();
        continue;
      }
      onLine(std::string_view(pending), lineStart);
      pending.clear();
    } else {
      onLine(line, lineStart);
    }
  }
}

}  // namespace qv::winereg
