#include "model/rtfvisibletext.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// The text a search looks in: one byte per character the editor shows.
TEST(SectionVisibleText, ShowsWhatTheEditorShows) {
  struct Case {
    const char* rtf;
    std::string visible;
  } cases[] = {
      {"caf\\'e9 noir", "caf\xE9 noir "},          // an escape decoded, the blank after it kept
      {"caf\xE9 noir", "caf\xE9 noir "},           // a raw 1252 byte
      {"a\\tab b", "a b "},                        // a tab is one blank; the delimiter goes
      {"one \\b \\i two", "one two "},             // two control words in a row
      {"\\{x\\}", "{x} "},                         // escaped braces are text
      {"say {\\b word} now", "say word now "},     // a group's braces are not
      {"a\\line b\\par c", "a b c "},              // line break and paragraph end
      {"it\\rquote s \\endash", "it\x92s \x96 "},  // symbol words as their 1252 bytes
      {"\\u8364? \\u20013?", "\x80 ? "},           // outside 1252: "?"
      {"see \\ul\\protect TFoo\\ul0\\protect0\\v TFoo\\v0  after",
       "see TFoo after "},                   // a link's target is hidden
      {"one\ntwo", "one two "},              // without \par, a line feed ends a paragraph
      {"one\\par\ntwo", "one two "},         // with \par, line feeds are nothing
      {"{\\pict\\wmetafile8 0102}x", "x "},  // a picture adds nothing
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SectionVisibleText(c.rtf), c.visible) << c.rtf;
}

}  // namespace
}  // namespace qv
