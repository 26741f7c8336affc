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

#include "model/rtfreader.h"
#include "platform/textutil.h"

namespace qv {

struct TRtfWord {
  std::size_t Start = 0;  // the backslash
  std::size_t End = 0;    // after the letters and the number (the delimiter is not included)
  std::string_view Letters;
  std::string_view Param;  // the number with its sign; empty when none
};

// The next control word at or after `from`; false when there is none.  The
// tokenizer decides where words, symbols and escapes begin and end.
inline bool NextRtfWord(std::string_view s, std::size_t from, TRtfWord& w) {
  if (from >= s.size()) return false;
  RtfTokenizer tokenizer(s.substr(from));
  for (RtfToken t = tokenizer.Next(); t.type != RtfTokenType::End; t = tokenizer.Next()) {
    if (t.type != RtfTokenType::ControlWord) continue;
    w.Start = from + t.begin;
    const std::size_t letterEnd = w.Start + 1 + t.text.size();
    // The token ends after the blank that delimits it; the word does not.
    w.End = from + t.end - (s[from + t.end - 1] == ' ' ? 1 : 0);
    w.Letters = s.substr(w.Start + 1, t.text.size());
    w.Param = s.substr(letterEnd, w.End - letterEnd);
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
  return pos + RtfTokenizer(s.substr(pos)).Next().end;
}

}  // namespace qv
