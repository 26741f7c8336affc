/*
 * Turns RTF bytes into a stream of listener calls: runs of UTF-8 text with their character format,
 * paragraph ends, and picture, object or bullet groups passed on as raw source. The tokenizer cuts
 * the input into braces, control words, symbols, hex bytes and text, and Read feeds these to
 * Handle, which keeps a stack with one State per open group. Body bytes gather in bytes_ and are
 * decoded only by Flush, which takes format and font from the top of the stack, so it has to run
 * before that format or the stack changes. Font and colour tables are filled on the way and must
 * precede the text that refers to them. RtfToPlainText at the end is a small listener built on the
 * same path.
 */
#include "model/rtfreader.h"

#include <algorithm>

#include "model/rtfcontrols.h"
#include "model/rtfsymbols.h"
#include "platform/codepage.h"
#include "platform/textutil.h"

namespace qv {
namespace {

// Bounds stack_, whose entries are full copies of the format state. Groups opened beyond it are
// only counted in overflow_.
constexpr size_t kMaxDepth = 1000;
// Longer words are not looked up and count as unknown.
constexpr size_t kMaxWordLength = 32;

}  // namespace

// ---------------------------------------------------------------------------
// Tokenizer

RtfToken RtfTokenizer::Next() {
  RtfToken t;
  while (pos_ < in_.size() && (in_[pos_] == '\r' || in_[pos_] == '\n')) ++pos_;
  // Taken after the line breaks are skipped, so for a group it is the offset of the brace itself.
  // StartCapture relies on that.
  t.begin = pos_;
  if (pos_ >= in_.size()) {
    t.end = pos_;
    return t;
  }
  char c = in_[pos_];
  if (c == '{' || c == '}') {
    t.type = c == '{' ? RtfTokenType::GroupOpen : RtfTokenType::GroupClose;
    t.end = ++pos_;
    return t;
  }
  if (c != '\\') {
    // A text run also stops at a line break, which the next call then drops: "ab", newline, "cd"
    // comes out as two Text tokens, "ab" and "cd".
    size_t e = pos_;
    while (e < in_.size() && in_[e] != '\\' && in_[e] != '{' && in_[e] != '}' && in_[e] != '\r' &&
           in_[e] != '\n')
      ++e;
    t.type = RtfTokenType::Text;
    t.text = in_.substr(pos_, e - pos_);
    t.end = pos_ = e;
    return t;
  }
  // A backslash.
  ++pos_;
  if (pos_ >= in_.size()) {  // a lone backslash at the end: nothing
    t.end = pos_;
    return t;
  }
  c = in_[pos_];
  if (IsAsciiLetter(c)) {
    size_t b = pos_;
    while (pos_ < in_.size() && IsAsciiLetter(in_[pos_])) ++pos_;
    t.type = RtfTokenType::ControlWord;
    t.text = in_.substr(b, pos_ - b);
    // The argument is digits right after the word, with an optional "-":
    // no blank and no "+" (those are text).  ScanInt caps it at the int range.
    const bool minus = pos_ + 1 < in_.size() && in_[pos_] == '-' && IsAsciiDigit(in_[pos_ + 1]);
    // For "\b0 x" this gives the word "b" with parameter 0, and the blank below is swallowed, so
    // the text that follows is "x". In "\b-x" no digit follows the sign, so "-x" stays text.
    if (minus || (pos_ < in_.size() && IsAsciiDigit(in_[pos_])))
      t.hasParam = ScanInt(in_, pos_, t.param);
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
    t.end = pos_;
    return t;
  }
  if (c == '\'') {
    ++pos_;
    int value = 0, digits = 0;
    // Takes at most two hex digits: "\'e9" gives 14 * 16 + 9 = 233. With "\'4g" the byte is 4 and
    // "g" is left for the next token; with no digit at all the token becomes the plain symbol "'".
    while (digits < 2 && pos_ < in_.size() && AsciiHexValue(in_[pos_]) >= 0) {
      value = value * 16 + AsciiHexValue(in_[pos_]);
      ++pos_;
      ++digits;
    }
    t.type = digits > 0 ? RtfTokenType::HexByte : RtfTokenType::ControlSymbol;
    t.byte = static_cast<unsigned char>(value);
    t.text = in_.substr(t.begin + 1, 1);
    t.end = pos_;
    return t;
  }
  t.type = RtfTokenType::ControlSymbol;
  // A backslash before a line break arrives here with the break as its symbol, because the
  // skipping at the top of Next() only removes breaks that stand before a token.
  t.text = in_.substr(pos_, 1);
  t.end = ++pos_;
  return t;
}

// The opening brace must already have been read, hence the starting depth of 1. Returns just past
// the matching close, or at the end of the input if there is none. Binary data is stepped over so
// that brace bytes inside it don't upset the count.
void SkipRtfGroup(RtfTokenizer& tokens) {
  size_t depth = 1;
  for (RtfToken t = tokens.Next(); t.type != RtfTokenType::End; t = tokens.Next()) {
    if (t.type == RtfTokenType::GroupOpen) {
      ++depth;
    } else if (t.type == RtfTokenType::GroupClose) {
      if (--depth == 0) return;
    } else {
      tokens.PassBinary(t);
    }
  }
}

// Puts text back in front of the read position by overwriting characters already read, so Text
// keeps its length. With Pos 5 and three characters, positions 2 to 4 are replaced and Pos becomes
// 2. If text is longer than what has been read, only its last Pos characters are kept.
void TRtfInput::PushFront(std::string_view text) {
  const std::size_t n = std::min(text.size(), Pos);
  Pos -= n;
  Text.replace(Pos, n, text.substr(text.size() - n));
}

// Reads one token with a fresh tokenizer over the remaining input, so the token's offsets count
// from the old Pos, not from the start of Text. Unlike RtfTokenizer::Next(), it hands a run of
// line breaks back as Text instead of dropping it.
RtfToken NextRtfToken(TRtfInput& input) {
  const std::string_view rest = input.Rest();
  RtfToken t;
  if (!rest.empty() && (rest[0] == '\r' || rest[0] == '\n')) {
    t.type = RtfTokenType::Text;
    // When nothing but line breaks is left the search returns npos, which min turns into the
    // remaining length.
    t.end = std::min(rest.find_first_not_of("\r\n"), rest.size());
    t.text = rest.substr(0, t.end);
  } else {
    t = RtfTokenizer(rest).Next();
  }
  input.Pos += t.end;
  return t;
}

RtfToken RtfTokenizer::TakeBinary(size_t n) {
  RtfToken t;
  t.type = RtfTokenType::Binary;
  t.begin = pos_;
  // The length comes from the document and may exceed what is there: 100 announced with 40 bytes
  // left takes 40.
  n = std::min(n, in_.size() - pos_);
  t.text = in_.substr(pos_, n);
  pos_ += n;
  t.end = pos_;
  return t;
}

void RtfTokenizer::PassBinary(const RtfToken& t) {
  // The test for a positive parameter matters, since a negative one would turn into a huge size_t
  // in the cast.
  if (t.type == RtfTokenType::ControlWord && t.text == "bin" && t.hasParam && t.param > 0)
    TakeBinary(static_cast<size_t>(t.param));
}

// ---------------------------------------------------------------------------
// Reader

const RtfFont* RtfReader::Font(int number) const {
  // CommitFont keeps numbers unique, so the first match is the only one. The pointer refers into
  // fonts_; don't hold it across a later CommitFont.
  for (const RtfFont& f : fonts_)
    if (f.number == number) return &f;
  return nullptr;
}

// Null means "no explicit colour": either the index is outside the table or the entry was an empty
// one, which still takes up its position.
const RtfColour* RtfReader::Colour(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= colours_.size()) return nullptr;
  const RtfColour& c = colours_[static_cast<size_t>(index)];
  return c.isDefault ? nullptr : &c;
}

// The font's own code page wins, then its charset, then the document's code page. Charset 0 gives
// 1252 even in a document set to 437, while 1, a negative value or a charset with no known code
// page falls back to the document.
int RtfReader::CodePageOfFont(int number) const {
  const RtfFont* f = Font(number);
  if (!f) return codePage_;
  if (f->codePage > 0) return f->codePage;
  if (f->charset < 0 || f->charset == 1) return codePage_;
  if (f->charset == 0) return 1252;
  int cp = CodePageOfCharset(f->charset);
  return cp > 0 ? cp : codePage_;
}

void RtfReader::Note(std::string line) {
  // Bounds the log for badly damaged input; later notes are dropped.
  if (log_.size() < 100) log_.push_back(std::move(line));
}

void RtfReader::Read(std::string_view rtf) {
  in_ = rtf;
  // One base level sits below the outermost group. Handle never pops it, so stack_.back() is valid
  // throughout.
  stack_.assign(1, State{});
  RtfTokenizer tok(rtf);
  for (;;) {
    RtfToken t = tok.Next();
    if (t.type == RtfTokenType::End) break;
    if (t.type == RtfTokenType::ControlWord && t.text == "bin") {
      // Binary data: never looked at as tokens.
      size_t n = t.hasParam && t.param > 0 ? static_cast<size_t>(t.param) : 0;
      // Stepping over the bytes here doesn't lose them for a group being captured, because that is
      // cut from the input by offset.
      tok.TakeBinary(n);
      // Binary data counts as content, so a destination word after it is no longer at the group's
      // start.
      if (!stack_.empty()) stack_.back().fresh = false;
      continue;
    }
    Handle(t);
  }
  Flush();
  // The captured group never met its closing brace, so everything from its opening brace onwards
  // is handed over.
  if (capturing_) {
    Note("RTF: unterminated picture or object group kept to the end of the text");
    listener_.Group(captureKind_, rtf.substr(captureStart_), stack_.back().chr);
    capturing_ = false;
    pendingContent_ = true;
  }
  if (stack_.size() > 1 || overflow_ > 0)
    Note("RTF: " + std::to_string(stack_.size() - 1 + overflow_) + " unclosed group(s)");
  // Ends a last paragraph that had no mark of its own. After a final paragraph mark
  // pendingContent_ is already false, so no extra empty paragraph appears.
  if (pendingContent_) EndParagraph(false);
}

void RtfReader::Handle(const RtfToken& t) {
  switch (t.type) {
    case RtfTokenType::GroupOpen: {
      Flush();
      skip_ = 0;
      if (stack_.size() >= kMaxDepth) {
        // Nothing is pushed, so the inner groups share the top state. Closing braces use up this
        // count before they pop anything, which keeps the pairs matched.
        ++overflow_;
        if (!depthNoted_) {
          Note("RTF: groups nested too deeply; the inner ones are read flat");
          depthNoted_ = true;
        }
        return;
      }
      State s = stack_.back();
      s.openOffset = t.begin;
      s.fresh = true;
      s.starred = false;
      s.document = false;
      stack_.push_back(std::move(s));
      return;
    }
    case RtfTokenType::GroupClose: {
      Flush();
      skip_ = 0;
      if (overflow_ > 0) {
        --overflow_;
        return;
      }
      if (stack_.size() <= 1) {
        Note("RTF: unbalanced \"}\" ignored");
        return;
      }
      // captureDepth_ is the stack index of the captured group, so only its own closing brace
      // matches, not that of a group inside it. Using t.end keeps that brace in the slice.
      if (capturing_ && stack_.size() - 1 == captureDepth_) {
        capturing_ = false;
        State& s = stack_.back();
        listener_.Group(captureKind_, in_.substr(captureStart_, t.end - captureStart_), s.chr);
        pendingContent_ = true;
        endedWithMark_ = false;
      }
      // Saves a last font entry that has no ";". After a ";" fontOpen_ is false and nothing is
      // stored twice.
      if (stack_.back().dest == Dest::Fonts && fontOpen_) CommitFont();
      // The document's closing brace ends its last paragraph, with the
      // paragraph format of the document rather than that of the level outside it.
      if (stack_.back().document && pendingContent_) EndParagraph(false);
      stack_.pop_back();
      return;
    }
    default:
      break;
  }
  // While capturing, only the braces above are followed, to find where the group ends.
  if (capturing_) return;
  State& s = stack_.back();
  if (s.dest == Dest::Skip) return;

  if (t.type == RtfTokenType::ControlSymbol && t.text == "*") {
    // Returns with fresh still set, so that the word after "\*" counts as the first in the group.
    if (s.fresh) s.starred = true;
    return;
  }
  bool wasFresh = s.fresh;
  s.fresh = false;

  if (t.type == RtfTokenType::ControlWord) {
    // Each control word, symbol or hex byte counts as one fallback character; HandleText counts
    // single bytes.
    if (skip_ > 0) {
      --skip_;
      return;
    }
    const RtfControl* row = t.text.size() <= kMaxWordLength ? FindRtfControl(t.text) : nullptr;
    if (s.starred && wasFresh && (!row || row->kind != RtfKind::Destination)) {
      s.dest = Dest::Skip;  // an ignorable destination we do not know
      return;
    }
    if (row && row->kind == RtfKind::Destination && !wasFresh)
      return;  // not at a group start: ignored
    HandleWord(t, row);
    return;
  }
  if (s.starred && wasFresh) {  // "{\*" followed by text: skip the group
    s.dest = Dest::Skip;
    return;
  }
  if (t.type == RtfTokenType::ControlSymbol) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    const RtfControl* row = FindRtfControlSymbol(t.text.empty() ? '\0' : t.text[0]);
    if (!row) return;
    if (s.dest == Dest::Fonts) {
      if (row->action == RtfAction::Character && row->character < 0x80) {
        font_.name += static_cast<char>(row->character);
        fontOpen_ = true;
      }
      return;
    }
    if (s.dest != Dest::Body) return;
    switch (row->action) {
      case RtfAction::Character:
        // ASCII joins the gathered bytes, so it is decoded with its neighbours and, in a symbol
        // font, read as a glyph number. Other characters are already Unicode and bypass the font.
        if (row->character < 0x80) {
          AppendByte(static_cast<unsigned char>(row->character));
        } else {
          std::string u;
          AppendUtf8(u, row->character);
          EmitUtf8(u);
        }
        break;
      case RtfAction::Tab:
        EmitUtf8("\t");
        break;
      case RtfAction::Paragraph:
        EndParagraph();
        break;
      default:
        break;
    }
    return;
  }
  if (t.type == RtfTokenType::HexByte) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (s.dest == Dest::Fonts) {
      font_.name += static_cast<char>(t.byte);
      fontOpen_ = true;
    } else if (s.dest == Dest::Body) {
      AppendByte(t.byte);
    }
    return;
  }
  if (t.type == RtfTokenType::Text) HandleText(t.text);
}

void RtfReader::HandleText(std::string_view bytes) {
  if (skip_ > 0) {
    // With skip_ 1 and "?abc", "abc" remains. If the run is shorter than the count, the rest is
    // taken from the next token.
    size_t n = std::min<size_t>(static_cast<size_t>(skip_), bytes.size());
    skip_ -= static_cast<int>(n);
    bytes.remove_prefix(n);
  }
  State& s = stack_.back();
  switch (s.dest) {
    case Dest::Body:
      for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b == '\t') {
          EmitUtf8("\t");
        } else if (b >= 0x20) {
          AppendByte(b);
        }
      }
      return;
    case Dest::Fonts:
      for (char c : bytes) {
        if (c == ';') {
          CommitFont();
        } else {
          font_.name += c;
          fontOpen_ = true;
        }
      }
      return;
    case Dest::Colours:
      // Every ";" ends an entry, even an empty one: a table that starts with ";" gets a default
      // colour at index 0, and the first real colour is index 1.
      for (char c : bytes)
        if (c == ';') CommitColour();
      return;
    case Dest::Skip:
      return;
  }
}

// Bytes are gathered rather than converted singly because in a multi-byte code page one character
// may be split over two tokens, as in "\'82\'a0" under code page 932.
void RtfReader::AppendByte(unsigned char b) {
  bytes_ += static_cast<char>(b);
  pendingContent_ = true;
  endedWithMark_ = false;
}

void RtfReader::Flush() {
  if (bytes_.empty()) return;
  const RtfCharFormat& f = stack_.back().chr;
  const RtfFont* font = Font(f.font);
  // Hidden text (a link's target) is text whatever its font: never glyph numbers.
  SymbolFontKind kind =
      font && !f.hidden ? SymbolFontOf(font->name, font->charset) : SymbolFontKind::None;
  std::string utf8;
  if (kind != SymbolFontKind::None) {
    for (char c : bytes_)
      AppendUtf8(utf8, SymbolByteToUnicode(kind, static_cast<unsigned char>(c)));
  } else {
    utf8 = CodePageToUtf8(bytes_, CodePageOfFont(f.font));
  }
  bytes_.clear();
  listener_.Text(utf8, f);
}

// Gathered bytes go out first, so text reaches the listener in document order.
void RtfReader::EmitUtf8(std::string_view utf8) {
  Flush();
  pendingContent_ = true;
  endedWithMark_ = false;
  listener_.Text(utf8, stack_.back().chr);
}

void RtfReader::EndParagraph(bool mark) {
  Flush();
  // The format is the one in force at the end of the paragraph, so a word anywhere in it affects
  // the whole. It isn't reset afterwards and carries over to the next paragraph.
  listener_.ParagraphEnd(stack_.back().para);
  pendingContent_ = false;
  endedWithMark_ = mark;
}

void RtfReader::CommitFont() {
  font_.name = Trim(font_.name);
  if (fontOpen_ || !font_.name.empty()) {
    // A number defined again replaces the earlier entry, even when the table is full; the limit
    // only keeps out new numbers.
    RtfFont* existing = nullptr;
    for (RtfFont& f : fonts_)
      if (f.number == font_.number) existing = &f;
    if (existing)
      *existing = font_;
    else if (fonts_.size() < 4096)
      fonts_.push_back(font_);
  }
  font_ = RtfFont{};
  fontOpen_ = false;
}

void RtfReader::CommitColour() {
  if (colours_.size() < 4096) colours_.push_back(colour_);
  colour_ = RtfColour{};
}

void RtfReader::StartCapture(RtfGroupKind kind) {
  Flush();
  capturing_ = true;
  captureKind_ = kind;
  // The group's state is already on the stack, so this is its own index, and openOffset is where
  // its brace stands.
  captureDepth_ = stack_.size() - 1;
  captureStart_ = stack_.back().openOffset;
}

namespace {

// The group kind a destination word keeps as it stands; false for the others.
bool CapturedGroup(RtfAction a, RtfGroupKind& kind) {
  switch (a) {
    case RtfAction::Picture:
      kind = RtfGroupKind::Picture;
      return true;
    case RtfAction::Object:
      kind = RtfGroupKind::Object;
      return true;
    case RtfAction::ShapePicture:
      kind = RtfGroupKind::ShapePicture;
      return true;
    case RtfAction::BulletText:
      kind = RtfGroupKind::BulletText;
      return true;
    case RtfAction::Bullet:
      kind = RtfGroupKind::Bullet;
      return true;
    default:
      return false;
  }
}

}  // namespace

void RtfReader::HandleWord(const RtfToken& t, const RtfControl* row) {
  State& s = stack_.back();
  if (!row) return;
  const int p = t.param;
  const RtfAction a = row->action;
  // Destinations first: they decide how the rest of the group is read.
  if (row->kind == RtfKind::Destination) return HandleDestination(a);
  if (s.dest == Dest::Fonts) return HandleFontTableWord(a, p);
  if (s.dest == Dest::Colours) return HandleColourTableWord(a, p);
  if (s.dest != Dest::Body) return;
  // Every word that changes the format ends the text gathered so far.
  if (a != RtfAction::Ignore) Flush();
  if (HandleDocumentWord(a, p)) return;
  if (HandleParagraphWord(a, p)) return;
  // A switch is on without a parameter or with a nonzero one: "\b" and "\b1" turn bold on, "\b0"
  // turns it off.
  if (HandleCharacterWord(a, p, !t.hasParam || p != 0)) return;
  HandleTextWord(a, row->character);
}

void RtfReader::HandleDestination(RtfAction a) {
  State& s = stack_.back();
  Flush();
  RtfGroupKind kept;
  if (a == RtfAction::FontTableGroup) {
    s.dest = Dest::Fonts;
    font_ = RtfFont{};
    fontOpen_ = false;
  } else if (a == RtfAction::ColourTableGroup) {
    s.dest = Dest::Colours;
    // A new colour table replaces the old one, since colours are found by position. Fonts have
    // numbers, so a further font table is merged instead.
    colours_.clear();
    colour_ = RtfColour{};
  } else if (CapturedGroup(a, kept) && s.dest == Dest::Body) {
    StartCapture(kept);
  } else {
    s.dest = Dest::Skip;
  }
}

void RtfReader::HandleFontTableWord(RtfAction a, int p) {
  switch (a) {
    case RtfAction::Font:
      // A new \f also ends the previous entry if its ";" is missing.
      if (fontOpen_) CommitFont();
      font_.number = p;
      fontOpen_ = true;
      break;
    case RtfAction::FontCharset:
      font_.charset = p;
      break;
    case RtfAction::FontCodePage:
      font_.codePage = p;
      break;
    default:
      break;
  }
}

void RtfReader::HandleColourTableWord(RtfAction a, int p) {
  const auto v = static_cast<unsigned char>(std::clamp(p, 0, 255));
  unsigned char* component = a == RtfAction::Red     ? &colour_.red
                             : a == RtfAction::Green ? &colour_.green
                             : a == RtfAction::Blue  ? &colour_.blue
                                                     : nullptr;
  if (component == nullptr) return;
  *component = v;
  // Naming a component makes the colour explicit even if its value is 0, so black differs from an
  // empty entry.
  colour_.isDefault = false;
}

bool RtfReader::HandleDocumentWord(RtfAction a, int p) {
  State& s = stack_.back();
  switch (a) {
    case RtfAction::Rtf:
      // Size 2 is the base level plus one group, so only an outermost group is marked as the
      // document.
      if (stack_.size() == 2) s.document = true;
      return true;
    case RtfAction::Ansi:
      codePage_ = 1252;
      return true;
    case RtfAction::Mac:
      codePage_ = 10000;
      return true;
    case RtfAction::Pc:
      codePage_ = 437;
      return true;
    case RtfAction::Pca:
      codePage_ = 850;
      return true;
    case RtfAction::AnsiCodePage:
      if (p > 0) codePage_ = p;
      return true;
    case RtfAction::DefaultFont:
      defaultFont_ = p;
      // Text before any \f is in the default font.
      for (State& st : stack_)
        if (st.chr.font < 0) st.chr.font = p;
      return true;
    case RtfAction::Uc:
      s.uc = std::clamp(p, 0, 10);
      return true;
    case RtfAction::Unicode:
      HandleUnicode(p);
      return true;
    default:
      return false;
  }
}

void RtfReader::HandleUnicode(int p) {
  // The parameter may be written as a signed 16-bit number: -4064 becomes 61472, which is U+F020.
  // Below -65536 the result stays negative and gives U+FFFD.
  long long v = p < 0 ? p + 65536LL : p;
  char32_t ch = v < 0 ? 0xFFFD : static_cast<char32_t>(v);
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    // Nothing is emitted until the low half comes: 55357 then 56832 (D83D, DE00) gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600. A low half with no high half before it gives U+FFFD.
    highSurrogate_ = ch;
  } else {
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
      ch = highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (ch - 0xDC00) : 0xFFFD;
    } else if (ch > 0x10FFFF) {
      ch = 0xFFFD;
    }
    highSurrogate_ = 0;
    if (ch == 0) ch = 0xFFFD;
    std::string u;
    AppendUtf8(u, ch);
    EmitUtf8(u);
  }
  // Set after a high half too, because its fallback stands between the two halves.
  skip_ = stack_.back().uc;
}

bool RtfReader::HandleParagraphWord(RtfAction a, int p) {
  RtfParaFormat& para = stack_.back().para;
  switch (a) {
    case RtfAction::ParagraphDefault:
      para = RtfParaFormat{};
      return true;
    case RtfAction::Paragraph:
    // Cells end with a tab and the row ends the paragraph, so a table row reads as one
    // tab-separated paragraph.
    case RtfAction::RowEnd:
      EndParagraph();
      return true;
    case RtfAction::AlignLeft:
      para.align = RtfAlign::Left;
      return true;
    case RtfAction::AlignCentre:
      para.align = RtfAlign::Centre;
      return true;
    case RtfAction::AlignRight:
      para.align = RtfAlign::Right;
      return true;
    case RtfAction::AlignJustify:
      para.align = RtfAlign::Justify;
      return true;
    case RtfAction::LeftIndent:
      para.leftIndent = p;
      return true;
    case RtfAction::FirstIndent:
      para.firstIndent = p;
      return true;
    case RtfAction::RightIndent:
      para.rightIndent = p;
      return true;
    case RtfAction::SpaceAfter:
      para.spaceAfter = p;
      return true;
    case RtfAction::SpaceBefore:
      para.spaceBefore = p;
      return true;
    case RtfAction::TabStop:
      // Further stops are ignored, which bounds the list that each nested group copies.
      if (para.tabs.size() < kMaxTabStops) para.tabs.push_back(p);
      return true;
    case RtfAction::Style:
      para.style = p;
      return true;
    case RtfAction::KeepNext:
      para.keepNext = true;
      return true;
    default:
      return false;
  }
}

bool RtfReader::HandleCharacterWord(RtfAction a, int p, bool on) {
  RtfCharFormat& c = stack_.back().chr;
  switch (a) {
    case RtfAction::Plain:
      c = RtfCharFormat{};
      // The reset clears the font as well, so the document's default has to be put back.
      c.font = defaultFont_;
      return true;
    case RtfAction::Font:
      c.font = p;
      return true;
    case RtfAction::FontSize:
      c.fontSize = std::clamp(p, 0, 3276);
      return true;
    case RtfAction::Colour:
      c.colour = std::max(p, 0);
      return true;
    case RtfAction::Background:
    case RtfAction::Highlight:
      c.background = std::max(p, 0);
      return true;
    case RtfAction::Bold:
      c.bold = on;
      return true;
    case RtfAction::Italic:
      c.italic = on;
      return true;
    case RtfAction::Underline:
      // Turning off either kind of underline removes whichever one is set.
      c.underline = on ? RtfUnderline::Single : RtfUnderline::None;
      return true;
    case RtfAction::UnderlineDouble:
      c.underline = on ? RtfUnderline::Double : RtfUnderline::None;
      return true;
    case RtfAction::UnderlineNone:
      c.underline = RtfUnderline::None;
      return true;
    case RtfAction::Protect:
      c.protect = on;
      return true;
    case RtfAction::Hidden:
      c.hidden = on;
      return true;
    default:
      return false;
  }
}

void RtfReader::HandleTextWord(RtfAction a, char32_t character) {
  switch (a) {
    case RtfAction::Character: {
      std::string u;
      AppendUtf8(u, character);
      EmitUtf8(u);
      break;
    }
    case RtfAction::Tab:
    case RtfAction::CellEnd:
      EmitUtf8("\t");
      break;
    case RtfAction::LineBreak:
      // The UTF-8 form of U+2028, the line separator: a listener can tell a break inside a
      // paragraph from the paragraph's end.
      EmitUtf8("\xE2\x80\xA8");
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------

namespace {

class PlainTextListener : public RtfListener {
 public:
  std::string out;
  void Text(std::string_view utf8, const RtfCharFormat& f) override {
    if (f.hidden) return;
    for (size_t i = 0; i < utf8.size(); ++i) {
      if (utf8.compare(i, 3, "\xE2\x80\xA8") == 0) {
        out += '\n';
        // Together with the loop's own step this passes all three bytes of the separator.
        i += 2;
      } else {
        out += utf8[i];
      }
    }
  }
  void ParagraphEnd(const RtfParaFormat&) override { out += '\n'; }
};

}  // namespace

// Hidden text is left out, and each paragraph end adds a newline, including one closed by the
// document's last brace: "{\rtf1 ab}" gives "ab" and a newline.
std::string RtfToPlainText(std::string_view rtf) {
  PlainTextListener l;
  RtfReader r(l);
  r.Read(rtf);
  return l.out;
}

}  // namespace qv
