#include "model/rtfprops.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <ostream>
#include <stdexcept>

#include "model/rtfcontrols.h"
#include "model/rtfreader.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/slabpool.h"
#include "platform/textutil.h"

namespace qv {

namespace {

std::string BuildColourTableLine() {
  std::string line = "{\\colortbl;";
  char buf[64];
  for (int i = 1; i < kPaletteSize; ++i) {
    TColour c = SectionPalette[static_cast<size_t>(i)];
    std::snprintf(buf, sizeof buf, "\\blue%u\\green%u\\red%u;", (c >> 16) & 0xFFu, (c >> 8) & 0xFFu,
                  c & 0xFFu);
    line += buf;
    if (i % 4 == 1) line += "\r\n";
  }
  line += "}\r\n";
  return line;
}

// ---- conversion steps -----------------------------------------------------

// One entry of the editor's font table, "{\fN ... name;}", from the token
// after its "{" to its closing brace.  The name is the entry's text from its
// first character to the ";" as written: escaped bytes stay escaped, since
// the name goes back into RTF headers and the project's font list.  Nested
// groups (panose numbers, alternative names) are no part of it.  An entry
// without a number, without a ";" or without its closing brace records
// nothing.
void ReadFontEntry(std::string_view rtf, RtfTokenizer& tokens, TKsFontTable& fonts) {
  RtfToken t = tokens.Next();
  const bool numbered = t.type == RtfTokenType::ControlWord && t.text == "f" && t.hasParam;
  const int number = t.param;
  int charset = 0;
  bool charsetSeen = false;
  std::string name;
  size_t from = std::string_view::npos;  // start of the part of the name being read
  bool named = false;
  for (; t.type != RtfTokenType::End && t.type != RtfTokenType::GroupClose; t = tokens.Next()) {
    switch (t.type) {
      case RtfTokenType::GroupOpen:
        if (from != std::string_view::npos && !named) name += rtf.substr(from, t.begin - from);
        SkipRtfGroup(tokens);
        if (from != std::string_view::npos) from = tokens.Position();
        break;
      case RtfTokenType::ControlWord:
        if (from == std::string_view::npos && t.text == "fcharset" && !charsetSeen) {
          charsetSeen = true;
          charset = t.hasParam && t.param >= 0 ? t.param : 0;
        }
        break;
      default:
        if (named) break;
        if (from == std::string_view::npos) from = t.begin;
        if (t.type == RtfTokenType::Text) {
          const size_t semicolon = t.text.find(';');
          if (semicolon != std::string_view::npos) {
            name += rtf.substr(from, t.begin + semicolon - from);
            named = true;
          }
        }
    }
  }
  if (numbered && named && t.type == RtfTokenType::GroupClose) fonts.AddFont(number, name, charset);
}

// Step 1: the editor's font table: every entry group of the first
// "{\fonttbl ...}" group.
void ReadFontTable(std::string_view rtf, TKsFontTable& fonts) {
  RtfTokenizer tokens(rtf);
  RtfToken t = tokens.Next();
  while (t.type != RtfTokenType::End &&
         !(t.type == RtfTokenType::ControlWord && t.text == "fonttbl"))
    t = tokens.Next();
  for (t = tokens.Next(); t.type != RtfTokenType::End && t.type != RtfTokenType::GroupClose;
       t = tokens.Next())
    if (t.type == RtfTokenType::GroupOpen) ReadFontEntry(rtf, tokens, fonts);
}

// The colour map from the content of a "{\colortbl ...}" group.  Entries end
// with ";"; the first is the default colour.  An entry "\redR\greenG\blueB"
// (each 0 to 255, in that order, blanks and line ends around the words) is
// its colour; an entry of another form keeps its place and maps to the
// default colour, so the entries after it keep their numbers.
void ReadColourTable(std::string_view content, TKsColourTable& colours) {
  static constexpr std::string_view kWords[3] = {"red", "green", "blue"};
  colours.ResetColours();
  RtfTokenizer tokens(content);
  bool first = true;  // the default entry, read over
  bool valid = true;
  size_t parts = 0;
  int value[3] = {0, 0, 0};
  for (RtfToken t = tokens.Next(); t.type != RtfTokenType::End; t = tokens.Next()) {
    if (t.type == RtfTokenType::GroupOpen) SkipRtfGroup(tokens);
    if (t.type == RtfTokenType::Text) {
      for (char c : t.text) {
        if (c == ';') {
          if (!first)
            colours.AddColour(valid && parts == 3
                                  ? MakeColour(static_cast<unsigned>(value[0]),
                                               static_cast<unsigned>(value[1]),
                                               static_cast<unsigned>(value[2]))
                                  : 0xFF000000u);  // in no palette entry: the default colour
          first = false;
          valid = true;
          parts = 0;
        } else if (c != ' ') {
          valid = false;
        }
      }
    } else if (t.type == RtfTokenType::ControlWord && parts < 3 && t.text == kWords[parts] &&
               t.hasParam && t.param >= 0 && t.param <= 255) {
      value[parts++] = t.param;
    } else {
      valid = false;
    }
  }
}

// Whether a header group's content is the colour table.
bool IsColourTable(std::string_view content) {
  const RtfToken t = RtfTokenizer(content).Next();
  return t.type == RtfTokenType::ControlWord && t.text == "colortbl";
}

// Step 2: drops the header groups.  Returns the body; `complete` is false when
// the data ended inside a group.
std::string_view SkipHeaderGroups(std::string_view rtf, TKsColourTable& colours, bool& complete) {
  complete = false;
  if (rtf.empty()) return rtf;
  // From the second byte on: the first is the document's own "{".
  RtfTokenizer tokens(rtf.substr(1));
  size_t lastClosed = 0;
  int depth = 0;
  size_t groupStart = 0;
  int groups = 0;
  for (RtfToken t = tokens.Next(); t.type != RtfTokenType::End; t = tokens.Next()) {
    if (t.type == RtfTokenType::GroupOpen) {
      if (depth == 0) groupStart = 1 + t.begin;
      ++depth;
    } else if (t.type == RtfTokenType::GroupClose && depth > 0 && --depth == 0) {
      const size_t close = 1 + t.begin;
      std::string_view content = rtf.substr(groupStart + 1, close - groupStart - 1);
      if (groups > 0 && IsColourTable(content)) ReadColourTable(content, colours);
      ++groups;
      lastClosed = close + 1;
      // Line breaks between header groups do not end the header.
      const RtfToken next = tokens.Next();
      if (next.type == RtfTokenType::GroupOpen) {
        groupStart = 1 + next.begin;
        ++depth;
        continue;
      }
      complete = true;
      return rtf.substr(1 + next.begin);
    }
  }
  return rtf.substr(lastClosed);
}

// The parts of a control word's bytes as NextRtfToken read them: the
// number as written (empty when none) and whether a blank delimiter ends it.
struct WordBytes {
  std::string_view param;
  bool blank = false;
};

WordBytes SplitWord(const RtfToken& t, std::string_view raw) {
  WordBytes w;
  w.blank = raw.back() == ' ';
  const size_t from = 1 + t.text.size();
  w.param = raw.substr(from, raw.size() - from - (w.blank ? 1 : 0));
  return w;
}

// Copies RTF text token by token.  `rewrite` sees each control word with its
// bytes and either appends what stands in its place to `out` and returns
// Replaced or Dropped, or returns Kept and the bytes are copied.  A dropped
// word takes the blank that ends it along, unless it directly follows a
// kept control word, whose delimiter that blank becomes.
enum class WordFate { Kept, Replaced, Dropped };

template <class Rewrite>
std::string RewriteWords(std::string_view text, Rewrite&& rewrite) {
  std::string out;
  out.reserve(text.size());
  TRtfInput input{std::string(text)};
  bool wordOpen = false;  // `out` ends in a control word without its delimiter
  while (!input.AtEnd()) {
    const size_t at = input.Pos;
    const RtfToken t = NextRtfToken(input);
    const std::string_view raw = std::string_view(input.Text).substr(at, input.Pos - at);
    const WordFate fate =
        t.type == RtfTokenType::ControlWord ? rewrite(t, raw, out) : WordFate::Kept;
    if (fate == WordFate::Kept) out += raw;
    if (fate == WordFate::Dropped) {
      if (wordOpen && raw.back() == ' ') out += ' ';
    } else {
      wordOpen = t.type == RtfTokenType::ControlWord && raw.back() != ' ';
    }
  }
  return out;
}

// Step 3: every "\fs" font size word goes, with its argument.
std::string RemoveFontSizes(std::string_view body) {
  return RewriteWords(body, [](const RtfToken& t, std::string_view, std::string&) {
    return t.text == "fs" ? WordFate::Dropped : WordFate::Kept;
  });
}

// True when `s` is one or more control words: each a backslash, letters and
// an optional numeric argument, with nothing between them but line breaks.
// Text after a line break is text ("\par" CR LF "Text" is no control word),
// and so are the words that stand for a character (\tab, \bullet, \u...).
bool OnlyControlWords(std::string_view s) {
  if (s.empty()) return false;
  RtfTokenizer tokens(s);
  RtfToken t = tokens.Next();
  for (; t.type == RtfTokenType::ControlWord; t = tokens.Next()) {
    if (s[t.end - 1] == ' ') return false;
    if (IsRtfCharacterWord(t.text)) return false;
  }
  // The end of the text, not a lone backslash nor anything else.
  return t.type == RtfTokenType::End && t.begin == s.size();
}

// The control words the stored form leaves out.  `arg` is the one argument
// that matches, or nullptr for any argument (or none).
struct DroppedWord {
  std::string_view name;
  const char* arg;
};
constexpr DroppedWord kDroppedWords[] = {
    {"keepn", nullptr},
    {"viewkind", "4"},
    {"highlight", nullptr},
    {"uc", "1"},
};

// Step 5: copies the body without the dropped control words.
std::string DropControlWords(std::string_view body) {
  return RewriteWords(body, [](const RtfToken& t, std::string_view raw, std::string&) {
    const std::string_view param = SplitWord(t, raw).param;
    for (const DroppedWord& w : kDroppedWords)
      if (t.text == w.name && (w.arg == nullptr || param == w.arg)) return WordFate::Dropped;
    return WordFate::Kept;
  });
}

// Step 6: control words that trail the last "\par" go, the "\par" stays.
// Anything else after it is the last paragraph's text and stays however
// short it is: a blank (also the one that ends the "\par"), a character, an
// escaped byte or symbol, a group or its brace.
void CutAfterLastPar(std::string& body) {
  RtfTokenizer tokens(body);
  size_t par = std::string::npos;
  size_t after = 0;
  for (RtfToken t = tokens.Next(); t.type != RtfTokenType::End; t = tokens.Next()) {
    if (t.type == RtfTokenType::ControlWord && t.text == "par") {
      par = t.begin;
      after = t.end;
    } else {
      tokens.PassBinary(t);
    }
  }
  if (par == std::string::npos || body[after - 1] == ' ') return;
  const std::string_view tail = std::string_view(body).substr(after);
  if (tail.empty() || OnlyControlWords(tail)) body.resize(par + 4);
}

}  // namespace

// ---- colour table ----------------------------------------------------------

const std::string& ColourTableLine() {
  static const std::string line = BuildColourTableLine();
  return line;
}

TKsColourTable::TKsColourTable() = default;

void TKsColourTable::AddColour(TColour colour) {
  if (Count >= kPaletteSize) return;
  int index = 0;
  for (int i = 0; i < kPaletteSize; ++i) {
    if (SectionPalette[static_cast<size_t>(i)] == colour) {
      index = i;
      break;
    }
  }
  Map[static_cast<size_t>(Count++)] = static_cast<std::uint8_t>(index);
}

void TKsColourTable::ResetColours() {
  Count = 1;
  Map[0] = 0;
}

std::string TKsColourTable::RenumberColours(std::string_view text) const {
  return RewriteWords(text, [this](const RtfToken& t, std::string_view raw, std::string& out) {
    const WordBytes w = SplitWord(t, raw);
    if (t.text != "cf" || w.param.empty() || !IsAsciiDigit(w.param[0])) return WordFate::Kept;
    const int n = t.param;
    out += "\\cf";
    out += std::to_string(n < Count ? int{Map[static_cast<size_t>(n)]} : 0);
    if (w.blank) out += ' ';
    return WordFate::Replaced;
  });
}

TColour TKsColourTable::GetColour(int index) {
  if (index < 0 || index >= kPaletteSize) return 0;
  return SectionPalette[static_cast<size_t>(index)];
}

// ---- font table ------------------------------------------------------------

TKsFontTable FontTable;

TKsFontTable::TKsFontTable()
    : Map(static_cast<size_t>(Capacity)), MapUsed(static_cast<size_t>(Capacity), false) {
  ResetFontTable();
  Charset = 0;
}

void TKsFontTable::ResetFontTable() {
  Names = {"Arial", "Symbol", "Helv", "Courier", "Courier New"};
  NameCharsets.assign(Names.size(), 0);
  Count = static_cast<std::int32_t>(Names.size());
  BuildFontTable();
}

void TKsFontTable::AddFont(int number, std::string_view name, int charset) {
  if (number < 0 || number >= Capacity) return;
  int index = -1;
  for (size_t i = 0; i < Names.size(); ++i) {
    if (AnsiSameText(Names[i], name)) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) {
    Names.emplace_back(name);
    NameCharsets.push_back(charset);
    Count = static_cast<std::int32_t>(Names.size());
    index = Count - 1;
    BuildFontTable();
  } else if (charset != 0 && NameCharsets[static_cast<size_t>(index)] != charset) {
    NameCharsets[static_cast<size_t>(index)] = charset;
    BuildFontTable();
  }
  Map[static_cast<size_t>(number)] = TFontMapRecord{index, charset};
  MapUsed[static_cast<size_t>(number)] = true;
}

// An editor's numbers are its own: it may name one font twice (with two
// character sets), so its numbers can run past the names of the table and
// are looked up as long as they were recorded.
int TKsFontTable::MapFont(int number) const {
  if (number < 0 || number >= Capacity) return 0;
  if (!MapUsed[static_cast<size_t>(number)]) return 0;
  return Map[static_cast<size_t>(number)].Index;
}

std::string TKsFontTable::RenumberFonts(std::string_view text) const {
  return RewriteWords(text, [this](const RtfToken& t, std::string_view raw, std::string& out) {
    const WordBytes w = SplitWord(t, raw);
    if (t.text != "f" || w.param.empty() || !IsAsciiDigit(w.param[0])) return WordFate::Kept;
    const int n = t.param;
    out += "\\f";
    out += std::to_string(MapFont(n > 100000 ? -1 : n));
    if (w.blank) out += ' ';
    return WordFate::Replaced;
  });
}

void TKsFontTable::ForgetEditorFonts() {
  std::fill(Map.begin(), Map.end(), TFontMapRecord{});
  std::fill(MapUsed.begin(), MapUsed.end(), false);
}

int TKsFontTable::NameCharset(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= NameCharsets.size()) return 0;
  return NameCharsets[static_cast<size_t>(i)];
}

void TKsFontTable::BuildFontTable() {
  std::string line = "{\\fonttbl";
  for (size_t i = 0; i < Names.size(); ++i) {
    int cs = NameCharset(static_cast<int>(i));
    line += "{\\f" + std::to_string(i) + "\\fswiss";
    if (cs != 0) line += "\\charset" + std::to_string(cs);
    line += ' ';
    line += Names[i];
    line += ";}";
  }
  line += "{\\f99\\fswiss junk;}}\n";
  Line = std::move(line);
}

std::string TKsFontTable::GetFontList() const {
  std::string out;
  for (size_t i = 0; i < Names.size(); ++i) {
    out += Names[i];
    int cs = NameCharset(static_cast<int>(i));
    if (cs != 0) {
      out += ',';
      out += std::to_string(cs);
    }
    out += "\r\n";
  }
  return out;
}

// ---- conversion ------------------------------------------------------------

std::string ConvertEditorRtf(std::string_view rtf, TKsColourTable& colours, TKsFontTable& fonts) {
  fonts.ForgetEditorFonts();
  ReadFontTable(rtf, fonts);

  bool complete = false;
  std::string_view rest = SkipHeaderGroups(rtf, colours, complete);
  std::string body;
  if (complete) {
    body = RemoveFontSizes(rest);
    size_t close = body.rfind('}');
    if (close != std::string::npos) body.resize(close);
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.pop_back();
    if (OnlyControlWords(body)) body.clear();
    if (body.starts_with("\\pard") && (body.size() == 5 || !IsAsciiLetter(body[5])))
      body.erase(0, 5);
  } else {
    body.assign(rest);
  }

  body = DropControlWords(body);
  CutAfterLastPar(body);
  return fonts.RenumberFonts(colours.RenumberColours(body));
}

std::string BuildEditorDocument(std::string_view text, const std::string& fontTableLine) {
  std::string tail = "\\pard\\fs20\\sa80 ";
  tail += text;
  if (text.find("\\par") == std::string_view::npos) {
    std::string withPars;
    withPars.reserve(tail.size() + 16);
    for (char c : tail) {
      if (c == '\n') withPars += "\\par";
      withPars += c;
    }
    tail = std::move(withPars);
  }
  std::string doc = "{\\rtf\\ansi\\deff0";
  doc += fontTableLine;
  doc += "\r\n";
  doc += ColourTableLine();
  doc += tail;
  doc += '}';
  return doc;
}

// ---- TRtfProps ---------------------------------------------------------------

const std::string& TRtfText::EmptyString() {
  static const std::string kEmpty;
  return kEmpty;
}

namespace {

// The strings of section texts that have no editor state.
TSlabPool& TextStringPool() {
  static TSlabPool* pool = new TSlabPool(sizeof(std::string));
  return *pool;
}

}  // namespace

std::string& TRtfText::Made() {
  if (bits_ == 0) {
    std::string* text = new (TextStringPool().Allocate()) std::string();
    bits_ = reinterpret_cast<std::uintptr_t>(text);
  }
  return *TextPtr();
}

TRtfText::Rep& TRtfText::MadeRep() {
  if (Rep* rep = RepPtr()) return *rep;
  auto rep = std::make_unique<Rep>();
  if (std::string* text = TextPtr()) rep->Text = std::move(*text);
  Free();
  bits_ = reinterpret_cast<std::uintptr_t>(rep.release()) | kRepBit;
  return *RepPtr();
}

void TRtfText::Free() {
  if (Rep* rep = RepPtr()) {
    delete rep;
  } else if (std::string* text = TextPtr()) {
    text->~basic_string();
    TextStringPool().Free(text);
  }
  bits_ = 0;
}

void TRtfText::Shrink() {
  if (bits_ != 0 && TextPtr()->empty() && EditorPtr() == nullptr) Free();
}

std::string& TRtfText::Edit() { return Made(); }

TRtfText& TRtfText::Set(std::string_view s) {
  const std::string* text = TextPtr();
  if (s.empty()) {
    clear();
  } else if (text && s.data() >= text->data() && s.data() < text->data() + text->size()) {
    Made() = std::string(s);  // a part of this text
  } else {
    Made().assign(s);
  }
  return *this;
}

TRtfText& TRtfText::operator=(std::string&& s) {
  if (s.empty()) {
    clear();
  } else {
    Made() = std::move(s);
  }
  return *this;
}

void TRtfText::clear() {
  if (bits_ == 0) return;
  TextPtr()->clear();
  Shrink();
}

TRtfText& TRtfText::append(std::string_view s) {
  if (s.empty()) return *this;
  const std::string* text = TextPtr();
  if (text && s.data() >= text->data() && s.data() < text->data() + text->size()) {
    const std::string copy(s);
    Made() += copy;
  } else {
    Made().append(s);
  }
  return *this;
}

TRtfText& TRtfText::append(size_type n, char c) {
  if (n > 0) Made().append(n, c);
  return *this;
}

TRtfText& TRtfText::insert(size_type pos, std::string_view s) {
  if (pos > size()) throw std::out_of_range("TRtfText::insert");
  if (!s.empty()) {
    const std::string copy(s);  // s may be a part of this text
    Made().insert(pos, copy);
  }
  return *this;
}

TRtfText& TRtfText::erase(size_type pos, size_type n) {
  if (bits_ == 0) {
    if (pos > 0) throw std::out_of_range("TRtfText::erase");
    return *this;
  }
  TextPtr()->erase(pos, n);
  Shrink();
  return *this;
}

void TRtfText::swap(std::string& s) {
  Made().swap(s);
  Shrink();
}

std::string TRtfText::Join(std::string_view a, std::string_view b) {
  std::string r;
  r.reserve(a.size() + b.size());
  r.append(a);
  r.append(b);
  return r;
}
std::ostream& operator<<(std::ostream& out, const TRtfText& text) { return out << text.str(); }

void TRtfProps::StoreEditorRtf(std::string_view editorRtf, std::int32_t topLine,
                               std::int32_t selStart, std::int32_t selLength) {
  SetView(topLine, selStart, selLength);
  TRtfEditorState& editor = Editor();
  editor.Stream.assign(editorRtf);
  Text = ConvertEditorRtf(editor.Stream, editor.Colours, FontTable);
}

const TRtfEditorState* TRtfProps::EditorIfMade() const { return Text.EditorPtr(); }

std::int32_t TRtfProps::TopLine() const {
  const TRtfEditorState* editor = EditorIfMade();
  return editor ? editor->TopLine : 0;
}

std::int32_t TRtfProps::SelStart() const {
  const TRtfEditorState* editor = EditorIfMade();
  return editor ? editor->SelStart : 0;
}

std::int32_t TRtfProps::SelLength() const {
  const TRtfEditorState* editor = EditorIfMade();
  return editor ? editor->SelLength : 0;
}

void TRtfProps::SetView(std::int32_t topLine, std::int32_t selStart, std::int32_t selLength) {
  // A view at the start needs no state made for it.
  if (EditorIfMade() == nullptr && topLine == 0 && selStart == 0 && selLength == 0) return;
  TRtfEditorState& editor = Editor();
  editor.TopLine = topLine;
  editor.SelStart = selStart;
  editor.SelLength = selLength;
}

const std::string& TRtfProps::Stream() const {
  const TRtfEditorState* editor = EditorIfMade();
  return editor ? editor->Stream : TRtfText::EmptyString();
}

TKsColourTable& TRtfProps::Colours() { return Editor().Colours; }

TRtfEditorState& TRtfProps::Editor() {
  TRtfText::Rep& rep = Text.MadeRep();
  if (!rep.Editor) rep.Editor = std::make_unique<TRtfEditorState>();
  return *rep.Editor;
}

std::string TRtfProps::LoadEditorRtf() {
  for (;;) {
    if (Text.starts_with("\\f0 "))
      Text.erase(0, 4);
    else
      break;
  }
  while (Text.starts_with("\\f0")) Text.erase(0, 3);
  return BuildEditorDocument(Text, FontTableLine());
}

TRtfProps& TRtfProps::AssignText(const TRtfProps& other) {
  if (this != &other) Text = other.Text;
  return *this;
}

TRtfProps& TRtfProps::AppendRtfProps(const TRtfProps& other) {
  std::string add = other.Text.str();  // other may be this
  if (!Text.empty() && Text.back() != ' ') Text += ' ';
  Text += add;
  return *this;
}

TRtfProps& TRtfProps::CommentToRtf(std::string_view plain) {
  if (plain.empty()) return *this;
  std::string t;
  if (!Text.empty() && Text.back() != ' ' && Text.back() != '\r') t = " ";
  t += plain;
  PlainTextToRtf(t);
  Text += t;
  return *this;
}

void TRtfProps::PlainTextToRtf(std::string& s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (char c : s) {
    switch (c) {
      case '\t':
        out += ' ';
        break;
      case '\f':
        out += "\\s11\\li200 ";
        break;
      case '\r':
        out += "\\par\r\n\\pard\\sa80 ";
        break;
      default:
        out += c;
    }
  }
  s = std::move(out);
}

std::string TRtfProps::StripLinkProtection() {
  static constexpr std::string_view kWords[] = {"\\ul\\protect", "\\ulnone\\protect0",
                                                "\\ul0\\protect0", "\\disabled0", "\\disabled"};
  for (;;) {
    bool removed = false;
    for (std::string_view w : kWords) {
      size_t p = Text.find(w);
      if (p != std::string::npos) {
        Text.erase(p, w.size());
        removed = true;
        break;
      }
    }
    if (!removed) break;
  }
  return Trim(Text);
}

bool TRtfProps::LoadFromFile(const std::string& fileName) {
  if (TRtfEditorState* editor = Text.EditorPtr()) editor->Stream.clear();
  std::string data;
  if (!ReadFileBytes(fileName, data)) return false;
  std::string& stream = Editor().Stream;
  stream = std::move(data);
  size_t nul = stream.find('\0');
  Text = stream.substr(0, nul);
  return true;
}

}  // namespace qv
