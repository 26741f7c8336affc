#include "import/srcparser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "platform/codepage.h"
#include "platform/collation.h"
#include "platform/textutil.h"

namespace qv {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

bool IsTagBlank(char c) { return c == ' ' || c == '\t'; }

// A "<" at text[i] that opens or closes a tag: a letter, "_" or "/" follows
// (at a line's end, the start of a tag that goes on on the next line).
bool IsXmlTagStart(std::string_view text, std::size_t i) {
  if (i >= text.size() || text[i] != '<') return false;
  if (i + 1 == text.size()) return true;
  const char c = text[i + 1];
  return IsAsciiLetter(c) || c == '_' || c == '/';
}

// The entities XML text may use for its own characters, as those characters.
std::string DecodeXmlEntities(std::string text) {
  if (text.find('&') == std::string::npos) return text;
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool done = false;
    if (text[i] == '&') {
      for (const auto& [name, c] : kEntities) {
        if (std::string_view(text).substr(i, name.size()) == name) {
          out += c;
          i += name.size() - 1;
          done = true;
          break;
        }
      }
    }
    if (!done) out += text[i];
  }
  return out;
}

// Byte classes, looked up once per byte in the scanning loops.
enum : std::uint8_t {
  kIdentByte = 1,   // continues an identifier: ASCII letters and digits, "_", "."
  kPlainBlank = 2,  // a blank that is not a line end (every byte up to " " but CR and LF)
  kLineStop = 4,    // ends a run of comment text: CR and LF
  kBlankStop = 8,   // a byte the blank skipping acts on: blanks, line ends, comment openers
};
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (IsAsciiAlnum(c) || c == '_' || c == '.') t[b] |= kIdentByte;
    if (b == kCR || b == kLF)
      t[b] |= kLineStop;
    else if (IsTrimmedByte(c))
      t[b] |= kPlainBlank;
    if (IsTrimmedByte(c) || c == '{' || c == '(' || c == '/') t[b] |= kBlankStop;
  }
  return t;
}();
bool Is(unsigned char c, std::uint8_t cls) { return (kByteClass[c] & cls) != 0; }

// What the first byte of a token starts.
enum : std::uint8_t {
  kStartOther,
  kStartIdent,
  kStartString,
  kStartDigit,
  kStartOperator,
  kStartAmp
};
constexpr std::array<std::uint8_t, 256> kTokenStart = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (c == '\'' || c == '"')
      t[b] = kStartString;
    else if (IsAsciiLetter(c) || c == '_')
      t[b] = kStartIdent;
    else if (IsAsciiDigit(c))
      t[b] = kStartDigit;
    else if (c == '.' || c == ':' || c == '<' || c == '>' || c == '(' || c == '=')
      t[b] = kStartOperator;
    else if (c == '&')
      t[b] = kStartAmp;
  }
  return t;
}();

struct OperatorPair {
  char first;
  char second;
  std::int8_t type;
};
// Looked up in this order.
constexpr std::array<OperatorPair, 9> kOperators{{
    {':', ':', ttScope},
    {':', '=', ttAssign},
    {'=', '=', ttEquals},
    {'<', '=', ttLessEqual},
    {'<', '>', ttNotEqual},
    {'>', '=', ttGreaterEqual},
    {'(', '.', static_cast<std::int8_t>('[')},
    {'.', ')', static_cast<std::int8_t>(']')},
    {'.', '.', ttRange},
}};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

int ImportMarkerKind(std::string_view line) {
  // A marker's first byte after the blanks is "$", "_" or "*": most comment
  // lines are ruled out by it.
  std::size_t first = 0;
  while (first < line.size() && IsTrimmedByte(line[first])) ++first;
  if (first == line.size() || (line[first] != '$' && line[first] != '_' && line[first] != '*'))
    return 0;
  std::string_view t = TrimView(line);
  if (!t.empty() && t[0] == '*') t = TrimView(t.substr(1));
  if (SameText(t, "$QV_NOIMPORT") || SameText(t, "__QV_NOIMPORT__")) return 1;
  if (SameText(t, "$QV_IMPORT") || SameText(t, "__QV_IMPORT__")) return -1;
  return 0;
}

bool IsImportMarker(std::string_view line) { return ImportMarkerKind(line) != 0; }

namespace {

// Comment reading marks a character Windows-1252 lacks as kLossMark, the
// RTF "\u" argument (a signed 16-bit number) and "?"; the RTF escape makes
// the mark "\u".
constexpr char kLossMark = '\x01';

void AppendLossMark(std::string& out, char32_t code) {
  auto one = [&out](std::uint32_t unit) {
    out += kLossMark;
    out += std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit)));
    out += '?';
  };
  if (code > 0xFFFF) {
    // Outside the basic plane: the UTF-16 pair, as RTF writes it.
    const std::uint32_t v = static_cast<std::uint32_t>(code) - 0x10000;
    one(0xD800 + (v >> 10));
    one(0xDC00 + (v & 0x3FF));
  } else {
    one(static_cast<std::uint32_t>(code));
  }
}

// The first index at or after i of a byte above 127 (text.size() when none).
std::size_t SkipAscii(std::string_view text, std::size_t i) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  while (i + 32 <= text.size()) {
    std::uint64_t words[4];
    std::memcpy(words, text.data() + i, 32);
    if (((words[0] | words[1] | words[2] | words[3]) & kHigh) != 0) break;
    i += 32;
  }
  while (i + 8 <= text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & kHigh) != 0) break;
    i += 8;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// A mark is kLossMark, an optional "-", digits and "?".
bool IsLossMark(std::string_view text, std::size_t i) {
  if (text[i] != kLossMark) return false;
  std::size_t j = i + 1;
  if (j < text.size() && text[j] == '-') ++j;
  const std::size_t digits = j;
  while (j < text.size() && IsAsciiDigit(text[j])) ++j;
  return j > digits && j < text.size() && text[j] == '?';
}

}  // namespace

TSourceEncoding ConvertSourceText(std::string& text) {
  TSourceEncoding result;
  const std::string_view kBom = "\xEF\xBB\xBF";
  const bool bom = std::string_view(text).starts_with(kBom);
  if (!bom) {
    // Valid UTF-8 holding a byte above 127, or left as it is.  Most sources
    // are ASCII: they are passed over eight bytes at a time.
    bool high = false;
    for (std::size_t i = 0; i < text.size();) {
      i = SkipAscii(text, i);
      if (i >= text.size()) break;
      char32_t code = 0;
      const int len = ValidUtf8Length(text, i, code);
      if (len == 0) return result;
      high = true;
      i += static_cast<std::size_t>(len);
    }
    if (!high) return result;
  }
  result.Utf8 = true;
  std::string out;
  out.reserve(text.size());
  std::int32_t line = 1;
  for (std::size_t i = bom ? kBom.size() : 0; i < text.size();) {
    // A run of ASCII at once.
    const std::size_t run = SkipAscii(text, i);
    if (run > i) {
      const std::string_view ascii = std::string_view(text).substr(i, run - i);
      line += static_cast<std::int32_t>(std::count(ascii.begin(), ascii.end(), '\n'));
      out.append(ascii);
      i = run;
      if (i >= text.size()) break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t code = 0;
    const int len = ValidUtf8Length(text, i, code);
    if (len == 0) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(len);
    const int b = UnicodeToWin1252(code);
    if (b >= 0) {
      out += static_cast<char>(b);
      continue;
    }
    if (result.Losses.empty()) result.FirstLossLine = line;
    result.Losses.push_back({static_cast<std::int32_t>(out.size()), code});
    out += '?';
  }
  text = std::move(out);
  return result;
}

std::string EscapeCommentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kLossMark && IsLossMark(text, i)) {
      out += "\\u";
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Word tables

TTokenWords::TTokenWords() : words_(1), entries_(1) {}

void TTokenWords::AddList(std::string_view list) {
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = std::min(list.find(' ', at), list.size());
    if (end > at) Add(list.substr(at, end - at));
    at = end + 1;
  }
}

std::uint8_t TTokenWords::Add(std::string_view word) {
  std::string folded(word);
  for (char& c : folded) c = Folded(c);
  for (std::size_t id = 1; id < words_.size(); ++id)
    if (words_[id] == folded) return static_cast<std::uint8_t>(id);
  assert(words_.size() <= kMaxWords && !folded.empty() && folded.size() <= kMaxLength);
  const auto id = static_cast<std::uint8_t>(words_.size());
  words_.push_back(folded);
  TEntry e;
  std::memcpy(&e.Lo, folded.data(), std::min<std::size_t>(folded.size(), 8));
  if (folded.size() > 8) std::memcpy(&e.Hi, folded.data() + 8, folded.size() - 8);
  e.Size = folded.size();
  entries_.push_back(e);
  maxLength_ = std::max(maxLength_, folded.size());
  // A capital first byte passes the first test as its small letter does.
  for (const char first : {word[0], Folded(word[0]),
                           IsAsciiLetter(word[0]) ? static_cast<char>(folded[0] - 32) : word[0]})
    lengthsByFirst_[static_cast<unsigned char>(first)] |= std::uint32_t{1} << folded.size();
  if (folded.size() == 1) {
    byByte_[static_cast<unsigned char>(folded[0])] = id;
    if (IsAsciiLetter(folded[0])) byByte_[static_cast<unsigned char>(folded[0] - 32)] = id;
  }
  std::size_t slot = Hash(e.Lo, e.Size);
  while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
  slots_[slot] = id;
  return id;
}

// ---------------------------------------------------------------------------
// Construction

TSrcParser::TSrcParser() = default;

TSrcParser::~TSrcParser() = default;

std::string TSrcParser::GetAttribute(std::string_view name) const {
  std::string key(name);
  key += "=\"";
  std::size_t p = TagAttributes.find(key);
  if (p == std::string::npos) return {};
  p += key.size();
  std::size_t q = TagAttributes.find('"', p);
  return TagAttributes.substr(p, q == std::string::npos ? std::string::npos : q - p);
}

// ---------------------------------------------------------------------------
// Reading characters

bool TSrcParser::FillBuffer() {
  // Text in memory ends here; its bytes stay where they are, so that the
  // last token is still viewed in place.
  if (!stream_) return false;
  bufferPos_ = 0;
  bufferEnd_ = 0;
  if (!*stream_) return false;
  stream_->read(reinterpret_cast<char*>(owned_.get()), kBufferSize);
  std::streamsize n = stream_->gcount();
  if (n < 0) n = 0;
  bufferEnd_ = static_cast<int>(n);
  streamPos_ += n;
  return n > 0;
}

bool TSrcParser::GetChar(unsigned char& c) {
  if (bufferPos_ >= bufferEnd_ && !FillBuffer()) return false;
  c = buffer_[bufferPos_++];
  return true;
}

// Only ever called right after a GetChar that returned a character, so the
// character is still in the buffer (a refill leaves it at index 0).
void TSrcParser::PutBack() {
  if (bufferPos_ > 0) --bufferPos_;
}

// ---------------------------------------------------------------------------
// Parse and tokens

void TSrcParser::Parse(std::istream& stream) {
  struct Release {
    TSrcParser& p;
    ~Release() {
      p.owned_.reset();
      p.stream_ = nullptr;
    }
  } release{*this};

  stream_ = &stream;
  lossAt_ = SourceLosses.size();  // positions count in text parsed in memory only
  owned_ = std::make_unique<unsigned char[]>(kBufferSize);
  buffer_ = owned_.get();
  std::streamoff start = stream.tellg();
  if (start < 0) {
    start = 0;
    stream.clear();
  }
  streamPos_ = start;
  TokenPos = static_cast<std::int32_t>(start);
  FillBuffer();
  ParseBuffered();
}

void TSrcParser::UseText(std::string_view text) {
  // The whole text is the buffer: with no stream, the first refill ends it.
  stream_ = nullptr;
  buffer_ = reinterpret_cast<const unsigned char*>(text.data());
  bufferPos_ = 0;
  bufferEnd_ = static_cast<int>(text.size());
  streamPos_ = static_cast<std::int64_t>(text.size());
  TokenPos = 0;
  lossAt_ = 0;
}

void TSrcParser::Parse(std::string_view text) {
  UseText(text);
  ParseBuffered();
}

void TSrcParser::ParseBuffered() {
  struct Release {
    TSrcParser& p;
    ~Release() {
      p.buffer_ = nullptr;
      p.bufferPos_ = p.bufferEnd_ = 0;
      p.TokenText = std::string_view();  // it viewed the text parsed
    }
  } release{*this};

  StopParsing = false;
  AtLineStart = true;
  TokenText = std::string_view();
  LineNo = 1;
  NestedBraceComments = false;
  PendingText.clear();
  DocParenDepth = 0;
  TagName.clear();
  parenTagName_.clear();

  try {
    while (!StopParsing && NextToken()) {
      ProcessToken();
      AtLineStart = false;
    }
  } catch (...) {
    EndOfText();
    throw;
  }
  EndOfText();
}

bool TSrcParser::NextToken() {
  unsigned char c = 0;
  if (!SkipBlanks(c)) return false;
  TokenPos = static_cast<std::int32_t>(StreamPosition() - 1);
  TokenEscaped = false;
  TokenBegin(c);
  switch (kTokenStart[c]) {
    case kStartIdent:
      ReadIdentifier();
      return true;
    case kStartString:
      ReadString(c);
      return true;
    case kStartDigit:
      ReadNumber();
      return true;
    case kStartOperator:
      ReadOperator(c);
      return true;
    case kStartAmp:
      if (!CLanguage) {
        // Pascal's "&begin": an identifier spelt like a keyword, named without the "&".
        unsigned char d = 0;
        if (GetChar(d)) {
          if (IsAsciiLetter(d) || d == '_') {
            TokenEscaped = true;
            ReadIdentifier();
            return true;
          }
          PutBack();
        }
      }
      break;
    default:
      break;
  }
  TokenType = static_cast<std::int8_t>(c);
  TokenEnd();
  return true;
}

bool TSrcParser::SkipBlanks(unsigned char& c) {
  for (;;) {
    // Blanks and line ends within the buffer at once; most tokens start
    // right after them.
    const unsigned char* const buffer = buffer_;
    const int end = bufferEnd_;
    int pos = bufferPos_;
    for (;;) {
      while (pos < end && Is(buffer[pos], kPlainBlank)) ++pos;
      if (pos >= end) break;
      const unsigned char b = buffer[pos];
      if (b == kLF) {
        ++LineNo;
        AtLineStart = true;
        ++pos;
        continue;
      }
      if (b != kCR) {
        if (Is(b, kBlankStop)) break;  // a comment may start here
        bufferPos_ = pos + 1;
        c = b;
        return true;
      }
      AtLineStart = true;
      ++pos;
    }
    bufferPos_ = pos;
    if (!GetChar(c)) return false;
    // Most tokens start right here.
    if (!Is(c, kBlankStop)) return true;
    if (c == kCR) {
      AtLineStart = true;
      continue;
    }
    if (c == kLF) {
      AtLineStart = true;
      ++LineNo;
      continue;
    }
    if (IsTrimmedByte(c)) continue;
    if (c == '{') {
      if (CLanguage) return true;
      ReadBraceComment();
      continue;
    }
    if (c == '(') {
      if (CLanguage) return true;
      unsigned char d = 0;
      if (!GetChar(d)) return true;
      if (d == '*') {
        ReadBlockComment(')');
        continue;
      }
      PutBack();
      return true;
    }
    if (c == '/') {
      unsigned char d = 0;
      if (!GetChar(d)) return true;
      if (d == '/') {
        ReadLineComment();
        continue;
      }
      if (d == '*') {
        ReadBlockComment('/');
        continue;
      }
      PutBack();
      return true;
    }
    return true;
  }
}

void TSrcParser::ReadString(unsigned char quote) {
  TokenType = ttString;
  unsigned char c = 0;
  for (;;) {
    if (!building_) {
      // The bytes that need no look within the buffer at once (their text
      // is viewed in place).
      const unsigned char* const buffer = buffer_;
      const int end = bufferEnd_;
      const bool escapes = CLanguage;
      int pos = bufferPos_;
      while (pos < end) {
        const unsigned char b = buffer[pos];
        if (b == quote || b == kCR || b == kLF || (b == '\\' && escapes)) break;
        ++pos;
      }
      bufferPos_ = pos;
    }
    if (!GetChar(c)) break;
    if (c == quote) {
      TokenByte(quote);
      unsigned char d = 0;
      if (!GetChar(d)) break;
      if (d != quote) {
        PutBack();
        break;
      }
      // A doubled quote stands for one: from here the text is built.
      if (!building_) {
        tokenBytes_.assign(reinterpret_cast<const char*>(buffer_) + tokenStart_,
                           static_cast<std::size_t>(bufferPos_ - 1 - tokenStart_));
        building_ = true;
      }
      continue;
    }
    if (c == kCR || c == kLF) {
      PutBack();
      break;
    }
    TokenByte(c);
    if (c == '\\' && CLanguage) {
      // C escape: the next character belongs to the literal.
      unsigned char d = 0;
      if (!GetChar(d)) break;
      if (d == kCR || d == kLF) {
        PutBack();
        break;
      }
      TokenByte(d);
    }
  }
  TokenEnd();
}

void TSrcParser::ReadIdentifier() {
  TokenType = ttIdentifier;
  // The first byte was just read from the buffer.  Text in memory is one
  // buffer: the word is viewed there; a stream's is copied a buffer at a time.
  tokenStart_ = bufferPos_ - 1;
  building_ = stream_ != nullptr;
  if (building_) tokenBytes_.clear();
  int start = tokenStart_;
  for (;;) {
    const unsigned char* const buffer = buffer_;
    const unsigned char* const stop = buffer + bufferEnd_;
    const unsigned char* at = buffer + bufferPos_;
    // Four bytes a step while four are left, then one by one.
    while (stop - at >= 4 && Is(at[0], kIdentByte) && Is(at[1], kIdentByte) &&
           Is(at[2], kIdentByte) && Is(at[3], kIdentByte))
      at += 4;
    while (at < stop && Is(*at, kIdentByte)) ++at;
    const int end = static_cast<int>(at - buffer);
    bufferPos_ = end;
    if (!building_) break;
    tokenBytes_.append(reinterpret_cast<const char*>(buffer) + start,
                       static_cast<std::size_t>(end - start));
    if (end < bufferEnd_ || !FillBuffer()) break;
    start = 0;
  }
  TokenEnd();
}

void TSrcParser::ReadNumber() {
  TokenType = ttInteger;
  unsigned char c = 0;
  bool have = GetChar(c);
  auto take = [&] {
    TokenByte(c);
    have = GetChar(c);
  };
  while (have && IsAsciiHexDigit(c)) take();
  if (have && (c == 'x' || c == 'X')) {
    take();
    while (have && IsAsciiHexDigit(c)) take();
  }
  if (have && c == '.') {
    TokenType = ttFloat;
    take();
    while (have && IsAsciiDigit(c)) take();
  }
  if (have && (c == 'e' || c == 'E')) {
    TokenType = ttFloat;
    take();
    if (have && (c == '+' || c == '-')) take();
    while (have && IsAsciiDigit(c)) take();
  }
  if (have) PutBack();
  TokenEnd();
}

void TSrcParser::ReadOperator(unsigned char first) {
  TokenType = static_cast<std::int8_t>(first);
  unsigned char c = 0;
  if (GetChar(c)) {
    bool paired = false;
    for (const OperatorPair& op : kOperators) {
      if (op.first != static_cast<char>(first) || op.second != static_cast<char>(c)) continue;
      // "(." and ".)" are Pascal's brackets; in C "(" is followed by "...", ".5".
      if (CLanguage && (op.type == '[' || op.type == ']')) continue;
      TokenByte(c);
      TokenType = op.type;
      paired = true;
      if (op.type == ttRange && CLanguage) {
        unsigned char d = 0;
        if (GetChar(d)) {
          if (d == '.') {
            TokenByte(d);
            TokenType = ttEllipsis;
          } else {
            PutBack();
          }
        }
      }
      break;
    }
    if (!paired) PutBack();
  }
  TokenEnd();
}

// ---------------------------------------------------------------------------
// Comments

bool TSrcParser::AnyCommentMode() const { return DocTags || PasDocMode || XmlDocMode; }

void TSrcParser::BeginComment() {
  CommentLine.clear();
  DocComment = false;
  if (DocTags) BeginDocComment();
}

void TSrcParser::DeliverLine(bool deliver) {
  if (!deliver && !IsImportMarker(CommentLine)) {
    CommentLine.clear();  // (its storage serves the next line)
    return;
  }
  std::string line = std::move(CommentLine);
  CommentLine.clear();
  AddCommentLine(line);
  CommentLine.clear();
}

void TSrcParser::CommentLineBreak(bool deliver) {
  ++LineNo;
  AtLineStart = true;
  DeliverLine(deliver);
}

void TSrcParser::EndComment(bool deliverLast) {
  DeliverLine(deliverLast);
  EndCommentText();
}

void TSrcParser::TakeCommentRun(unsigned char first, unsigned char stop, unsigned char stop2) {
  // The byte just read starts the run; it precedes the read position unless
  // a stream refill took it away with the old buffer.
  int from = bufferPos_ - 1;
  if (from < 0) {
    CommentLine += static_cast<char>(first);
    from = 0;
  }
  int end = bufferPos_;
  while (end < bufferEnd_ && !Is(buffer_[end], kLineStop) && buffer_[end] != stop &&
         buffer_[end] != stop2)
    ++end;
  bufferPos_ = end;
  AppendCommentText(from);
}

void TSrcParser::AppendCommentText(int from) {
  const char* const bytes = reinterpret_cast<const char*>(buffer_);
  // Only text parsed in memory has losses: its buffer offsets are positions.
  while (lossAt_ < SourceLosses.size() && SourceLosses[lossAt_].Pos < from) ++lossAt_;
  while (lossAt_ < SourceLosses.size() && SourceLosses[lossAt_].Pos < bufferPos_) {
    const TSourceLoss& loss = SourceLosses[lossAt_++];
    CommentLine.append(bytes + from, static_cast<std::size_t>(loss.Pos - from));
    AppendLossMark(CommentLine, loss.Code);
    from = loss.Pos + 1;
  }
  CommentLine.append(bytes + from, static_cast<std::size_t>(bufferPos_ - from));
}

namespace {

// The comment nesting a directive comment's text sets ("$mode objfpc",
// "$modeswitch nestedcomments-"): 1 on, 0 off, -1 no change.
int NestingOfDirective(std::string_view text) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
  };
  auto words = [](std::string_view s, std::string_view& first, std::string_view& second) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    std::size_t i = 0;
    while (i < s.size() && !blank(s[i])) ++i;
    first = s.substr(0, i);
    while (i < s.size() && blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !blank(s[j])) ++j;
    second = s.substr(i, j - i);
  };
  const std::string low = lower(text);
  std::string_view name, arg;
  words(low, name, arg);
  if (name == "$mode") return arg == "fpc" || arg == "objfpc" ? 1 : 0;
  if (name == "$modeswitch") {
    if (arg == "nestedcomments" || arg == "nestedcomments+") return 1;
    if (arg == "nestedcomments-") return 0;
  }
  return -1;
}

}  // namespace

void TSrcParser::ReadBraceComment() {
  BeginComment();
  unsigned char c = 0;
  if (DocTags) {
    if (!GetChar(c)) {
      EndComment(!AnyCommentMode() || DocComment);
      return;
    }
    if (c == ':')
      DocComment = true;
    else
      PutBack();
  }
  if (PasDocMode) DocComment = true;
  const bool deliverLines = !AnyCommentMode() || (DocTags && DocComment);
  bool lineStart = true;
  bool firstLine = true;
  int depth = 0;
  while (GetChar(c)) {
    if (c == '}') {
      if (depth == 0) break;
      --depth;
    } else if (c == '{' && NestedBraceComments) {
      ++depth;
    }
    if (c == kCR) continue;
    if (c == kLF) {
      CommentLineBreak(deliverLines);
      lineStart = true;
      firstLine = false;
      continue;
    }
    if (lineStart) {
      lineStart = false;
      if (c == '1' || c == '-' || c == '{') continue;
    }
    if (NestedBraceComments)
      TakeCommentRun(c, '}', '{');
    else
      TakeCommentRun(c, '}');
  }
  // A one-line directive that sets the mode changes the nesting of the
  // comments after it.
  std::string directive;
  if (firstLine && CommentLine.starts_with('$')) {
    const int nesting = NestingOfDirective(CommentLine);
    if (nesting >= 0) NestedBraceComments = nesting == 1;
    directive = CommentLine;
  }
  EndComment(!AnyCommentMode() || DocComment);
  if (!directive.empty()) Directive(directive);
}

void TSrcParser::ParseIncluded(std::string_view text) {
  // The reading position in the text that holds the directive; the comment
  // state is clear there (the directive's comment has ended).
  struct Saved {
    TSrcParser& p;
    const unsigned char* buffer = p.buffer_;
    int pos = p.bufferPos_;
    int end = p.bufferEnd_;
    std::istream* stream = p.stream_;
    std::int64_t streamPos = p.streamPos_;
    std::int32_t tokenPos = p.TokenPos;
    std::int32_t line = p.LineNo;
    bool atLineStart = p.AtLineStart;
    bool nested = p.NestedBraceComments;
    std::size_t lossAt = p.lossAt_;
    ~Saved() {
      p.buffer_ = buffer;
      p.bufferPos_ = pos;
      p.bufferEnd_ = end;
      p.stream_ = stream;
      p.streamPos_ = streamPos;
      p.TokenPos = tokenPos;
      p.LineNo = line;
      p.AtLineStart = atLineStart;
      p.NestedBraceComments = nested;
      p.lossAt_ = lossAt;
      p.TokenText = std::string_view();
    }
  } saved{*this};
  UseText(text);
  LineNo = 1;
  AtLineStart = true;
  while (!StopParsing && NextToken()) {
    ProcessToken();
    AtLineStart = false;
  }
}

void TSrcParser::ReadLineComment() {
  BeginComment();
  bool deliver = true;
  unsigned char c = 0;
  if (XmlDocMode) {
    deliver = false;
    if (GetChar(c)) {
      if (c == '/') {
        DocComment = true;
        deliver = true;
      } else {
        PutBack();
      }
    }
  } else if (DocTags && !PasDocMode) {
    // Not documentation; only an import marker is handed on.
    deliver = false;
  } else {
    DocComment = true;
  }
  while (GetChar(c)) {
    if (c == kCR || c == kLF) {
      PutBack();
      break;
    }
    TakeCommentRun(c, kLF);
  }
  EndComment(deliver);
}

void TSrcParser::ReadBlockComment(unsigned char closer) {
  BeginComment();
  bool skipped = false;
  unsigned char c = 0;
  if (DocTags) {
    if (!GetChar(c)) {
      EndComment(!AnyCommentMode());
      return;
    }
    if (c == ':' || c == '*') {
      DocComment = true;
      if (c == '*') {
        // "/**/" and "(**)" are empty comments, not documentation openers.
        unsigned char d = 0;
        if (GetChar(d)) {
          if (d == closer) {
            DocComment = false;
            EndCommentText();
            return;
          }
          PutBack();
        }
      }
    } else {
      PutBack();
      skipped = true;
    }
  }
  const bool deliverLines = !XmlDocMode && !skipped;
  while (GetChar(c)) {
    if (c == kCR) continue;
    if (c == kLF) {
      CommentLineBreak(deliverLines);
      continue;
    }
    if (c == '*') {
      unsigned char d = 0;
      if (GetChar(d)) {
        if (d == closer) {
          EndComment(deliverLines);
          return;
        }
        PutBack();
      }
    }
    TakeCommentRun(c, '*');
  }
  // Unterminated: the end of input ends it.
  EndComment(!AnyCommentMode() || DocComment);
}

// ---------------------------------------------------------------------------
// Comment lines

void TSrcParser::AddCommentLine(const std::string& line) {
  std::string escaped = Trim(EscapeCommentText(line));
  std::string text;
  const bool joined = !PendingText.empty();
  if (joined) {
    // The held text and this line were separated by a line break.
    text = std::move(PendingText);
    PendingText.clear();
    if (!escaped.empty()) text += ' ';
  }
  text += escaped;
  ProcessEscapedLine(std::move(text), joined);
}

void TSrcParser::ProcessEscapedLine(std::string line, bool joined) {
  CommentLine = std::move(line);
  if (XmlDocMode) {
    ProcessXmlDocLine(joined);
  } else if (DocTags && !CommentLine.empty()) {
    ProcessTagLine();
  } else {
    if (KeepLineBreaks) CommentLine += "\\line ";
    ProcessCommentLine();
    PendingText.clear();
  }
}

void TSrcParser::HandOnText(std::string text) {
  CommentLine = std::move(text);
  if (KeepLineBreaks) CommentLine += "\\line ";
  ProcessCommentLine();
}

void TSrcParser::ProcessXmlDocLine(bool joined) {
  while (!CommentLine.empty()) {
    if (IsXmlTagStart(CommentLine, 0)) {
      const std::size_t n = CommentLine.size();
      // The name runs up to a blank, ">" or the "/>" of a self-closing tag.
      std::size_t i = 1;
      while (i < n && !IsTagBlank(CommentLine[i]) && CommentLine[i] != '>' &&
             !(CommentLine[i] == '/' && i > 1 && i + 1 < n && CommentLine[i + 1] == '>'))
        ++i;
      if (i >= n) {
        // The tag goes on on the next line; a fragment that was held
        // once already is text.
        if (joined) {
          std::string rest = std::move(CommentLine);
          HandOnText(std::move(rest));
          CommentLine.clear();
          return;
        }
        PendingText = std::move(CommentLine);
        CommentLine.clear();
        return;
      }
      TagName = CommentLine.substr(1, i - 1);
      TagAttributes.clear();
      std::size_t p = i;
      if (IsTagBlank(CommentLine[p])) {
        // Attributes up to the first "/" or ">" outside quoted values.
        std::size_t q = p + 1;
        bool quoted = false;
        while (q < n && (quoted || (CommentLine[q] != '/' && CommentLine[q] != '>'))) {
          if (CommentLine[q] == '"') quoted = !quoted;
          ++q;
        }
        TagAttributes = CommentLine.substr(p + 1, q - p - 1);
        p = q;
      }
      bool selfClosing = false;
      if (p < n && CommentLine[p] == '/') {
        selfClosing = true;
        ++p;
      }
      std::string rest = CommentLine.substr(p);
      if (!rest.empty() && rest[0] == '>') rest = Trim(std::string_view(rest).substr(1));
      CommentLine = std::move(rest);
      if (!TagName.empty()) {
        ProcessDocTag();
        if (selfClosing) {
          TagName = "/" + TagName;
          ProcessDocTag();
        }
      }
    }
    // Text up to the next tag; a "<" that starts none is text.
    std::size_t lt = CommentLine.find('<', IsXmlTagStart(CommentLine, 0) ? 0 : 1);
    while (lt != std::string::npos && !IsXmlTagStart(CommentLine, lt))
      lt = CommentLine.find('<', lt + 1);
    std::string text = DecodeXmlEntities(CommentLine.substr(0, lt));
    std::string rest = lt == std::string::npos ? std::string() : CommentLine.substr(lt);
    if (!text.empty()) HandOnText(std::move(text));
    CommentLine = std::move(rest);
  }
}

void TSrcParser::ProcessTagLine() {
  const std::string_view raw = CommentLine;
  std::string line = Trim(raw.starts_with('*') ? raw.substr(1) : raw);
  if (!line.empty() && line[0] == '@') {
    DocParenDepth = 0;
    std::size_t i = 1;
    while (i < line.size() && IsAsciiLetter(line[i])) ++i;
    TagName = line.substr(1, i - 1);
    if (i < line.size() && line[i] == '(') {
      DocParenDepth = 1;
      parenTagName_ = TagName;
    }
    line = Trim(std::string_view(line).substr(i < line.size() ? i + 1 : i));
  } else {
    // A continuation line: the tag was converted with its first line.
    TagName.clear();
  }
  bool closed = false;
  if (PasDocMode && DocParenDepth > 0) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line[k] == '(') {
        ++DocParenDepth;
      } else if (line[k] == ')' && --DocParenDepth == 0) {
        PendingText = Trim(std::string_view(line).substr(k + 1));
        line.erase(k);
        line = TrimRight(line);
        closed = true;
        break;
      }
    }
  }
  CommentLine = std::move(line);
  ProcessDocTag();
  if (!CommentLine.empty()) ProcessCommentLine();
  if (closed) {
    if (!SameText(parenTagName_, "html") && !SameText(parenTagName_, "link")) BeginDocComment();
    TagName.clear();
    parenTagName_.clear();
  }
}

void TSrcParser::EndCommentText() {
  // Text held back for a next line that never comes belongs to this comment.
  while (!PendingText.empty()) {
    std::string text = std::move(PendingText);
    PendingText.clear();
    if (XmlDocMode)
      HandOnText(std::move(text));
    else
      ProcessEscapedLine(std::move(text), true);
  }
  DocParenDepth = 0;
  TagName.clear();
  parenTagName_.clear();
  CommentLine.clear();
}

}  // namespace qv
