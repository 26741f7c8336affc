// The RTF control words the reader understands: one sorted table of
// {word, kind, action}.  Adding a control word is one row of the table.
#pragma once

#include <string_view>

namespace qv {

// How a control word behaves.
enum class RtfKind : unsigned char {
  Flag,         // sets something, its parameter (if any) is ignored: \pard, \plain, \par
  Toggle,       // on without a parameter or with a non-zero one, off with 0: \b, \b0
  Value,        // takes its numeric parameter: \fs24, \li720
  Destination,  // starts a destination group: \fonttbl, \pict
  Symbol,       // stands for a character: \tab, \rquote, \~
};

// What the reader does with it.
enum class RtfAction : unsigned char {
  Ignore,
  // document
  Rtf,
  Ansi,
  Mac,
  Pc,
  Pca,
  AnsiCodePage,
  DefaultFont,
  Uc,
  Unicode,
  // header destinations and their words
  FontTableGroup,
  ColourTableGroup,
  FontCharset,
  FontCodePage,
  Red,
  Green,
  Blue,
  // destinations skipped or kept as group text
  SkipDestination,
  Picture,
  Object,
  ShapePicture,
  NonShapePicture,
  BulletText,
  Bullet,
  Binary,
  // paragraph
  ParagraphDefault,
  Paragraph,
  AlignLeft,
  AlignCentre,
  AlignRight,
  AlignJustify,
  LeftIndent,
  FirstIndent,
  RightIndent,
  SpaceAfter,
  SpaceBefore,
  TabStop,
  Style,
  KeepNext,
  WidowControl,
  // character
  Plain,
  Font,
  FontSize,
  Colour,
  Background,
  Highlight,
  Bold,
  Italic,
  Underline,
  UnderlineDouble,
  UnderlineNone,
  Protect,
  Hidden,
  // text
  Character,  // a symbol row: the character of the row
  LineBreak,
  Tab,
  CellEnd,
  RowEnd,
};

struct RtfControl {
  std::string_view word;
  RtfKind kind;
  RtfAction action;
  char32_t character;  // for Symbol rows with action Character
};

// The row of a control word (letters only, without backslash or parameter),
// or nullptr for a word the reader does not know.  Binary search.
const RtfControl* FindRtfControl(std::string_view word);

// The row of a control symbol (backslash and one non-letter: \~ \- \_ \*),
// or nullptr.
const RtfControl* FindRtfControlSymbol(char c);

// True when the control word (letters only, as for FindRtfControl) stands
// for a character: "\rquote", "\emdash", "\tab", "\line", "\u8364".
bool IsRtfCharacterWord(std::string_view word);

// The whole table, sorted by word (for the test that it stays sorted).
const RtfControl* RtfControlTable(size_t& count);

}  // namespace qv
