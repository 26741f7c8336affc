// One help-window definition line of the project.
//
// The project keeps its help windows as text, one definition a line; the
// help project writer copies the lines into "[WINDOWS]" unchanged.  The
// options page reads a line into a TWindowDefinition to show it and writes
// it back in exactly this form:
//
//     Name="Title",(Left,Top,Width,Height),0,(rScroll),(rNonScroll),0
//
// Left..Height are in the help viewer's virtual screen of 1024 x 1024 units;
// Scroll and NonScroll are Windows colour values (red in the low byte), in
// signed decimal, so a system colour (high byte set) is negative.  The number
// after the rectangle (window state) and the last one (stay on top) are read
// but always written as 0.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The colour a line gives a region whose colour it does not state (white).
inline constexpr int kWindowDefaultColour = 0xFFFFFF;

struct TWindowDefinition {
  std::string Name;
  std::string Title;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int State = 0;
  int ScrollColour = kWindowDefaultColour;
  int NonScrollColour = kWindowDefaultColour;
  int StayOnTop = 0;
  // How many of the eight numbers the line gave (8: the line is complete).
  int NumbersRead = 0;
};

// Reads one definition line:
//   - Name is the text before the first "=" (the whole line when it has none);
//   - the byte after the "=" (the opening quote) is skipped and Title runs to
//     the next double quote (to the end of the line when none follows);
//   - that quote and the byte after it (the comma) are skipped and the rest is
//     scanned as "(%d,%d,%d,%d),%d,(r%d),(r%d),%d" with ScanInt's number rule
//     (blanks and a sign may stand before each number; the punctuation must
//     match exactly).  The scan stops at the first mismatch: numbers not read
//     stay 0 and colours not read stay kWindowDefaultColour.
// Never reads past the end of the line.
TWindowDefinition ParseWindowLine(std::string_view line);

// The line in the form above, with 0 for state and stay-on-top.
std::string FormatWindowLine(const TWindowDefinition& window);

}  // namespace qv
