/*
 * Converts text between UTF-8 and Windows code pages, and maps character set numbers to those
 * pages. Pages 1252 and 0 use the table below; the others go through iconv, and a page iconv
 * cannot open falls back to the same table. Convert steps over input it cannot convert with
 * DecodeUtf8, which the table route uses as well, so both routes count replacements for UTF-8
 * input the same way. ValidUtf8Length stands apart as the strict check, which rejects a bad
 * sequence where DecodeUtf8 substitutes and moves on.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace qv {
namespace {

// Indexed by the byte minus 0x80. An entry equal to its own byte, such as 0x0081 at index 1, makes
// that byte survive a round trip.
const char16_t k80to9F[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                              0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string IconvName(int codepage) {
  switch (codepage) {
    case 10000:
      return "MACINTOSH";  // Mac Roman, charset 77
    default:
      return "CP" + std::to_string(codepage);
  }
}

// Converts with iconv; false when iconv does not know one of the two code
// pages.  Input that cannot be converted becomes one `replacement` per
// character (per byte when the input is not UTF-8).
bool Convert(std::string_view in, const std::string& from, const std::string& to, char replacement,
             std::string& out) {
  out.clear();
  // iconv_open takes the target first and the source second.
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const bool fromUtf8 = from == "UTF-8";
  // A first guess that grow can correct; the extra 16 keeps the size above zero, without which
  // doubling would get nowhere.
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  auto grow = [&] {
    // The offset is taken before the resize, because the resize may move the buffer and leave dst
    // pointing into freed memory.
    size_t used = static_cast<size_t>(dst - out.data());
    out.resize(out.size() * 2);
    dst = out.data() + used;
    dstLeft = out.size() - used;
  };
  while (srcLeft > 0) {
    // iconv advances both pointers and both counts even when it fails, so the next call resumes
    // where this one stopped.
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // A character the target lacks, or malformed input: one replacement,
    // and on past the whole character.
    size_t skip = 1;
    // A valid character the target lacks is skipped whole and gives one replacement. A cut-off
    // sequence is skipped byte by byte: E2 82 at the end of the input gives two.
    if (fromUtf8) {
      std::string_view rest(src, srcLeft);
      size_t i = 0;
      DecodeUtf8(rest, i);
      skip = i;
    }
    if (dstLeft < 1) grow();
    *dst++ = replacement;
    --dstLeft;
    src += skip;
    srcLeft -= skip;
  }
  // Cuts the spare room off, leaving the bytes written.
  out.resize(static_cast<size_t>(dst - out.data()));
  iconv_close(cd);
  return true;
}

}  // namespace

char32_t Win1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return k80to9F[c - 0x80];
  return c;
}

int UnicodeToWin1252(char32_t u) {
  // 0x80 to 0x9F is left to the table search: 0x20AC gives 0x80, 0x81 gives itself, and 0x80 has
  // no entry and gives -1.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i)
    if (k80to9F[i] == u) return 0x80 + i;
  return -1;
}

char32_t DecodeUtf8(std::string_view s, size_t& i) {
  // The caller must make sure that i is below s.size().
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte's high bits give the length; 0 marks a stray continuation byte or a value from
  // 0xF8 up.
  int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The shifted mask keeps the lead's payload bits. For E2 82 AC the length 3 gives mask 0x0F and
  // u = 2, then 0x82, then 0x20AC.
  char32_t u = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      // Stepping one byte lets the byte that broke the sequence be read afresh: C3 41 gives U+FFFD
      // and then "A".
      ++i;
      return 0xFFFD;
    }
    u = (u << 6) | (cc & 0x3F);
  }
  i += len;
  return u;
}

// Length of the valid UTF-8 sequence at text[i] (2 to 4), 0 when none:
// no overlong forms, no surrogates, nothing above U+10FFFF.
int ValidUtf8Length(std::string_view text, std::size_t i, char32_t& code) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  int len = 0;
  char32_t min = 0;
  // C0 and C1 could start only overlong forms, and leads from F5 up would pass U+10FFFF, so the
  // ranges leave them out. `code` may hold a partial value when the result is 0.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    min = 0x80;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    min = 0x800;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    min = 0x10000;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (i + static_cast<std::size_t>(len) > text.size()) return 0;
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((cc & 0xC0) != 0x80) return 0;
    code = (code << 6) | (cc & 0x3F);
  }
  // `min` catches the overlong forms the lead ranges let through: E0 80 80 decodes to 0, below
  // 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

std::string Win1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) AppendUtf8(out, Win1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToWin1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  // The loop has no step of its own, as DecodeUtf8 moves i by at least one.
  for (size_t i = 0; i < utf8.size();) {
    char32_t u = DecodeUtf8(utf8, i);
    int b = UnicodeToWin1252(u);
    // Malformed bytes arrive as U+FFFD, which has no 1252 byte, and so become the replacement too.
    out += b < 0 ? replacement : static_cast<char>(b);
  }
  return out;
}

bool IsDoubleByteCodePage(int codepage) {
  return codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950;
}

// Second bytes can fall in the same ranges, so the answer holds only for a byte known to start a
// character; scan from the start of the text. 0xB1 stands alone in 932 but leads a pair in 936.
bool IsLeadByte(int codepage, unsigned char byte) {
  switch (codepage) {
    case 932:  // Shift-JIS: 0xA1..0xDF are one-byte katakana
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

int CodePageOfCharset(int charset) {
  switch (charset) {
    case 0:
    case 1:
      return 1252;
    case 2:
      return 0;  // symbol: bytes are glyph numbers
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    // Unlisted numbers are read as 1252, so 0 comes back for the symbol set alone.
    default:
      return 1252;
  }
}

std::string CodePageToUtf8(std::string_view bytes, int codepage) {
  std::string r;
  // The order of the tests keeps 1252 and 0 away from iconv, and r is used only when Convert
  // succeeded.
  if (codepage == 1252 || codepage == 0 || !Convert(bytes, IconvName(codepage), "UTF-8", '?', r))
    return Win1252ToUtf8(bytes);
  return r;
}

std::string Utf8ToCodePage(std::string_view utf8, int codepage, char replacement) {
  std::string r;
  // If iconv lacks the page, the result holds 1252 bytes, with `replacement` for what 1252 cannot
  // express.
  if (codepage == 1252 || codepage == 0 ||
      !Convert(utf8, "UTF-8", IconvName(codepage), replacement, r))
    return Utf8ToWin1252(utf8, replacement);
  return r;
}

}  // namespace qv
