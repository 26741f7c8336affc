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

}  // namespace
}  // namespace qv
