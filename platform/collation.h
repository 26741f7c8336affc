// The one collation of the program: how names compare "ignoring case" the way
// the Windows ANSI locale compares them, over Windows-1252 bytes.
//
// Every sorted string list, tree sort and keyword file that compares without
// regard to letter case uses AnsiCompareText; case-sensitive locale order
// (the tree views' default sort) uses AnsiCompareStr.  Both work on bytes and
// never call locale-dependent C functions.
//
// Weights (primary level), lowest first:
//   control bytes 0x00-0x1F, then punctuation and symbols (space ! " # ... _ ` { | } ~,
//   and the 1252 symbols 0x80-0xBF, 0xD7, 0xF7) in byte order,
//   digits 0-9 (superscripts 1, 2, 3 beside their digit),
//   letters a-z; accented and special letters share their base letter's weight
//   (an accent only breaks ties), ae/oe ligatures sit with a/o, sharp s with s,
//   eth with d, thorn and micro sign after z.
// Letter case never counts at the primary level.  Bytes that fold (upper <-> lower):
//   A-Z <-> a-z, 0x8A<->0x9A (S caron), 0x8C<->0x9C (OE), 0x8E<->0x9E (Z caron),
//   0x9F<->0xFF (Y diaeresis), 0xC0-0xDE <-> 0xE0-0xFE except 0xD7 and 0xF7.
// Ties at the primary level are broken by the case-folded bytes (so accented
// letters follow their base letter), and - in AnsiCompareStr only - then by
// case, lower case first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Primary sort weight of one Windows-1252 byte.
unsigned short CollationWeight(unsigned char c);

// Case folding over Windows-1252 (table based, locale independent).
// Inline: the folded-name hashes and compares call them once per byte.
namespace collation_detail {
extern const std::array<unsigned char, 256> kLower;
extern const std::array<unsigned char, 256> kUpper;
}  // namespace collation_detail
inline unsigned char AnsiLowerChar(unsigned char c) { return collation_detail::kLower[c]; }
inline unsigned char AnsiUpperChar(unsigned char c) { return collation_detail::kUpper[c]; }
std::string AnsiLowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);

// ASCII-only case folding, like the class library's UpperCase/LowerCase.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Locale order ignoring case: <0, 0, >0.  Strings equal but for letter case give 0.
int AnsiCompareText(std::string_view a, std::string_view b);
// Locale order with case: equal primary weights, then accents, then lower case first.
int AnsiCompareStr(std::string_view a, std::string_view b);
inline bool AnsiSameText(std::string_view a, std::string_view b) {
  return AnsiCompareText(a, b) == 0;
}

// A sort key of the first eight primary weights of `s` (each weight ranked
// into one byte, the first in the highest byte, 0 past the end).  Where the
// keys of two strings differ they order the strings as AnsiCompareText and
// AnsiCompareStr do; equal keys decide nothing.  Sorts compare the keys first
// and the strings only on a tie.  Two strings of more than eight bytes whose
// keys tie go on in the same order as the keys of what follows the eighth byte.
std::uint64_t AnsiSortPrefix(std::string_view s);

// Ordinal comparisons: CompareText folds ASCII letters only and compares bytes;
// CompareStr compares bytes.
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

}  // namespace qv
