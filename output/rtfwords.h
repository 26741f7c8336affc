// Control words of RTF text, found the way an RTF reader finds them: a
// backslash followed by letters, then an optional signed number; a blank
// right after the word is its delimiter.  A backslash followed by any other
// character is a control symbol ("\\" an escaped backslash, "\{" a brace),
// so "\\protect" holds no control word.  Used by the topic file writer to
// find link marks, bullet words and pictures in stored sections.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/textutil.h"

namespace qv {

struct TRtfWord {
  std::size_t Start = 0;  // the backslash
  std::size_t End = 0;    // after the letters and the number (the delimiter is not included)
  std::string_view Letters;
  std::string_view Param;  // the number with its sign; empty when none
};

// The next control word at or after `from`; false when there is none.
inline bool NextRtfWord(std::string_view s, std::size_t from, TRtfWord& w) {
  std::size_t i = from;
  while (i < s.size()) {
    i = s.find('\\', i);
    if (i == std::string_view::npos) return false;
    if (i + 1 >= s.size()) return false;
    if (!IsAsciiLetter(s[i + 1])) {
      i += 2;  // a control symbol
      continue;
    }
    std::size_t j = i + 1;
    while (j < s.size() && IsAsciiLetter(s[j])) ++j;
    const std::size_t letterEnd = j;
    std::size_t k = j;
    if (k < s.size() && s[k] == '-') ++k;
    std::size_t digits = k;
    while (digits < s.size() && IsAsciiDigit(s[digits])) ++digits;
    if (digits > k) j = digits;
    w.Start = i;
    w.End = j;
    w.Letters = s.substr(i + 1, letterEnd - i - 1);
    w.Param = s.substr(letterEnd, j - letterEnd);
    return true;
  }
  return false;
}

// The first control word at or after `from` with these letters and, when
// `param` is given, exactly that number (without one: no number at all).
inline std::optional<TRtfWord> FindRtfWord(std::string_view s, std::string_view letters,
                                           std::optional<std::string_view> param = std::nullopt,
                                           std::size_t from = 0) {
  TRtfWord w;
  while (NextRtfWord(s, from, w)) {
    if (w.Letters == letters && w.Param == param.value_or(std::string_view())) return w;
    from = w.End;
  }
  return std::nullopt;
}

// Where the control word or symbol at `pos` (a backslash) ends: after its
// number and its blank delimiter for a word, after the second character for
// a symbol.  Always beyond `pos`.
inline std::size_t RtfWordEnd(std::string_view s, std::size_t pos) {
  if (pos + 1 >= s.size()) return s.size();
  if (!IsAsciiLetter(s[pos + 1])) return pos + 2;
  TRtfWord w;
  NextRtfWord(s, pos, w);
  return w.End < s.size() && s[w.End] == ' ' ? w.End + 1 : w.End;
}

}  // namespace qv
