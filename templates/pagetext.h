// Stored text as the characters a published page shows.
//
// Stored bytes are characters of the code page of the font they are written
// in (its character set, else the project's %CHARSET%); a symbol font's bytes
// are the glyphs it draws.  A page may declare any encoding, so everything
// beyond ASCII is written as a numeric character reference ("&#1055;"),
// which every encoding shows as the one character the author sees.
//
// Threads: one writer per conversion; it reads the shared font table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// "&", "<", ">", '"' as entities, bytes 169 and 174 as "&#169;" and "&reg;";
// everything else as it stands.
std::string EscapeHtmlText(std::string_view text);

// The end of the run of characters beyond ASCII that starts at text[from],
// read in code page `codePage` (a double-byte character's second byte
// included).
std::size_t HighRunEnd(std::string_view text, std::size_t from, int codePage);

// Markup or text made of stored strings (topic names, keywords, the
// project's title), with its bytes from 0x80 on read in the project's code
// page and written as "&#N;"; ASCII stays byte for byte.
std::string HighBytesToReferences(std::string_view html);
// A stored string as page text: HtmlEscape, then HighBytesToReferences.
std::string PageText(std::string_view stored);

class TPageCharacters {
 public:
  // Appends `bytes`, text in font `font` of the shared font table, to `out`.
  // Typed ASCII stays as it is (escaped); every other character, and every
  // byte given by its code (`byCode`, as "\'xx"), becomes "&#N;".  A
  // double-byte code page takes two bytes for one character: hand both in
  // one call.
  void Write(std::string& out, std::string_view bytes, int font, bool byCode);
  // The code page of the text of font `font`: its character set's, else the
  // project's; 0 for a symbol font.
  static int CodePageOfFont(int font);

 private:
  // The character of a byte from 0x80 on in a single-byte code page, looked
  // up once per writer: a whole section costs one look-up a byte value.
  char32_t HighByte(int codePage, unsigned char byte);

  int highCodePage_ = -1;             // the code page of high_
  std::array<char32_t, 128> high_{};  // characters of its bytes 0x80..0xFF; 0 not yet looked up
};

}  // namespace qv
