/*
 * Maps RTF control words and control symbols to constant rows that say what kind of control each
 * is and what a reader should do with it. Words are found in two steps: the first byte picks a run
 * of rows in the sorted table, then a binary search looks inside that run. Symbols have a small
 * table of their own that is scanned in order. Both lookups are case-sensitive, return null for an
 * unknown control, and otherwise return a pointer into static storage that stays valid for the
 * whole run and is never freed.
 */
#include "model/rtfcontrols.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace qv {
namespace {

using K = RtfKind;
using A = RtfAction;

// Sorted by word (byte order).  Keep it sorted: a test checks it.
constexpr RtfControl kTable[] = {
    {"ansi", K::Flag, A::Ansi, 0},
    {"ansicpg", K::Value, A::AnsiCodePage, 0},
    {"author", K::Destination, A::SkipDestination, 0},
    {"b", K::Toggle, A::Bold, 0},
    {"bin", K::Value, A::Binary, 0},
    {"blue", K::Value, A::Blue, 0},
    {"bullet", K::Symbol, A::Character, 0x2022},
    {"buptim", K::Destination, A::SkipDestination, 0},
    {"cb", K::Value, A::Background, 0},
    {"cell", K::Symbol, A::CellEnd, 0},
    {"cf", K::Value, A::Colour, 0},
    {"charset", K::Value, A::FontCharset, 0},
    {"chcbpat", K::Value, A::Background, 0},
    {"colortbl", K::Destination, A::ColourTableGroup, 0},
    {"comment", K::Destination, A::SkipDestination, 0},
    {"company", K::Destination, A::SkipDestination, 0},
    {"cpg", K::Value, A::FontCodePage, 0},
    {"creatim", K::Destination, A::SkipDestination, 0},
    {"deff", K::Value, A::DefaultFont, 0},
    {"doccomm", K::Destination, A::SkipDestination, 0},
    {"emdash", K::Symbol, A::Character, 0x2014},
    {"emspace", K::Symbol, A::Character, 0x2003},
    {"endash", K::Symbol, A::Character, 0x2013},
    {"enspace", K::Symbol, A::Character, 0x2002},
    {"f", K::Value, A::Font, 0},
    {"fcharset", K::Value, A::FontCharset, 0},
    {"fi", K::Value, A::FirstIndent, 0},
    {"fonttbl", K::Destination, A::FontTableGroup, 0},
    {"footer", K::Destination, A::SkipDestination, 0},
    {"footerf", K::Destination, A::SkipDestination, 0},
    {"footerl", K::Destination, A::SkipDestination, 0},
    {"footerr", K::Destination, A::SkipDestination, 0},
    {"footnote", K::Destination, A::SkipDestination, 0},
    {"fs", K::Value, A::FontSize, 0},
    {"green", K::Value, A::Green, 0},
    {"header", K::Destination, A::SkipDestination, 0},
    {"headerf", K::Destination, A::SkipDestination, 0},
    {"headerl", K::Destination, A::SkipDestination, 0},
    {"headerr", K::Destination, A::SkipDestination, 0},
    {"highlight", K::Value, A::Highlight, 0},
    {"i", K::Toggle, A::Italic, 0},
    {"info", K::Destination, A::SkipDestination, 0},
    {"keepn", K::Flag, A::KeepNext, 0},
    {"keywords", K::Destination, A::SkipDestination, 0},
    {"ldblquote", K::Symbol, A::Character, 0x201C},
    {"li", K::Value, A::LeftIndent, 0},
    {"line", K::Symbol, A::LineBreak, 0},
    {"listtext", K::Destination, A::BulletText, 0},
    {"lquote", K::Symbol, A::Character, 0x2018},
    {"mac", K::Flag, A::Mac, 0},
    {"nonshppict", K::Destination, A::NonShapePicture, 0},
    {"object", K::Destination, A::Object, 0},
    {"operator", K::Destination, A::SkipDestination, 0},
    {"page", K::Flag, A::Paragraph, 0},
    {"par", K::Flag, A::Paragraph, 0},
    {"pard", K::Flag, A::ParagraphDefault, 0},
    {"pc", K::Flag, A::Pc, 0},
    {"pca", K::Flag, A::Pca, 0},
    {"pict", K::Destination, A::Picture, 0},
    {"plain", K::Flag, A::Plain, 0},
    {"pn", K::Destination, A::Bullet, 0},
    {"pntext", K::Destination, A::BulletText, 0},
    {"printim", K::Destination, A::SkipDestination, 0},
    {"protect", K::Toggle, A::Protect, 0},
    {"qc", K::Flag, A::AlignCentre, 0},
    {"qj", K::Flag, A::AlignJustify, 0},
    {"ql", K::Flag, A::AlignLeft, 0},
    {"qr", K::Flag, A::AlignRight, 0},
    {"rdblquote", K::Symbol, A::Character, 0x201D},
    {"red", K::Value, A::Red, 0},
    {"revtim", K::Destination, A::SkipDestination, 0},
    {"ri", K::Value, A::RightIndent, 0},
    {"row", K::Flag, A::RowEnd, 0},
    {"rquote", K::Symbol, A::Character, 0x2019},
    {"rtf", K::Value, A::Rtf, 0},
    {"s", K::Value, A::Style, 0},
    {"sa", K::Value, A::SpaceAfter, 0},
    {"sb", K::Value, A::SpaceBefore, 0},
    {"sect", K::Flag, A::Paragraph, 0},
    {"shppict", K::Destination, A::ShapePicture, 0},
    {"stylesheet", K::Destination, A::SkipDestination, 0},
    {"subject", K::Destination, A::SkipDestination, 0},
    {"tab", K::Symbol, A::Tab, 0},
    {"tb", K::Value, A::TabStop, 0},
    {"title", K::Destination, A::SkipDestination, 0},
    {"tx", K::Value, A::TabStop, 0},
    {"u", K::Value, A::Unicode, 0},
    {"uc", K::Value, A::Uc, 0},
    {"ul", K::Toggle, A::Underline, 0},
    {"uldb", K::Toggle, A::UnderlineDouble, 0},
    {"ulnone", K::Flag, A::UnderlineNone, 0},
    {"v", K::Toggle, A::Hidden, 0},
    {"widctlpar", K::Flag, A::WidowControl, 0},
    {"xe", K::Destination, A::SkipDestination, 0},
};

// The order is free here, as the lookup is a plain scan. The first three rows stand for the
// no-break space, the soft hyphen and the non-breaking hyphen; backslash and braces stand for
// themselves, since unescaped they are RTF syntax.
constexpr RtfControl kSymbols[] = {
    {"~", K::Symbol, A::Character, 0x00A0},
    {"-", K::Symbol, A::Character, 0x00AD},
    {"_", K::Symbol, A::Character, 0x2011},
    {"\\", K::Symbol, A::Character, '\\'},
    {"{", K::Symbol, A::Character, '{'},
    {"}", K::Symbol, A::Character, '}'},
    {"\t", K::Symbol, A::Tab, 0},
    // "\" followed by a line end is a paragraph mark.
    {"\n", K::Flag, A::Paragraph, 0},
    {"\r", K::Flag, A::Paragraph, 0},
};

}  // namespace

// Expects the bare word, without its backslash or number: "fs" is found, "fs24" is not.
const RtfControl* FindRtfControl(std::string_view word) {
  // The rows of each first letter, found once: readers look a word up for
  // every control word they meet, so the search starts in its letter's rows.
  struct Range {
    // Both pointers stay null for a byte that starts no word in the table.
    const RtfControl* begin = nullptr;
    const RtfControl* end = nullptr;
  };
  // Built on the first call and only read afterwards; the language makes the initialisation of a
  // local static safe when threads race to it.
  static const std::array<Range, 256> byFirst = [] {
    std::array<Range, 256> r{};
    for (const RtfControl& row : kTable) {
      // Plain char may be signed, so a byte of 0x80 or above would give a negative index without
      // the cast.
      Range& range = r[static_cast<unsigned char>(row.word[0])];
      if (range.begin == nullptr) range.begin = &row;
      // The end moves on with each row of the letter and finishes one past its last. This works
      // because sorting keeps a letter's rows together: 'p' runs from "page" to "protect", 11
      // rows. A misplaced row would stretch the range over other letters and break the order the
      // binary search relies on.
      range.end = &row + 1;
    }
    return r;
  }();
  // Has to come before word[0], which an empty view doesn't have.
  if (word.empty()) return nullptr;
  const Range& range = byFirst[static_cast<unsigned char>(word[0])];
  // Upper-case letters end here too: "Par" has no rows under 'P'.
  if (range.begin == nullptr) return nullptr;
  auto it =
      std::lower_bound(range.begin, range.end, word,
                       [](const RtfControl& row, std::string_view w) { return row.word < w; });
  // lower_bound gives the first row not less than the word, which need not be equal. "pa" lands on
  // "page" and fails this test, while "pz" sorts after "protect" and gives range.end, which must
  // not be read.
  if (it != range.end && it->word == word) return it;
  return nullptr;
}

// Takes the single character after the backslash. Characters without a row, such as the apostrophe
// of a hex escape or the asterisk, give null, so the caller has to handle those itself.
const RtfControl* FindRtfControlSymbol(char c) {
  for (const RtfControl& row : kSymbols)
    if (row.word[0] == c) return &row;
  return nullptr;
}

// The action test is there for "u", whose row is a Value because it takes a number, although it
// produces a character. "emdash", "tab" and "cell" pass as symbols; "par" is a Flag and "uc" a
// Value with another action, so both give false, as does an unknown word.
bool IsRtfCharacterWord(std::string_view word) {
  const RtfControl* row = FindRtfControl(word);
  return row != nullptr && (row->kind == RtfKind::Symbol || row->action == RtfAction::Unicode);
}

// The array becomes a bare pointer on return, so its length goes out through `count`. The control
// symbols are not part of it.
const RtfControl* RtfControlTable(size_t& count) {
  count = std::size(kTable);
  return kTable;
}

}  // namespace qv
