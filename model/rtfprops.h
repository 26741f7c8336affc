// Section RTF store.
//
// A topic's rich-text section is kept in a compact stored form: the body of an
// RTF document without header or outer braces.  Its font numbers index the one
// program-wide font table (`FontTable`) and its colour numbers index the fixed
// 40-colour palette (`SectionPalette`).  `StoreEditorRtf` turns the RTF that a
// section editor streams out into that form; `LoadEditorRtf` wraps a stored
// body into the whole document an editor reads back.
//
// Everything here works on RTF text (Windows-1252 bytes) and needs no editor:
// the rich-text editor binds these two calls to its widget.
//
// The editor RTF this conversion reads has one shape:
//   {\rtf1...{\fonttbl{\fN...<blank>Name;}{\fN...<blank>Name;}...}
//   {\colortbl ;\redR\greenG\blueB;...}
//   {...further header groups...}
//   body...}
// Font entries carry the name after the entry's first blank (after an inner
// group when one comes before that blank) up to ";}"; colour entries are
// "\redR\greenG\blueB;".  Control words the conversion does not drop stay in the
// stored text as they are.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A Windows colour value: red in the low byte, then green, then blue.
using TColour = std::uint32_t;
constexpr TColour MakeColour(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

// The fixed palette of stored sections; colour number n of a stored text is
// entry n, and 0 is the default colour.
inline constexpr int kPaletteSize = 40;
inline constexpr std::array<TColour, kPaletteSize> SectionPalette = {
    MakeColour(0, 0, 0),       MakeColour(153, 51, 0),    MakeColour(51, 51, 0),
    MakeColour(0, 51, 0),      MakeColour(0, 51, 102),    MakeColour(0, 0, 128),
    MakeColour(51, 51, 153),   MakeColour(51, 51, 51),    MakeColour(128, 0, 0),
    MakeColour(255, 102, 0),   MakeColour(128, 128, 0),   MakeColour(0, 128, 0),
    MakeColour(0, 128, 128),   MakeColour(0, 0, 255),     MakeColour(102, 102, 153),
    MakeColour(128, 128, 128), MakeColour(255, 0, 0),     MakeColour(255, 153, 0),
    MakeColour(153, 204, 0),   MakeColour(51, 153, 102),  MakeColour(51, 204, 204),
    MakeColour(51, 102, 255),  MakeColour(128, 0, 128),   MakeColour(150, 150, 150),
    MakeColour(255, 0, 255),   MakeColour(255, 204, 0),   MakeColour(255, 255, 0),
    MakeColour(0, 255, 0),     MakeColour(0, 255, 255),   MakeColour(0, 204, 255),
    MakeColour(153, 51, 102),  MakeColour(192, 192, 192), MakeColour(255, 153, 204),
    MakeColour(255, 204, 153), MakeColour(255, 255, 153), MakeColour(204, 255, 204),
    MakeColour(204, 255, 255), MakeColour(153, 204, 255), MakeColour(204, 153, 255),
    MakeColour(255, 255, 255),
};

// The RTF colour table of the palette ("{\colortbl;" ... "}" CR LF).  Never changes.
const std::string& ColourTableLine();

// The map of one section's editor colours onto the palette.
class TKsColourTable {
 public:
  TKsColourTable();

  // Appends the palette index of `colour` (0 when it is not in the palette) as
  // the next map entry; a full map (40 entries) takes no more.
  void AddColour(TColour colour);
  // Forgets every entry but entry 0.
  void ResetColours();
  // Every "\cfN" of `text` becomes "\cf" + Map[N]; a number without a map entry
  // becomes "\cf0".  Escaped backslashes are text.
  std::string RenumberColours(std::string_view text) const;
  // The palette value at `index`; 0 (black) outside 0..39.
  static TColour GetColour(int index);

  // Palette indexes (0..39): one byte each.
  std::array<std::uint8_t, kPaletteSize> Map{};
  std::int32_t Count = 1;
};

// One record per font number of the editor RTF being converted (or per line
// of a project's "%FONTS%" record being read).
struct TFontMapRecord {
  std::int32_t Index = 0;    // position in Names
  std::int32_t Charset = 0;  // character set read with that font
};

// The program's shared font table.  Font number n of a stored text is Names[n].
class TKsFontTable {
 public:
  TKsFontTable();

  // "Arial", "Symbol", "Helv", "Courier", "Courier New" (fonts 0 to 4).
  void ResetFontTable();
  // Records font `number` (0..39, others ignored) as `name` (looked up ignoring
  // letter case, appended when new).  The character set is kept per name: a new
  // name takes `charset`, a known one takes it only when it is not 0, so a
  // project's charset survives editors that write none.
  void AddFont(int number, std::string_view name, int charset);
  // The stored font number of editor font `number`; 0 when that number was not
  // recorded since the last ForgetEditorFonts or is not below Capacity.
  int MapFont(int number) const;
  // Every font control word "\fN" gets MapFont(N); "\f" followed by a letter
  // (\fs, \fi, \fswiss, ...) and escaped backslashes are left alone.
  std::string RenumberFonts(std::string_view text) const;
  // Forgets every font number recorded so far (the next editor's numbers
  // start afresh).
  void ForgetEditorFonts();
  // Rewrites Line from Names.
  void BuildFontTable();
  // One line per name: the name, "," and its character set when not 0, CR LF.
  std::string GetFontList() const;
  void SetCharset(int charset) { Charset = charset; }

  // Character set of Names[i], kept beside it.
  int NameCharset(int i) const;

  std::vector<std::string> Names;
  std::vector<std::int32_t> NameCharsets;
  std::int32_t Capacity = 40;
  std::vector<TFontMapRecord> Map;
  std::vector<bool> MapUsed;
  std::int32_t Count = 0;
  std::int32_t Charset = 0;  // the project's character set
  std::string Line;          // the RTF font table of Names
};

// The one font table of the program.
extern TKsFontTable FontTable;
// The RTF font table of `FontTable` ("{\fonttbl" ... "{\f99\fswiss junk;}}" LF).
inline const std::string& FontTableLine() { return FontTable.Line; }

// The stored body of an editor's RTF document; `colours` receives the
// document's colour map (kept when the document has no colour table) and
// `fonts` the document's fonts.  The header groups go; then, when the header
// closed: "\fs" words go, the body ends before its last "}" and its final
// line breaks, a body of control words only becomes empty, a leading "\pard"
// goes.  Always: "\keepn", "\viewkind4", "\highlight" and "\uc1" go (with
// their argument), control words after the last "\par" go, and colour and
// font numbers are renumbered.  A removed word takes its blank along unless
// it directly follows a kept control word, whose delimiter the blank becomes.
std::string ConvertEditorRtf(std::string_view editorRtf, TKsColourTable& colours,
                             TKsFontTable& fonts);
// The whole document an editor reads for stored body `text` (no stripping of
// leading "\f0": LoadEditorRtf does that).
std::string BuildEditorDocument(std::string_view text, const std::string& fontTableLine);

// One rich-text section: its stored text and the editor state saved with it.
class TRtfProps {
 public:
  TRtfProps() = default;
  TRtfProps(const TRtfProps&) = delete;
  TRtfProps& operator=(const TRtfProps&) = delete;

  // Keeps the editor's view state and converts its RTF into Text (through the
  // shared FontTable).
  void StoreEditorRtf(std::string_view editorRtf, std::int32_t topLine = 0,
                      std::int32_t selStart = 0, std::int32_t selLength = 0);
  // Removes leading "\f0 " and "\f0" from Text (for good) and returns the
  // document to put into the editor; the editor then scrolls to TopLine and
  // selects SelStart/SelLength.
  std::string LoadEditorRtf();

  TRtfProps& AssignText(const TRtfProps& other);
  // Appends other's text, with one blank between unless Text is empty or ends in one.
  TRtfProps& AppendRtfProps(const TRtfProps& other);
  // Appends plain comment text converted by PlainTextToRtf (after a blank
  // unless Text is empty or ends in a blank or CR).  Empty text does nothing.
  TRtfProps& CommentToRtf(std::string_view plain);
  // In place: TAB -> blank, form feed -> "\s11\li200 ",
  // CR -> "\par" CR LF "\pard\sa80 "; everything else stays.
  static void PlainTextToRtf(std::string& s);
  // Removes the link protection words from Text and returns the result
  // trimmed of blanks and control characters (Text keeps its ends).
  std::string StripLinkProtection();
  // Reads the whole file into Stream and Text := its bytes up to the first
  // NUL.  False, with Stream empty and Text unchanged, when it cannot be read.
  bool LoadFromFile(const std::string& fileName);

  // The editor RTF last stored, or the file last loaded (empty when none).
  const std::string& Stream() const;
  // The colour map of the editor RTF last stored.  Most sections never meet
  // an editor, so the map and the stream are made on first use.
  TKsColourTable& Colours();

  std::int32_t TopLine = 0;
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
  std::string Text;  // the stored section body

 private:
  struct TEditorState {
    std::string Stream;
    TKsColourTable Colours;
  };
  TEditorState& Editor();

  std::unique_ptr<TEditorState> editor_;
};

}  // namespace qv
