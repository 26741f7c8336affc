// RTF reading in two parts: a tokenizer that only splits the input into group
// braces, control words (with their numeric parameter), control symbols, text
// and hex bytes; and a reader that looks every control word up in the table of
// model/rtfcontrols.h, keeps the group state (character and paragraph
// formatting, destination) and calls a listener with decoded text, paragraph
// ends and the groups that are kept as they stand (pictures, objects, legacy
// bullets).  Headless: the editor builds its document from the same calls, the
// exporters and searches read plain text with it.
//
// The reader never throws and never fails: malformed input (unbalanced braces,
// bad hex digits, absurd numbers, deep nesting) is read as far as it makes
// sense and noted in Log().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Tokenizer

enum class RtfTokenType {
  GroupOpen,
  GroupClose,
  ControlWord,
  ControlSymbol,
  Text,
  HexByte,
  Binary,
  End
};

struct RtfToken {
  RtfTokenType type = RtfTokenType::End;
  // ControlWord: its letters; ControlSymbol: the one character after the
  // backslash; Text and Binary: the bytes.
  std::string_view text;
  bool hasParam = false;
  int param = 0;           // clamped to the int range
  unsigned char byte = 0;  // HexByte
  size_t begin = 0;        // offsets of the token in the input
  size_t end = 0;
};

class RtfTokenizer {
 public:
  explicit RtfTokenizer(std::string_view input) : in_(input) {}
  // The next token; CR and LF between tokens are skipped.  End at the end.
  RtfToken Next();
  // The next n bytes (fewer at the end of the input) as one Binary token: the
  // data of a \binN word.
  RtfToken TakeBinary(size_t n);
  // After a "\binN" word with N > 0, takes its N bytes as data, so that they
  // are never read as tokens; any other token: nothing.
  void PassBinary(const RtfToken& t);
  size_t Position() const { return pos_; }

 private:
  std::string_view in_;
  size_t pos_ = 0;
};

// Reads past the rest of the group whose "{" was just read, its closing
// brace included (the end of the input when it never closes); the data of a
// \binN word inside it is passed over as data.
void SkipRtfGroup(RtfTokenizer& tokens);

// A read cursor over RTF text for readers that take it token by token and
// copy or convert every byte: the text and a position, so that taking from
// the front costs nothing however long the text is.
struct TRtfInput {
  std::string Text;
  std::size_t Pos = 0;

  bool AtEnd() const { return Pos >= Text.size(); }
  std::string_view Rest() const { return std::string_view(Text).substr(Pos); }
  // Puts `text` back in front of the cursor.  Only for text shorter than what
  // has been read (it reuses that room).
  void PushFront(std::string_view text);
};

// The next token at the cursor, as the tokenizer reads it; the cursor moves
// past it.  Unlike RtfTokenizer::Next, line ends are not skipped: a run of
// them is a Text token of its own, so that the bytes of the tokens are all
// of the input.  begin and end count from the cursor's place before the
// call; a lone backslash at the very end is an End token one byte long.
RtfToken NextRtfToken(TRtfInput& input);

// ---------------------------------------------------------------------------
// Formatting state

enum class RtfUnderline : unsigned char { None, Single, Double };
enum class RtfAlign : unsigned char { Left, Centre, Right, Justify };

struct RtfCharFormat {
  int font = -1;       // font number; -1 when none is given and there is no \deff
  int fontSize = 0;    // half-points; 0 when none is given
  int colour = 0;      // index into the colour table; 0 is the default colour
  int background = 0;  // index into the colour table; 0 is none
  bool bold = false;
  bool italic = false;
  RtfUnderline underline = RtfUnderline::None;
  bool protect = false;
  bool hidden = false;
  bool operator==(const RtfCharFormat&) const = default;
};

struct RtfParaFormat {
  RtfAlign align = RtfAlign::Left;
  int leftIndent = 0;     // twips (\li)
  int firstIndent = 0;    // twips, relative to the left indent (\fi)
  int rightIndent = 0;    // twips (\ri)
  int spaceBefore = 0;    // twips (\sb)
  int spaceAfter = 0;     // twips (\sa)
  std::vector<int> tabs;  // twips, in order of appearance, at most kMaxTabStops
  int style = -1;         // \sN, -1 for none
  bool keepNext = false;
  bool operator==(const RtfParaFormat&) const = default;
};

constexpr size_t kMaxTabStops = 32;

struct RtfFont {
  int number = 0;
  std::string name;  // bytes as written (trimmed)
  int charset = -1;  // -1 when not given
  int codePage = 0;  // \cpg, 0 when not given
};

struct RtfColour {
  unsigned char red = 0, green = 0, blue = 0;
  bool isDefault = true;  // an entry without components ("auto")
};

// Groups the reader keeps as they stand.
enum class RtfGroupKind {
  Picture,       // {\pict ...}
  Object,        // {\object ...}; its picture is in {\result ...}
  ShapePicture,  // {\*\shppict ...}
  BulletText,    // {\pntext ...} or {\listtext ...}: the text shown before a bullet paragraph
  Bullet,        // {\*\pn ...}: the bullet definition
};

class RtfReader;
struct RtfControl;
enum class RtfAction : unsigned char;

class RtfListener {
 public:
  virtual ~RtfListener() = default;
  // Text in UTF-8, with the format it has.  TAB stands for \tab, U+2028 for
  // \line.  Hidden text (\v) comes here too, with format.hidden set.
  virtual void Text(std::string_view utf8, const RtfCharFormat& format) = 0;
  // The end of a paragraph (\par); also at the end of the input when anything
  // came after the last one.
  virtual void ParagraphEnd(const RtfParaFormat& format) = 0;
  // A group kept as it stands, braces included, with the format at its start.
  virtual void Group(RtfGroupKind, std::string_view /*raw*/, const RtfCharFormat&) {}
};

class RtfReader {
 public:
  explicit RtfReader(RtfListener& listener) : listener_(listener) {}
  void Read(std::string_view rtf);

  const std::vector<RtfFont>& Fonts() const { return fonts_; }
  const RtfFont* Font(int number) const;
  int DefaultFont() const { return defaultFont_; }
  int CodePage() const { return codePage_; }
  const std::vector<RtfColour>& Colours() const { return colours_; }
  // The colour of an index, or nullptr for a default entry or an index outside the table.
  const RtfColour* Colour(int index) const;
  // Code page and symbol-font kind that decode the text of a font.
  int CodePageOfFont(int number) const;
  const std::vector<std::string>& Log() const { return log_; }
  // The text ended with a paragraph mark (\par) and nothing after it.
  bool EndedWithParagraphMark() const { return endedWithMark_; }

 private:
  enum class Dest : unsigned char { Body, Skip, Fonts, Colours };
  struct State {
    RtfCharFormat chr;
    RtfParaFormat para;
    int uc = 1;
    Dest dest = Dest::Body;
    size_t openOffset = 0;  // offset of the group's "{"
    bool fresh = true;      // no token but "\*" seen in the group yet
    bool starred = false;   // the group began with "\*"
    bool document = false;  // the outermost {\rtf ...} group
  };
  void Handle(const RtfToken& t);
  // `row` is the word's row of the control table (null: unknown).
  void HandleWord(const RtfToken& t, const RtfControl* row);
  // The words of HandleWord by what they act on; the Handle...Word functions
  // of the body return false for a word that is not theirs.
  void HandleDestination(RtfAction a);
  void HandleFontTableWord(RtfAction a, int p);
  void HandleColourTableWord(RtfAction a, int p);
  bool HandleDocumentWord(RtfAction a, int p);
  void HandleUnicode(int p);
  bool HandleParagraphWord(RtfAction a, int p);
  bool HandleCharacterWord(RtfAction a, int p, bool on);
  void HandleTextWord(RtfAction a, char32_t character);
  void HandleText(std::string_view bytes);
  void AppendByte(unsigned char b);
  void EmitUtf8(std::string_view utf8);
  void Flush();
  void EndParagraph(bool mark = true);
  void CommitFont();
  void CommitColour();
  void StartCapture(RtfGroupKind kind);
  void Note(std::string line);

  RtfListener& listener_;
  std::string_view in_;
  std::vector<State> stack_;
  size_t overflow_ = 0;  // groups opened beyond the depth limit
  std::vector<RtfFont> fonts_;
  std::vector<RtfColour> colours_;
  int defaultFont_ = -1;
  int codePage_ = 1252;
  std::vector<std::string> log_;
  // text waiting to be decoded, in the format it came in
  std::string bytes_;
  // the font entry and colour entry being read
  RtfFont font_;
  bool fontOpen_ = false;
  RtfColour colour_;
  // \uN: bytes still to skip, and a high surrogate waiting for its low half
  int skip_ = 0;
  char32_t highSurrogate_ = 0;
  bool pendingContent_ = false;
  bool endedWithMark_ = false;
  // a group being kept as it stands
  bool capturing_ = false;
  size_t captureDepth_ = 0;
  size_t captureStart_ = 0;
  RtfGroupKind captureKind_ = RtfGroupKind::Picture;
  bool depthNoted_ = false;
};

// The visible text of an RTF text in UTF-8: paragraphs end with "\n", \tab
// gives TAB, \line gives "\n", hidden text and kept groups are left out.
std::string RtfToPlainText(std::string_view rtf);

}  // namespace qv
