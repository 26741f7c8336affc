// Code pages.  Stored text is Windows-1252 bytes (or the project's character
// set); it becomes UTF-8 only where it meets Qt.  1252 uses our own table,
// every other code page goes through iconv.
#pragma once

#include <string>
#include <string_view>

#include "winereg/utf8.h"  // AppendUtf8

namespace qv {

// Unicode code point of one Windows-1252 byte (the five undefined bytes map to
// themselves, as Windows does).
char32_t Win1252ToUnicode(unsigned char c);
// The 1252 byte of a code point, or -1 when 1252 has none.
int UnicodeToWin1252(char32_t u);

std::string Win1252ToUtf8(std::string_view bytes);
// Characters outside 1252 become `replacement`.  Malformed UTF-8 bytes count as
// one character each.
std::string Utf8ToWin1252(std::string_view utf8, char replacement = '?');

// Windows code page number of an RTF/GDI character set (\fcharset), e.g. 0 -> 1252,
// 238 -> 1250, 204 -> 1251; 2 (symbol) -> 0 meaning "no conversion".
int CodePageOfCharset(int charset);

// Whether a code page writes characters in one or two bytes (932, 936, 949,
// 950), and whether `byte` starts a two-byte character in it.
bool IsDoubleByteCodePage(int codepage);
bool IsLeadByte(int codepage, unsigned char byte);

// Any Windows code page (1250..1258, 874, 932, 936, 949, 950, 437, 850) <-> UTF-8.
// 1252 and 0 ("bytes as they are", read as 1252) use the table.
std::string CodePageToUtf8(std::string_view bytes, int codepage);
std::string Utf8ToCodePage(std::string_view utf8, int codepage, char replacement = '?');

// Decode one UTF-8 sequence at s[i]; advances i.  Malformed bytes decode to
// U+FFFD and advance by one.
char32_t DecodeUtf8(std::string_view s, size_t& i);
// Length of the strictly valid UTF-8 sequence of two to four bytes at s[i]
// (no overlong forms, no surrogates, nothing above U+10FFFF) with its
// character in `code`; 0 when there is none (an ASCII byte included).
int ValidUtf8Length(std::string_view s, size_t i, char32_t& code);

}  // namespace qv
