// Text in the symbol fonts.  Symbol and Wingdings bytes are not characters of
// any code page: the reader shows them as the Unicode characters they draw, and
// the writer turns those characters back into the same bytes under the same
// font.  Bytes without a known character become U+F000 + byte (the private-use
// area), so every byte survives a round trip.
#pragma once

#include <string_view>

namespace qv {

enum class SymbolFontKind { None, Symbol, Wingdings, Other };

// Kind of a font by its name (letter case ignored) and RTF character set:
// "Symbol", "Wingdings", any other font of character set 2, or none.
SymbolFontKind SymbolFontOf(std::string_view fontName, int charset);

char32_t SymbolByteToUnicode(SymbolFontKind kind, unsigned char byte);
// The byte of a character in that font, or -1.  Bijective with the above.
int UnicodeToSymbolByte(SymbolFontKind kind, char32_t ch);

}  // namespace qv
