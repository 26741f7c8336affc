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
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/stringreader.h"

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

// What a section keeps once an editor has worked on it: the editor RTF last
// stored (or the file last loaded), that RTF's colour map and where the
// editor stood (its top line and selection).
struct TRtfEditorState {
  std::string Stream;
  TKsColourTable Colours;
  std::int32_t TopLine = 0;
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
};

// A section's stored text.  It reads like a const std::string and takes
// strings by assignment; an empty text holds no storage at all (most sections
// of a project are empty).  A text is made on first use: the string alone,
// from a pool of strings (a project holds a hundred thousand of them), and
// the string with the editor state once an editor has worked on the section.
// Edit() hands out the string itself for changes in place; it stays where it
// is until the text is emptied or the section's editor state is first made.
class TRtfText : public TStringReader<TRtfText> {
  template <class S>
  static constexpr bool StringLike =
      std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, TRtfText>;
  static std::string Join(std::string_view a, std::string_view b);

 public:
  TRtfText() = default;
  // A copy has the text only.
  TRtfText(const TRtfText& other) { *this = other.str(); }
  TRtfText(TRtfText&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  ~TRtfText() { Free(); }
  TRtfText(const char* s) { Set(s); }  // NOLINT: reads like a string
  TRtfText& operator=(const TRtfText& other) { return *this = other.str(); }
  TRtfText& operator=(const std::string& s) { return Set(std::string_view(s)); }
  TRtfText& operator=(std::string&& s);
  TRtfText& operator=(std::string_view s) { return Set(s); }
  TRtfText& operator=(const char* s) { return Set(std::string_view(s)); }

  const std::string& str() const {
    const std::string* text = TextPtr();
    return text ? *text : EmptyString();
  }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  // The string, made when there is none; the text may be changed through it.
  std::string& Edit();
  // Whether the text holds any storage (an empty one need not).
  bool HoldsStorage() const { return bits_ != 0; }

  bool empty() const {
    const std::string* text = TextPtr();
    return !text || text->empty();
  }

  // Empties the text; the storage goes unless something else is kept in it.
  void clear();
  TRtfText& assign(std::string_view s) { return Set(s); }
  TRtfText& assign(const char* s, size_type n) { return Set(std::string_view(s, n)); }
  TRtfText& assign(size_type n, char c) { return Set(std::string(n, c)); }
  TRtfText& append(std::string_view s);
  TRtfText& append(size_type n, char c);
  TRtfText& operator+=(std::string_view s) { return append(s); }
  TRtfText& operator+=(const std::string& s) { return append(std::string_view(s)); }
  TRtfText& operator+=(const char* s) { return append(std::string_view(s)); }
  TRtfText& operator+=(char c) { return append(1, c); }
  TRtfText& operator+=(const TRtfText& s) { return append(s.str()); }
  TRtfText& insert(size_type pos, std::string_view s);
  TRtfText& erase(size_type pos = 0, size_type n = npos);
  void swap(std::string& s);

  // Comparisons and joins with anything that reads as a string_view, taken as
  // templates so that they win over a conversion of a literal to TRtfText.
  template <class S>
  requires StringLike<S>
  friend bool operator==(const TRtfText& a, const S& b) { return a.str() == std::string_view(b); }
  friend bool operator==(const TRtfText& a, const TRtfText& b) { return a.str() == b.str(); }
  template <class S>
  requires StringLike<S>
  friend std::string operator+(const TRtfText& a, const S& b) {
    return Join(a.str(), std::string_view(b));
  }
  template <class S>
  requires StringLike<S>
  friend std::string operator+(const S& a, const TRtfText& b) {
    return Join(std::string_view(a), b.str());
  }
  friend std::string operator+(const TRtfText& a, const TRtfText& b) {
    return Join(a.str(), b.str());
  }
  friend std::string operator+(const TRtfText& a, char b) { return Join(a.str(), {&b, 1}); }
  friend std::string operator+(char a, const TRtfText& b) { return Join({&a, 1}, b.str()); }
  friend std::ostream& operator<<(std::ostream& out, const TRtfText& text);

 private:
  friend class TRtfProps;
  struct Rep {
    std::string Text;
    std::unique_ptr<TRtfEditorState> Editor;  // made on first use
  };
  static const std::string& EmptyString();
  TRtfText& Set(std::string_view s);
  // The storage: none (0), a pooled string alone, or a Rep (low bit set).
  static constexpr std::uintptr_t kRepBit = 1;
  Rep* RepPtr() const {
    return (bits_ & kRepBit) ? reinterpret_cast<Rep*>(bits_ & ~kRepBit) : nullptr;
  }
  std::string* TextPtr() const {
    if (bits_ & kRepBit) return &RepPtr()->Text;
    return reinterpret_cast<std::string*>(bits_);
  }
  TRtfEditorState* EditorPtr() const {
    Rep* rep = RepPtr();
    return rep ? rep->Editor.get() : nullptr;
  }
  // The string, made (pooled, alone) when there is none.
  std::string& Made();
  // The string with room for the editor state (the string moves into it).
  Rep& MadeRep();
  // Frees the storage when it holds nothing.
  void Shrink();
  void Free();

  std::uintptr_t bits_ = 0;
};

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

  // Where the editor stood when it last stored the section: its first
  // visible line and its selection (0 for a section no editor stored).
  // Kept with the editor state, so a section that never met an editor is
  // no bigger than its text.
  std::int32_t TopLine() const;
  std::int32_t SelStart() const;
  std::int32_t SelLength() const;
  void SetView(std::int32_t topLine, std::int32_t selStart, std::int32_t selLength);

  TRtfText Text;  // the stored section body

 private:
  const TRtfEditorState* EditorIfMade() const;
  TRtfEditorState& Editor();
};

}  // namespace qv
