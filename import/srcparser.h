// TSrcParser: the tokenizer under every source importer.
//
// It reads one source stream through a fixed 8192-byte buffer (with one
// character of put-back), or text already in memory in place, splits it into
// tokens of Pascal or C/C++, counts lines, reads comments of every form line
// by line, splits documentation tags out of comment lines, and hands each
// token, comment line and tag to four virtual operations that the importers
// implement.  It knows nothing of topics or trees.
//
// Comment modes:
//   none         every comment is delivered line by line;
//   DocTags      JavaDoc/PasDoc: only documentation comments ("{:", "(**",
//                "(*:", "/**", "/*:"; every brace comment and "//" comment
//                with PasDocMode) are delivered, with "@" tags split out;
//   XmlDocMode   only "///" comments are delivered, with XML tags split out.
// Whatever the mode, a comment line that is an import marker
// ("$QV_NOIMPORT", "__QV_NOIMPORT__", "$QV_IMPORT", "__QV_IMPORT__", any
// letter case, optionally behind a "*") is always delivered.
//
// Bytes are classified as unsigned; only ASCII letters form identifiers.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textutil.h"

namespace qv {

// Token classes (TSrcParser::TokenType).  Any other token is a single byte
// and its type is that byte as a signed 8-bit value (bytes >= 128 negative).
enum : std::int8_t {
  ttIdentifier = 1,
  ttString = 2,
  ttInteger = 3,
  ttFloat = 4,
  ttLessEqual = 5,
  ttGreaterEqual = 6,
  ttNotEqual = 7,
  ttRange = 8,
  ttAssign = 9,
  ttScope = 10,
  ttEquals = 11,
  ttEllipsis = 12,
};

// True when the trimmed line, a leading "*" removed, is one of the four
// import markers (letter case ignored).
bool IsImportMarker(std::string_view line);
// +1 for a no-import marker, -1 for an import marker, 0 otherwise.
int ImportMarkerKind(std::string_view line);

// A character of a UTF-8 source that Windows-1252 lacks: the converted text
// holds "?" at Pos in its place.
struct TSourceLoss {
  std::int32_t Pos = 0;
  char32_t Code = 0;
};

// What ConvertSourceText did.
struct TSourceEncoding {
  bool Utf8 = false;                // the text was read as UTF-8
  std::vector<TSourceLoss> Losses;  // in text order
  std::int32_t FirstLossLine = 0;   // 1-based line of Losses[0]; 0 when none
};

// Source files are Windows-1252 unless they start with the UTF-8 byte-order
// mark or are valid UTF-8 holding bytes above 127: those are converted to
// Windows-1252 in place (the mark dropped).  A character Windows-1252 lacks
// becomes "?" and is listed in Losses, so that comment text can carry it as
// RTF "\uN?".  With a byte-order mark, a byte that starts no valid sequence
// is kept as the Windows-1252 character it is.
TSourceEncoding ConvertSourceText(std::string& text);

// Words the tokenizer classifies tokens by: every token (an "&"-escaped
// identifier excepted) gets the number of the word it spells, ASCII letter
// case ignored, or 0 for none.  An importer makes one table of all the words
// its rules ask about, so that each token is looked up once.
class TTokenWords {
 public:
  static constexpr std::size_t kMaxWords = 255;

  TTokenWords();
  // Adds the words of a blank-separated list; a word already held is kept.
  explicit TTokenWords(std::string_view list) : TTokenWords() { AddList(list); }
  void AddList(std::string_view list);
  // The number of `word` (added when new), from 1.
  std::uint8_t Add(std::string_view word);
  // The number of the word `token` spells; 0 for none.
  std::uint8_t Find(std::string_view token) const {
    const std::size_t n = token.size();
    if (n == 0 || n > maxLength_) return 0;
    // Most tokens are ruled out by their first byte and length alone.
    const auto first = static_cast<unsigned char>(token[0]);
    if (!((lengthsByFirst_[first] >> n) & 1)) return 0;
    if (n == 1) return byByte_[first];
    // The word's bytes folded to lower case, eight at a time.
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    std::memcpy(&lo, token.data(), n < 8 ? n : 8);
    if (n > 8) std::memcpy(&hi, token.data() + 8, n - 8);
    lo = FoldedWord(lo);
    hi = FoldedWord(hi);
    for (std::size_t slot = Hash(lo, n); slots_[slot] != 0; slot = (slot + 1) % kSlots) {
      const TEntry& e = entries_[slots_[slot]];
      if (e.Lo == lo && e.Hi == hi && e.Size == n) return slots_[slot];
    }
    return 0;
  }
  // Word n in lower case (n from 1 to Size() - 1).
  const std::string& Word(std::size_t n) const { return words_[n]; }
  // One more than the number of words.
  std::size_t Size() const { return words_.size(); }

 private:
  static constexpr std::size_t kSlots = 512;
  // Words are at most 16 bytes long.
  static constexpr std::size_t kMaxLength = 16;
  struct TEntry {
    std::uint64_t Lo = 0;
    std::uint64_t Hi = 0;
    std::size_t Size = 0;
  };
  static char Folded(char c) { return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c; }
  // Eight bytes with their ASCII capitals made small letters.
  static std::uint64_t FoldedWord(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    const std::uint64_t low7 = w & (kOnes * 0x7F);
    const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'A');
    const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~aboveZ & ~w & (kOnes * 0x80);
    return w | (upper >> 2);
  }
  static std::size_t Hash(std::uint64_t lo, std::size_t size) {
    return static_cast<std::size_t>(((lo * 0x9E3779B97F4A7C15u) >> 40) + size * 31u) % kSlots;
  }

  std::vector<std::string> words_;  // [0] stands for no word
  std::vector<TEntry> entries_;     // the same, folded
  std::size_t maxLength_ = 0;
  std::array<std::uint16_t, kSlots> slots_{};
  // For each first byte, the lengths of the words that begin with it (one bit each).
  std::array<std::uint32_t, 256> lengthsByFirst_{};
  // The words of one byte.
  std::array<std::uint8_t, 256> byByte_{};
};

// The text of the current token: a view of the text being parsed, valid
// until the next token (a token kept longer must be copied into a string),
// with the number its word table gave it.  Assigned any other text (as tests
// do), it is unclassified and Word() tells so.
class TTokenText : public std::string_view {
 public:
  static constexpr std::uint16_t kUnclassified = 0xFFFF;

  TTokenText() = default;
  TTokenText(std::string_view text, std::uint16_t word) : std::string_view(text), word_(word) {}
  TTokenText& operator=(std::string_view text) {
    std::string_view::operator=(text);
    word_ = kUnclassified;
    return *this;
  }
  // The token's number in the parser's word table (0: no word);
  // kUnclassified when there was no table or the text was set by hand.
  std::uint16_t Word() const { return word_; }
  // A copy, for code that keeps or joins the text.
  operator std::string() const { return std::string(data(), size()); }

 private:
  std::uint16_t word_ = kUnclassified;
};

inline std::string operator+(std::string a, const TTokenText& b) { return a.append(b); }
inline std::string operator+(const char* a, const TTokenText& b) {
  return std::string(a).append(b);
}
inline std::string operator+(char a, const TTokenText& b) { return std::string(1, a).append(b); }
inline std::string operator+(const TTokenText& a, const std::string& b) {
  return std::string(a).append(b);
}
inline std::string operator+(const TTokenText& a, const char* b) {
  return std::string(a).append(b);
}
inline std::string operator+(const TTokenText& a, char b) {
  std::string s(a);
  s += b;
  return s;
}

class TSrcParser {
 public:
  static constexpr int kBufferSize = 8192;

  TSrcParser();
  virtual ~TSrcParser();
  TSrcParser(const TSrcParser&) = delete;
  TSrcParser& operator=(const TSrcParser&) = delete;

  // Tokenizes the stream from its current position to its end.  The stream
  // is not closed.  Exceptions thrown by the virtual operations pass through
  // after the buffer has been released.
  void Parse(std::istream& stream);
  // Tokenizes text that is already in memory, reading it in place (no copy);
  // positions count from its first byte.  text must outlive the call.
  void Parse(std::string_view text);

  // The current token is an identifier equal to word, ASCII case ignored
  // (an "&"-escaped identifier equals no word).
  // (Asked several times for every token: kept inline and cheap.)
  bool TokenIs(std::string_view word) const {
    if (TokenType != ttIdentifier || TokenText.size() != word.size() || TokenEscaped) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      unsigned char a = static_cast<unsigned char>(TokenText[i]);
      unsigned char b = static_cast<unsigned char>(word[i]);
      if (a == b) continue;
      if (IsAsciiUpper(a)) a = static_cast<unsigned char>(a + 32);
      if (IsAsciiUpper(b)) b = static_cast<unsigned char>(b + 32);
      if (a != b) return false;
    }
    return true;
  }
  // Value of an attribute of the current XML tag: the text after
  // name="  up to the next double quote (case matters); empty when absent.
  std::string GetAttribute(std::string_view name) const;

  // --- The four operations, in this order.
  // Once per token (TokenText, TokenType, TokenPos, LineNo, AtLineStart set).
  // TokenText views the parsed text: it is valid during this call only.
  virtual void ProcessToken() = 0;
  // Once per comment line or text piece between tags (CommentLine: RTF-escaped, trimmed).
  virtual void ProcessCommentLine() = 0;
  // Once per documentation tag (TagName, TagAttributes); in the "@" tag mode
  // also for every text line (TagName empty on a continuation line).
  virtual void ProcessDocTag() = 0;
  // When a comment begins while DocTags is on, and after a parenthesised
  // PasDoc tag closes (unless it is "html" or "link").
  virtual void BeginDocComment() = 0;
  // When a parse ends (however it ends), while the parsed text is still
  // there: a view of it that is kept longer must be copied now.
  virtual void EndOfText() {}
  // After a one-line brace comment that is a compiler directive ("{$I
  // name}") was handed on, whatever the comment mode: its text from the "$"
  // to the closing brace.  An importer may read another text in its place
  // (ParseIncluded).
  virtual void Directive(std::string_view /*text*/) {}

  // TokenText views the text parsed in memory, which stays for the whole
  // parse (not a stream's buffer, nor text the tokenizer built).
  bool TokenInText() const {
    if (stream_ || !buffer_ || TokenText.empty()) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(TokenText.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer_);
    return at >= begin && at + TokenText.size() <= begin + static_cast<std::uintptr_t>(bufferEnd_);
  }

  // --- State the importers read.
  TTokenText TokenText;
  std::int8_t TokenType = 0;
  std::int32_t TokenPos = 0;
  // The identifier was written with Pascal's "&" escape: it is never a keyword.
  bool TokenEscaped = false;
  std::int32_t LineNo = 1;
  bool AtLineStart = true;
  std::string CommentLine;
  std::string TagName;
  std::string TagAttributes;
  bool DocComment = false;

  // --- Settings the importers write.
  // The words tokens are classified by (TokenText.Word()); none: unclassified.
  const TTokenWords* TokenWords = nullptr;
  bool StopParsing = false;
  bool CLanguage = false;
  bool DocTags = false;
  bool PasDocMode = false;
  bool XmlDocMode = false;
  // Plain and XML text pieces get "\line " appended.
  bool KeepLineBreaks = false;
  // Brace comments nest, as in Free Pascal's own modes: "{$mode fpc}" and
  // "{$mode objfpc}" (and "{$modeswitch nestedcomments}") turn it on, any
  // other mode (Delphi, TP, MacPas) off.  Off at the start of every text;
  // the tokenizer follows the directives itself (C/C++ text reads no brace
  // comments, so it never changes there).
  bool NestedBraceComments = false;
  // Characters of the text being parsed that became "?" (ConvertSourceText);
  // comment text carries them as RTF "\uN?".  Read by Parse(text) only.
  std::vector<TSourceLoss> SourceLosses;

  // --- Comment state.
  // Text held back from one comment line for the next line of the same comment.
  std::string PendingText;
  // Open parentheses of a PasDoc "@name(...)" tag.
  std::int32_t DocParenDepth = 0;

  // The comment-line step on its own (tests and the example reader): escapes
  // line for RTF, splits tags and hands the pieces on.
  void AddCommentLine(const std::string& line);
  // What a comment's end does with text still held back: delivers it as text
  // of that comment and clears PendingText, DocParenDepth and TagName.
  void EndCommentText();

 protected:
  // Tokenizes `text` where the tokenizer stands (inside Directive), with
  // its own line numbers and positions from 1 and 0, then goes on with the
  // text that holds it where it stopped.  text must outlive the parse of the
  // text that holds it (an importer may keep views of it until EndOfText).
  void ParseIncluded(std::string_view text);
  // Stream offset of the next byte Parse would read (for progress).
  std::int64_t StreamPosition() const { return streamPos_ - (bufferEnd_ - bufferPos_); }

 private:
  // The body of both Parse forms, once the first bytes are in the buffer.
  void ParseBuffered();
  // Makes `text` the whole buffer, read from its start.
  void UseText(std::string_view text);
  bool FillBuffer();
  bool GetChar(unsigned char& c);
  void PutBack();

  bool NextToken();
  // Skips blanks and comments; false at the end of input, else c is the
  // first character of the next token.
  bool SkipBlanks(unsigned char& c);
  void ReadString(unsigned char quote);
  // The identifier whose first byte GetChar has just returned.
  void ReadIdentifier();
  // The number whose first byte GetChar has just returned.
  void ReadNumber();
  void ReadOperator(unsigned char first);
  // The token's text: it starts with `first`, the byte just read; TokenByte
  // adds a byte just read, TokenEnd makes TokenText of the bytes up to the
  // read position.  Text in memory is viewed in place; a stream's token, or
  // one whose text is not its source (a doubled quote), is built in
  // tokenBytes_.
  void TokenBegin(unsigned char first) {
    tokenStart_ = bufferPos_ - 1;
    building_ = stream_ != nullptr;
    if (building_) tokenBytes_.assign(1, static_cast<char>(first));
  }
  void TokenByte(unsigned char c) {
    if (building_) tokenBytes_ += static_cast<char>(c);
  }
  void TokenEnd() {
    const std::string_view text =
        building_ ? std::string_view(tokenBytes_)
                  : std::string_view(reinterpret_cast<const char*>(buffer_) + tokenStart_,
                                     static_cast<std::size_t>(bufferPos_ - tokenStart_));
    std::uint16_t word = TTokenText::kUnclassified;
    if (TokenWords) word = TokenEscaped ? 0 : TokenWords->Find(text);
    TokenText = TTokenText(text, word);
  }

  void BeginComment();
  void ReadBraceComment();
  void ReadLineComment();
  // closer: ')' for "(*", '/' for "/*"; a comment ends only at its own closer.
  void ReadBlockComment(unsigned char closer);
  // Appends `first`, the byte just read, and the comment text that follows
  // in the buffer up to a line end or `stop` (neither taken).
  void TakeCommentRun(unsigned char first, unsigned char stop) {
    TakeCommentRun(first, stop, stop);
  }
  // The same, stopping at either of two bytes.
  void TakeCommentRun(unsigned char first, unsigned char stop, unsigned char stop2);
  // The comment text from `from` to the read position, into CommentLine.
  void AppendCommentText(int from);
  bool AnyCommentMode() const;
  // An LF inside a comment: counts the line and delivers or drops it.
  void CommentLineBreak(bool deliver);
  // Hands CommentLine on when `deliver`, else only when it is an import marker.
  void DeliverLine(bool deliver);
  void EndComment(bool deliverLast);
  // The comment-line step after escaping; joined: the line starts with text
  // held back from the previous line.
  void ProcessEscapedLine(std::string line, bool joined);
  void ProcessXmlDocLine(bool joined);
  void ProcessTagLine();
  // Hands a text piece to ProcessCommentLine.
  void HandOnText(std::string text);

  // The bytes being read: the stream's buffer (owned_) or the text itself.
  const unsigned char* buffer_ = nullptr;
  std::unique_ptr<unsigned char[]> owned_;
  int bufferPos_ = 0;
  int bufferEnd_ = 0;
  std::istream* stream_ = nullptr;  // none when parsing text in memory
  std::int64_t streamPos_ = 0;      // stream offset just past the last byte read
  // Name of the open parenthesised PasDoc tag (TagName is empty on its
  // continuation lines).
  std::string parenTagName_;
  // The first SourceLosses entry not yet passed by comment reading.
  std::size_t lossAt_ = 0;
  // The token being read: its first byte's buffer index, and whether its
  // text is built in tokenBytes_.
  int tokenStart_ = 0;
  bool building_ = false;
  std::string tokenBytes_;
};

// RTF escape of comment text: a backslash before every "\", "{" and "}";
// a character the comment reader marked as lacking in Windows-1252 becomes
// "\uN?".
std::string EscapeCommentText(std::string_view text);

}  // namespace qv
