/*
 * Reduces stored RTF to the text an editor shows, one Windows-1252 byte per character.
 * SectionVisibleText empties the caller's string and runs an RtfReader over the body, whose calls
 * to the listener append to that same string.
 */
#include "model/rtfvisibletext.h"

#include "platform/codepage.h"

namespace qv {

void TVisibleTextListener::Text(std::string_view utf8, const RtfCharFormat& format) {
  if (format.hidden) return;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {  // the common case, without decoding
      Visible += c == '\t' ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    // DecodeUtf8 moves i past the whole sequence, so this branch has no increment of its own.
    const char32_t u = DecodeUtf8(utf8, i);
    if (u == 0x2028) {  // \line
      Visible += ' ';
      continue;
    }
    const int b = UnicodeToWin1252(u);
    Visible += b < 0 ? '?' : static_cast<char>(b);
  }
}

void TVisibleTextListener::ParagraphEnd(const RtfParaFormat&) { Visible += ' '; }

std::string SectionVisibleText(std::string_view storedText) {
  std::string out;
  SectionVisibleText(storedText, out);
  return out;
}

void SectionVisibleText(std::string_view storedText, std::string& out) {
  out.clear();
  if (storedText.empty()) return;
  TVisibleTextListener listener(out);
  RtfReader reader(listener);
  if (storedText.find("\\par") != std::string_view::npos ||
      storedText.find('\n') == std::string_view::npos) {
    reader.Read(storedText);
    return;
  }
  // What the editor's document gets for such a body: "\par" before each LF.
  std::string withPars;
  withPars.reserve(storedText.size() + 16);
  for (char c : storedText) {
    // The LF copied after it ends the control word: "a", LF, "b" must not become "\parb".
    if (c == '\n') withPars += "\\par";
    withPars += c;
  }
  reader.Read(withPars);
}

}  // namespace qv
