/*
 * Turns stored bytes into page text that is pure ASCII wherever a character lies beyond it. The
 * font decides how bytes are read: as symbol glyphs, as single bytes looked up through a small
 * cache, or as double-byte text converted in one piece. Strings without a font, such as titles and
 * keywords, take the project's code page by passing font -1, and only their runs of high bytes go
 * through the writer.
 */
#include "templates/pagetext.h"

#include <algorithm>

#include "model/misc.h"
#include "model/rtfprops.h"
#include "model/rtfsymbols.h"
#include "platform/codepage.h"

namespace qv {

namespace {

// EscapeHtmlText's escapes, appended to `out`.
void AppendHtmlText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (static_cast<unsigned char>(c)) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case 169:
        out += "&#169;";
        break;
      case 174:
        out += "&reg;";
        break;
      default:
        out += c;
    }
  }
}

SymbolFontKind SymbolKindOfFont(int font) {
  // An index outside the table, -1 included, is no symbol font, which lets project text pass
  // through the same code.
  if (font < 0 || font >= static_cast<int>(FontTable.Names.size())) return SymbolFontKind::None;
  return SymbolFontOf(FontTable.Names[static_cast<std::size_t>(font)], FontTable.NameCharset(font));
}

}  // namespace

std::string EscapeHtmlText(std::string_view text) {
  std::string run;
  run.reserve(text.size());
  AppendHtmlText(run, text);
  return run;
}

int TPageCharacters::CodePageOfFont(int font) {
  if (SymbolKindOfFont(font) != SymbolFontKind::None) return 0;
  // A font that names no character set of its own takes the project's.
  const int charset = FontTable.NameCharset(font);
  return CodePageOfCharset(charset != 0 ? charset : FontTable.Charset);
}

void TPageCharacters::Write(std::string& out, std::string_view bytes, int font, bool byCode) {
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  // Plain typed ASCII reads the same in each kind of font here, so it skips the font and code page
  // look-ups.
  if (!byCode && std::all_of(bytes.begin(), bytes.end(), ascii)) {
    AppendHtmlText(out, bytes);
    return;
  }
  const auto reference = [&](char32_t code) {
    if (code == 0xAE)
      out += "&reg;";
    else
      out += "&#" + std::to_string(static_cast<unsigned>(code)) + ";";
  };
  if (const SymbolFontKind kind = SymbolKindOfFont(font); kind != SymbolFontKind::None) {
    for (const char c : bytes) {
      if (ascii(c) && !byCode)
        AppendHtmlText(out, std::string_view(&c, 1));
      else
        reference(SymbolByteToUnicode(kind, static_cast<unsigned char>(c)));
    }
    return;
  }
  const int codePage = CodePageOfFont(font);
  if (!IsDoubleByteCodePage(codePage)) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80)
        reference(HighByte(codePage, byte));
      else if (byCode)
        reference(byte);
      else
        AppendHtmlText(out, std::string_view(&c, 1));
    }
    return;
  }
  // Converted as a whole because a character may span two bytes; DecodeUtf8 moves i past each
  // character it reads.
  const std::string utf8 = CodePageToUtf8(bytes, codePage);
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t from = i;
    const char32_t code = DecodeUtf8(utf8, i);
    if (code < 0x80 && !byCode)
      AppendHtmlText(out, std::string_view(utf8).substr(from, i - from));
    else
      reference(code);
  }
}

// A second byte can itself be ASCII: in Shift-JIS the pair 0x83 0x5C ends in a backslash. Taking
// both bytes keeps the character whole; a lead byte at the very end counts as one.
std::size_t HighRunEnd(std::string_view text, std::size_t from, int codePage) {
  std::size_t end = from;
  while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
    end += IsLeadByte(codePage, static_cast<unsigned char>(text[end])) && end + 1 < text.size() &&
                   static_cast<unsigned char>(text[end + 1]) >= 0x40
               ? 2
               : 1;
  return end;
}

std::string HighBytesToReferences(std::string_view html) {
  const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  if (std::none_of(html.begin(), html.end(), high)) return std::string(html);
  // Font -1 is no font of the table: its text is in the project's code page.
  constexpr int kProjectText = -1;
  const int codePage = TPageCharacters::CodePageOfFont(kProjectText);
  TPageCharacters chars;
  std::string out;
  out.reserve(html.size() + 16);
  for (std::size_t i = 0; i < html.size();) {
    if (!high(html[i])) {
      out += html[i++];
      continue;
    }
    const std::size_t end = HighRunEnd(html, i, codePage);
    chars.Write(out, html.substr(i, end - i), kProjectText, false);
    i = end;
  }
  return out;
}

// Escaping must come first: done afterwards, it would turn the "&" of each new reference into
// "&amp;" and show the code instead of the character.
std::string PageText(std::string_view stored) { return HighBytesToReferences(HtmlEscape(stored)); }

// Needs a byte from 0x80 on, since the index is the byte less 0x80. A change of code page empties
// the table, so text alternating between two pages looks characters up again.
char32_t TPageCharacters::HighByte(int codePage, unsigned char byte) {
  if (codePage != highCodePage_) {
    highCodePage_ = codePage;
    high_.fill(0);
  }
  char32_t& code = high_[byte - 0x80u];
  if (code == 0) {
    const std::string utf8 = CodePageToUtf8(std::string(1, static_cast<char>(byte)), codePage);
    std::size_t i = 0;
    // A byte that converts to nothing is stored as the replacement character U+FFFD, not 0, so it
    // is not looked up again.
    code = utf8.empty() ? char32_t{0xFFFD} : DecodeUtf8(utf8, i);
  }
  return code;
}

}  // namespace qv
