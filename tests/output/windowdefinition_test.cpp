// The help-window definition line: read as the options page reads it and
// written back in its one form.
#include "model/windowdefinition.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WindowDefinition, ReadAndWrittenBack) {
  // One input line with the fields expected from it and the text expected when they are written
  // again. State and stay-on-top have no column here; they show only as the zeros in the written
  // form.
  struct Case {
    const char* line;
    const char* name;
    const char* title;
    int left, top, width, height, scroll, nonScroll;
    const char* written;
  };
  // Blanks before a number and a plus sign are accepted, as in ( 1, -2,+3,  4), but a blank after
  // a number is not: (1,2 ,3,4) stops after the 2, leaving width and height 0 and both colours at
  // 0xFFFFFF, written as 16777215. In the last row B is the skipped byte, and the title runs from
  // there to the next quote, which leaves just the equals sign.
  const Case cases[] = {
      {"Main=\"Help\",(0,0,0,0),0,", "Main", "Help", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "Main=\"Help\",(0,0,0,0),0,(r16777215),(r16777215),0"},
      {"Pme=\"Members\",(210,350,210,600),4,(r14811135),(r-16777192),1", "Pme", "Members", 210, 350,
       210, 600, 14811135, -16777192,
       "Pme=\"Members\",(210,350,210,600),0,(r14811135),(r-16777192),0"},
      {"W=\"T\",( 1, -2,+3,  4),0,(r 7),(r8)", "W", "T", 1, -2, 3, 4, 7, 8,
       "W=\"T\",(1,-2,3,4),0,(r7),(r8),0"},
      // The scan stops at the first mismatch: the rest keeps its defaults.
      {"W=\"T\",(1,2 ,3,4),0,(r5),(r6),0", "W", "T", 1, 2, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "W=\"T\",(1,2,0,0),0,(r16777215),(r16777215),0"},
      {"W=\"T\",(1,2,3,4),0,(r5", "W", "T", 1, 2, 3, 4, 5, 0xFFFFFF,
       "W=\"T\",(1,2,3,4),0,(r5),(r16777215),0"},
      // Truncated lines: never read past the end.
      {"Example", "Example", "", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "Example=\"\",(0,0,0,0),0,(r16777215),(r16777215),0"},
      {"Main=", "Main", "", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "Main=\"\",(0,0,0,0),0,(r16777215),(r16777215),0"},
      {"Main=\"", "Main", "", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "Main=\"\",(0,0,0,0),0,(r16777215),(r16777215),0"},
      {"Main=\"Open title", "Main", "Open title", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "Main=\"Open title\",(0,0,0,0),0,(r16777215),(r16777215),0"},
      {"Main=\"Ends\"", "Main", "Ends", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "Main=\"Ends\",(0,0,0,0),0,(r16777215),(r16777215),0"},
      {"Main=\"Ends\",", "Main", "Ends", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "Main=\"Ends\",(0,0,0,0),0,(r16777215),(r16777215),0"},
      // The byte after "=" is skipped whatever it is.
      {"A=B=\"x\"", "A", "=", 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF,
       "A=\"=\",(0,0,0,0),0,(r16777215),(r16777215),0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TWindowDefinition w = ParseWindowLine(c.line);
    EXPECT_EQ(w.Name, c.name);
    EXPECT_EQ(w.Title, c.title);
    EXPECT_EQ(w.Left, c.left);
    EXPECT_EQ(w.Top, c.top);
    EXPECT_EQ(w.Width, c.width);
    EXPECT_EQ(w.Height, c.height);
    EXPECT_EQ(w.ScrollColour, c.scroll);
    EXPECT_EQ(w.NonScrollColour, c.nonScroll);
    EXPECT_EQ(FormatWindowLine(w), c.written);
    // Reading the written line and writing it again must change nothing, even where the first pass
    // dropped or filled in parts of the input.
    EXPECT_EQ(FormatWindowLine(ParseWindowLine(FormatWindowLine(w))), c.written);
  }
}

TEST(WindowDefinition, StateAndStayOnTopAreReadButWrittenAsZero) {
  const TWindowDefinition w = ParseWindowLine("Main=\"Help\",(1,2,3,4),3,(r5),(r6),3");
  EXPECT_EQ(w.State, 3);
  EXPECT_EQ(w.StayOnTop, 3);
  // Both fields hold 3 at this point, so the zeros come from the writer and not from a failed
  // read.
  EXPECT_EQ(FormatWindowLine(w), "Main=\"Help\",(1,2,3,4),0,(r5),(r6),0");
}

TEST(WindowDefinition, ColoursAreWrittenSigned) {
  TWindowDefinition w;
  w.Name = "Main";
  w.ScrollColour = 0xE1FFFF;
  // 0x80000018 is too large for a positive int; the cast gives -2147483648 + 24 = -2147483624, and
  // that signed number is what the line carries.
  w.NonScrollColour = static_cast<int>(0x80000018u);  // a system colour
  EXPECT_EQ(FormatWindowLine(w), "Main=\"\",(0,0,0,0),0,(r14811135),(r-2147483624),0");
}

}  // namespace
}  // namespace qv
