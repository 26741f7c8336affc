/*
 * Checks the byte-level text helpers with tables and full byte ranges, then the two scope guards
 * from scopes.h. The parsing tests look at the output variable and position as well as the result,
 * since callers depend on what a failure leaves behind.
 */
#include "platform/textutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/scopes.h"

namespace qv {
namespace {

TEST(TextUtil, LetterTestsAreAsciiOnly) {
  // The counter is an int because an 8-bit char could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(IsAsciiLetter(c), (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) << b;
    EXPECT_EQ(IsAsciiDigit(c), b >= '0' && b <= '9') << b;
    const int hex = b >= '0' && b <= '9'   ? b - '0'
                    : b >= 'a' && b <= 'f' ? b - 'a' + 10
                    : b >= 'A' && b <= 'F' ? b - 'A' + 10
                                           : -1;
    EXPECT_EQ(AsciiHexValue(c), hex) << b;
    EXPECT_EQ(IsAsciiHexDigit(c), hex >= 0) << b;
  }
  EXPECT_FALSE(IsAsciiLetter('\xE9'));  // é is a letter only to the collation
}

TEST(TextUtil, TrimRemovesBlanksAndControlsButKeepsHighBytes) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  // 0xA0, the no-break space in Latin-1, counts as text here.
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  EXPECT_EQ(Trim("   "), "");
}

TEST(TextUtil, ParseIntTable) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},
      {"  42 ", true, 42},
      {"+7", true, 7},
      {"-2147483648", true, INT_MIN},
      {"2147483647", true, INT_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"12x", false, 0},
      {"1 2", false, 0},
      {"$10", false, 0},
  };
  for (const Case& c : cases) {
    // The odd start value shows that a failed parse leaves the variable untouched.
    int v = 12345;
    EXPECT_EQ(ParseInt(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
  }
  EXPECT_EQ(StrToIntDef("x", -1), -1);
  EXPECT_EQ(StrToIntDef(" -3", -1), -3);
}

TEST(TextUtil, ScanIntReadsAPrefixAndCaps) {
  std::string_view s = " -12,99999999999,x";
  std::size_t pos = 0;
  int v = 0;
  ASSERT_TRUE(ScanInt(s, pos, v));
  EXPECT_EQ(v, -12);
  EXPECT_EQ(s[pos], ',');
  ++pos;
  ASSERT_TRUE(ScanInt(s, pos, v));
  // A number too large for int is capped here, whereas ParseInt refuses it.
  EXPECT_EQ(v, INT_MAX);
  ++pos;
  const std::size_t before = pos;
  EXPECT_FALSE(ScanInt(s, pos, v));
  // A failed scan must not move the position, so the caller can try something else there.
  EXPECT_EQ(pos, before);
}

struct Counter {
  int depth = 0;
  void BeginUpdate() { ++depth; }
  void EndUpdate() { --depth; }
};

TEST(Scopes, UpdateAndRestoreScopesCloseOnException) {
  Counter c;
  int handler = 1;
  try {
    TUpdateScope update(c);
    TRestoreScope detached(handler, 0);
    EXPECT_EQ(c.depth, 1);
    EXPECT_EQ(handler, 0);
    throw 1;
  } catch (int) {}
  // Unwinding has closed both scopes before the handler runs.
  EXPECT_EQ(c.depth, 0);
  EXPECT_EQ(handler, 1);
  // With a null target there is nothing to begin or end, so the scope must do nothing.
  TUpdateScope<Counter> none(static_cast<Counter*>(nullptr));
}

}  // namespace
}  // namespace qv
