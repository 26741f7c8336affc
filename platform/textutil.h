// Small text helpers shared by every layer.
//
// Stored text is Windows-1252 bytes: these helpers use ASCII rules only and
// never the process locale (isalpha, tolower, strtol and friends depend on it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
constexpr bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// 0-15 for a hexadecimal digit (either case), -1 for anything else.
constexpr int AsciiHexValue(char c) {
  return IsAsciiDigit(c)          ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : -1;
}
// The blanks a "%d" scan skips: space, tab, CR, LF, vertical tab, form feed.
constexpr bool IsCBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
// What the class library's Trim removes: every byte up to and including the
// blank (control characters too); bytes >= 0x80 are text.
constexpr bool IsTrimmedByte(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Trim, TrimLeft and TrimRight with the class library's rule (IsTrimmedByte).
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);
inline std::string Trim(std::string_view s) { return std::string(TrimView(s)); }
inline std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }
inline std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

// Whole numbers, one rule for every reader of stored or typed numbers.
//
// ScanInt reads a number as "%d" does, from s[pos]: blanks (IsCBlank), an
// optional sign, one or more decimal digits.  A value beyond the int range is
// capped at that end.  On success pos is past the last digit; on failure (no
// digit) pos and value are unchanged.
bool ScanInt(std::string_view s, std::size_t& pos, int& value);

// ParseInt reads a whole text as one number: blanks, an optional sign, decimal
// digits, blanks, and nothing else.  The value must fit an int
// (-2147483648 .. 2147483647); otherwise, or with no digit, it returns false
// and leaves value unchanged.
bool ParseInt(std::string_view text, int& value);
// ParseInt's value, or def where it fails.
int StrToIntDef(std::string_view text, int def);

// A cheap monotonic millisecond clock for progress and idle pacing (a few
// milliseconds of resolution; not for measuring).
long long CoarseMilliseconds();

}  // namespace qv
