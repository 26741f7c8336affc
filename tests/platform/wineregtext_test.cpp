/*
 * Feeds short literals to the parsers for registry text and compares the results with tables of
 * expected values. The cases go from the inside out: first the escapes within a quoted string,
 * then whole key and value lines that hold such strings, last the joining of a value that is
 * continued over several lines.
 */
#include "winereg/wineregtext.h"

#include <gtest/gtest.h>

namespace qv::winereg {
namespace {

// Each escape the files use, up to the closing quote; the text comes back as UTF-8.
TEST(WineRegText, EscapesAndBytesBecomeUtf8) {
  struct Case {
    std::string in;
    std::string want;
    bool closed = true;
  };
  // The octal row \1234 takes 123, which is 1*64 + 2*8 + 3 = 83 or S, and leaves the 4 as an
  // ordinary character.
  const Case cases[] = {
      {R"(a\\b")", "a\\b"},
      {R"(say \"hi\"")", "say \"hi\""},
      {R"(\x41")", "A"},
      {R"(\xe9")", "\xC3\xA9"},
      {R"(\x00e9")", "\xC3\xA9"},
      {R"(\x20ac")", "\xE2\x82\xAC"},
      {R"(\x20acd")",
       "\xE2\x82\xAC"
       "d"},  // four digits at most
      {R"(\x")", "x"},
      {R"(\xd83d\xde00")", "\xF0\x9F\x98\x80"},          // a surrogate pair is one character
      {R"(<\xd83d>")", "<\xEF\xBF\xBD>"},                // a lone surrogate
      {R"(\xde00\xd83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
      {R"(\101\0")", std::string("A\0", 2)},             // octal
      {R"(\1234")", "S4"},                               // three octal digits at most
      {R"(\n\r\t\a\b\e\f\v")", "\n\r\t\a\b\x1B\f\v"},
      {R"(\]\q")", "]q"},
      {"Caf\xC3\xA9\"", "Caf\xC3\xA9"},  // UTF-8 bytes as they stand
      {"Caf\xE9\"", "Caf\xE9"},          // so is a stray byte
      {"open", "open", false},
      {"open\\", "open\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // ReadEscaped moves pos along the input. It must stop just past the closing quote, or at the
    // end when no quote closes the text; in these rows both equal the input's size.
    std::size_t pos = 0;
    const TEscapedText got = ReadEscaped(c.in, pos, '"');
    EXPECT_EQ(got.Text, c.want);
    EXPECT_EQ(got.Closed, c.closed);
    EXPECT_EQ(pos, c.in.size());
  }
}

TEST(WineRegText, KeyAndValueLines) {
  // Only the part in brackets is the key: the escaped bracket does not end it, and the number
  // behind it is dropped.
  EXPECT_EQ(ParseKeyLine(R"([Software\\A\]B] 1700000000)"), "Software\\A]B");
  EXPECT_EQ(ParseKeyLine("[Software\\\\Open"), std::nullopt);
  EXPECT_EQ(ParseKeyLine("\"a\"=\"b\""), std::nullopt);

  struct Case {
    const char* line;
    bool parsed;
    const char* name = "";
    TValueLine::Kind type = TValueLine::String;
    int stringType = 1;
    std::string text = "";
    std::uint32_t number = 0;
  };
  // In the hex(2) row the bytes are UTF-16 with the low byte first: 3d,d8,00,de is the pair D83D
  // DE00, one character of four UTF-8 bytes. The zero unit ends the text, so the 41,00 after it is
  // dropped.
  const Case cases[] = {
      {R"("Path"="C:\\Tools")", true, "Path", TValueLine::String, 1, "C:\\Tools"},
      {R"(@="default")", true, "", TValueLine::String, 1, "default"},
      {R"("E"=str(2):"%A%")", true, "E", TValueLine::String, 2, "%A%"},
      {R"("W"=hex(2):43,00,e9,00,3d,d8,00,de,00,00,41,00)", true, "W", TValueLine::String, 2,
       "C\xC3\xA9\xF0\x9F\x98\x80"},
      {R"("B"=hex:01,ff)", true, "B", TValueLine::Binary, 1, "\x01\xFF"},
      {R"("N"=dword:0000ffff)", true, "N", TValueLine::Dword, 1, "", 0xFFFF},
      {R"("Open"="abc)", false},
      {R"("Open=1)", false},
      {R"("N"=other)", false},
      {R"(x"=1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto v = ParseValueLine(c.line);
    ASSERT_EQ(v.has_value(), c.parsed);
    if (!v) continue;
    EXPECT_EQ(v->Name, c.name);
    EXPECT_EQ(v->Type, c.type);
    EXPECT_EQ(v->Text, c.text);
    EXPECT_EQ(v->Number, c.number);
    if (c.type == TValueLine::String) {
      EXPECT_EQ(v->StringType, c.stringType);
    }
  }
}

TEST(WineRegText, ContinuedValueLinesAreJoined) {
  // One break is CRLF, the other LF, and the next lines are indented with blanks or a tab;
  // backslash, break and indent all vanish in the joined line.
  const std::string text = "\"B\"=hex:01,\\\r\n  02,\\\n\t03\n\"C\"=\"x\"\n";
  std::vector<std::string> lines;
  ForEachLine(text, 0, text.size(),
              [&](std::string_view line, std::size_t) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"\"B\"=hex:01,02,03", "\"C\"=\"x\""}));
}

}  // namespace
}  // namespace qv::winereg
