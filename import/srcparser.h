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

#include <cstdint>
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
  virtual void ProcessToken() = 0;
  // Once per comment line or text piece between tags (CommentLine: RTF-escaped, trimmed).
  virtual void ProcessCommentLine() = 0;
  // Once per documentation tag (TagName, TagAttributes); in the "@" tag mode
  // also for every text line (TagName empty on a continuation line).
  virtual void ProcessDocTag() = 0;
  // When a comment begins while DocTags is on, and after a parenthesised
  // PasDoc tag closes (unless it is "html" or "link").
  virtual void BeginDocComment() = 0;

  // --- State the importers read.
  std::string TokenText;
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
  bool StopParsing = false;
  bool CLanguage = false;
  bool DocTags = false;
  bool PasDocMode = false;
  bool XmlDocMode = false;
  // Plain and XML text pieces get "\line " appended.
  bool KeepLineBreaks = false;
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
  // Stream offset of the next byte Parse would read (for progress).
  std::int64_t StreamPosition() const { return streamPos_ - (bufferEnd_ - bufferPos_); }

 private:
  // The body of both Parse forms, once the first bytes are in the buffer.
  void ParseBuffered();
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
  void ReadNumber(unsigned char first);
  void ReadOperator(unsigned char first);

  void BeginComment();
  void ReadBraceComment();
  void ReadLineComment();
  // closer: ')' for "(*", '/' for "/*"; a comment ends only at its own closer.
  void ReadBlockComment(unsigned char closer);
  // Appends `first`, the byte just read, and the comment text that follows
  // in the buffer up to a line end or `stop` (neither taken).
  void TakeCommentRun(unsigned char first, unsigned char stop);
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
};

// RTF escape of comment text: a backslash before every "\", "{" and "}";
// a character the comment reader marked as lacking in Windows-1252 becomes
// "\uN?".
std::string EscapeCommentText(std::string_view text);

}  // namespace qv
