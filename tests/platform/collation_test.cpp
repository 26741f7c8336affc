#include "platform/codepage.h"
#include "platform/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(Collation, SortsPunctuationDigitsLettersIgnoringCase) {
  std::vector<std::string> v = {"b",         "_x",   "B2",  "a", "1z",
                                "\xE9t\xE9", "Zeta", "ete", "A", "\xC9tat"};
  std::stable_sort(v.begin(), v.end(), [](auto& x, auto& y) { return AnsiCompareText(x, y) < 0; });
  std::vector<std::string> want = {"_x", "1z",      "a",   "A",         "b",
                                   "B2", "\xC9tat", "ete", "\xE9t\xE9", "Zeta"};
  EXPECT_EQ(v, want);
}

TEST(Collation, CaseOnlyDifferencesAreEqualIgnoringCaseAndLowerFirstOtherwise) {
  struct Case {
    const char* a;
    const char* b;
    int text;
    int str;
  };
  const Case cases[] = {
      {"Foo", "fOO", 0, 1},
      {"foo", "Foo", 0, -1},
      {"\xC9T\xC9", "\xE9t\xE9", 0, 1},
      {"e", "\xE9", -1, -1},  // accent breaks the tie after the base letter
      {"\xE9"
       "a",
       "eb", -1, -1},  // but only after the letters themselves
      {"ab", "abc", -1, -1},
      {"", "a", -1, -1},
      {"\x8A", "\x9A", 0, 1},  // S caron folds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiCompareText(c.a, c.b), c.text) << c.a << " vs " << c.b;
    EXPECT_EQ(AnsiCompareStr(c.a, c.b), c.str) << c.a << " vs " << c.b;
    EXPECT_EQ(AnsiCompareText(c.b, c.a), -c.text);
  }
}

// The locale order written out: primary weights, then length, then the folded
// bytes, then lower case first at the first byte that differs.
int ReferenceCompareStr(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  auto u = [](char c) { return static_cast<unsigned char>(c); };
  for (std::size_t i = 0; i < n; ++i)
    if (CollationWeight(u(a[i])) != CollationWeight(u(b[i])))
      return CollationWeight(u(a[i])) < CollationWeight(u(b[i])) ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < n; ++i)
    if (AnsiLowerChar(u(a[i])) != AnsiLowerChar(u(b[i])))
      return AnsiLowerChar(u(a[i])) < AnsiLowerChar(u(b[i])) ? -1 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const bool x = AnsiLowerChar(u(a[i])) == u(a[i]), y = AnsiLowerChar(u(b[i])) == u(b[i]);
    if (x != y) return x ? -1 : 1;
    return u(a[i]) < u(b[i]) ? -1 : 1;
  }
  return 0;
}

TEST(Collation, ComparisonsAndSortPrefixesFollowTheWeightRule) {
  // Every byte: the prefix of a one-byte string ranks as its weight does.
  for (unsigned x = 0; x < 256; ++x)
    for (unsigned y = 0; y < 256; ++y) {
      const auto wx = CollationWeight(static_cast<unsigned char>(x));
      const auto wy = CollationWeight(static_cast<unsigned char>(y));
      const auto px = AnsiSortPrefix(std::string(1, static_cast<char>(x)));
      const auto py = AnsiSortPrefix(std::string(1, static_cast<char>(y)));
      ASSERT_EQ(wx < wy, px < py) << x << " " << y;
      ASSERT_EQ(wx == wy, px == py) << x << " " << y;
    }
  // Names that share long prefixes and differ by case, accent, length or
  // symbol, before, at and after the eighth byte.
  const std::vector<std::string> stems = {
      "", "TCustom", "TCustomW", "TCUSTOMWIDGETX", "tcustomwidget\xE9", "\xC9T\xC9"};
  const std::vector<std::string> tails = {"",     "a",    "A",    "\xE9", "\xC9", "_",    "1",
                                          "\xB9", "\x8A", "\x9A", "e",    "z",    "\xFE", "aa"};
  std::vector<std::string> names;
  for (const auto& s : stems)
    for (const auto& t : tails) names.push_back(s + t);
  for (const auto& a : names)
    for (const auto& b : names) {
      const int want = ReferenceCompareStr(a, b);
      ASSERT_EQ(AnsiCompareStr(a, b), want) << a << " vs " << b;
      const int text = AnsiCompareText(a, b);
      ASSERT_TRUE(text == want || (text == 0 && AnsiLowerCase(a) == AnsiLowerCase(b)))
          << a << " vs " << b;
      const auto pa = AnsiSortPrefix(a), pb = AnsiSortPrefix(b);
      if (pa != pb) {
        ASSERT_EQ(pa < pb ? -1 : 1, want) << a << " vs " << b;
      } else if (a.size() > 8 && b.size() > 8) {
        const auto qa = AnsiSortPrefix(a.substr(8)), qb = AnsiSortPrefix(b.substr(8));
        if (qa != qb) {
          ASSERT_EQ(qa < qb ? -1 : 1, want) << a << " vs " << b;
        }
      }
    }
}

TEST(Collation, OrdinalCompareTextFoldsAsciiOnly) {
  EXPECT_EQ(CompareText("ABC", "abc"), 0);
  EXPECT_NE(CompareText("\xC9", "\xE9"), 0);
  EXPECT_LT(CompareText("_", "a"), 0);  // '_' (0x5F) < 'a' (0x61) as bytes
  EXPECT_LT(AnsiCompareText("_", "1"), 0);
}

TEST(CodePage, Win1252RoundTripsEveryDefinedByte) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
  EXPECT_EQ(Win1252ToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToWin1252("\xE2\x88\x9E"), "?");  // infinity is not in 1252
}

TEST(CodePage, OtherCodePagesGoThroughIconv) {
  EXPECT_EQ(CodePageToUtf8("\xC0", 1251), "\xD0\x90");  // Cyrillic A
  EXPECT_EQ(Utf8ToCodePage("\xD0\x90", 1251), "\xC0");
  EXPECT_EQ(CodePageOfCharset(238), 1250);
  // A character the code page lacks is one replacement, not one per byte.
  EXPECT_EQ(Utf8ToCodePage("\xD0\x90\xE2\x88\x9E\xC3\xA9!", 1251, '_'), "\xC0__!");
  // The Mac character set (77) has its own table, not 1252's.
  EXPECT_EQ(CodePageToUtf8("\x8E", CodePageOfCharset(77)), "\xC3\xA9");
  EXPECT_EQ(Utf8ToCodePage("\xC3\xA9", CodePageOfCharset(77)), "\x8E");
}

// Strict UTF-8: each row's first byte is in the range of its length, so only
// the check of the decoded value can refuse the overlong and out-of-range
// forms.
TEST(CodePage, ValidUtf8LengthRefusesOverlongFormsOfEveryLength) {
  const struct {
    const char* name;
    std::string bytes;
    int length;
    char32_t code;
  } cases[] = {
      {"two bytes, smallest", "\xC2\x80", 2, 0x80},
      {"three bytes, smallest", "\xE0\xA0\x80", 3, 0x800},
      {"three bytes overlong for '/'", "\xE0\x80\xAF", 0, 0},
      {"three bytes overlong for U+07FF", "\xE0\x9F\xBF", 0, 0},
      {"four bytes, smallest", "\xF0\x90\x80\x80", 4, 0x10000},
      {"four bytes overlong for '/'", "\xF0\x80\x80\xAF", 0, 0},
      {"four bytes overlong for U+FFFF", "\xF0\x8F\xBF\xBF", 0, 0},
      {"four bytes, largest", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"four bytes above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"cut short", "\xE0\xA0", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(ValidUtf8Length(c.bytes, 0, code), c.length) << c.name;
    if (c.length != 0) {
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
}

}  // namespace
}  // namespace qv
