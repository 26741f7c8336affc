// Syntax colouring: turns a piece of Object Pascal, C++ or C# source text into
// RTF with the keywords in bold, preprocessor lines in green and the source
// lines separated by \line, set in Courier New.  The importers only use
// IsKeyword.
//
// Line ends: Colorize turns every CR into \line; LF is copied (RTF ignores it).
// Callers that hold LF-only or U+2029 line ends convert them to CR LF (or CR)
// before calling.  A CR that is not followed by LF is written as "\line " so
// that the next source character can never run into the control word.
//
// Keyword lists: each language's built-in table can be extended by a keyword
// file "PasTokens.syn", "CppTokens.syn" or "CsTokens.syn" in the program's data
// folder (every blank-separated word of every line is a keyword).  The first
// colourer of each language loads its file once for the whole run; loading is
// thread-safe, and every colourer keeps the list it saw when it was made.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qv {

class SyntaxColor {
 public:
  SyntaxColor() = default;
  virtual ~SyntaxColor() = default;
  SyntaxColor(const SyntaxColor&) = delete;
  SyntaxColor& operator=(const SyntaxColor&) = delete;

  // The RTF for `source`.  With `header` the result is a whole document: it
  // starts with its own colour and font tables and ends with the closing "}".
  std::string Colorize(std::string_view source, bool header);

  // True when `word` is a keyword of the colourer's language.
  virtual bool IsKeyword(std::string_view word) const;

  // The header that Colorize writes in front of a whole document.
  static constexpr std::string_view kRtfHeader =
      "{\\rtf{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red255\\green0\\blue0;"
      "\\red0\\green128\\blue0;}{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Arial;}"
      "{\\f2\\fswiss Arial;}{\\f3\\fmodern Courier New;}}\\pard\\sa80\\fs20\\f3 ";

 protected:
  // Each parser consumes characters from Pos on, appends its token to `out`
  // and returns whether it produced a token.
  virtual bool ParseSpace(std::string& out);
  virtual bool ParseComment(std::string& out);
  // Reads an identifier (possibly empty) into `out`; true when it is a keyword.
  virtual bool ParseKeyword(std::string& out);
  virtual bool ParseString(std::string& out);
  virtual bool ParsePreprocessor(std::string& out);

  // Shared by the C-like languages.
  bool ParseCComment(std::string& out);
  bool ParseCString(std::string& out);
  bool ParseCPreprocessor(std::string& out);

  bool AtEnd() const { return Pos >= Text.size(); }
  // The character at Pos + ahead, or 0 past the end.
  char Peek(size_t ahead = 0) const { return Pos + ahead < Text.size() ? Text[Pos + ahead] : '\0'; }

  size_t Pos = 0;           // current position in Text (0-based)
  std::string Text;         // the source text being coloured
  bool AtLineStart = true;  // only blanks, words and strings since the last line break
};

// A class-wide keyword list loaded from a keyword file; empty when the file
// does not exist.
// Looked up by string_view without building a string.
struct SynTokenHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using SynTokenList = std::unordered_set<std::string, SynTokenHash, std::equal_to<>>;

// The words of the data folder's file `name` + ".syn", or nothing when the file
// does not exist or cannot be read.  Every line is trimmed and split at blanks.
std::optional<std::vector<std::string>> LoadSynTokens(std::string_view name);

class PascalSyntaxColor : public SyntaxColor {
 public:
  PascalSyntaxColor();
  ~PascalSyntaxColor() override;
  // Letter case is ignored, in the built-in table and in the keyword file.
  bool IsKeyword(std::string_view word) const override;
  // Drops the loaded "PasTokens" list so that the next colourer made reads the
  // file again (after the data folder changed).  Colourers already made keep
  // their list.
  static void ReloadKeywordList();
  static int InstanceCount();

 protected:
  bool ParseComment(std::string& out) override;
  bool ParseString(std::string& out) override;

 private:
  std::shared_ptr<const SynTokenList> Words;
};

class CppSyntaxColor : public SyntaxColor {
 public:
  CppSyntaxColor();
  ~CppSyntaxColor() override;
  // Letter case is significant.
  bool IsKeyword(std::string_view word) const override;
  static void ReloadKeywordList();
  static int InstanceCount();

 protected:
  bool ParseComment(std::string& out) override;
  bool ParseString(std::string& out) override;
  bool ParsePreprocessor(std::string& out) override;

 private:
  std::shared_ptr<const SynTokenList> Words;
};

class CsSyntaxColor : public SyntaxColor {
 public:
  CsSyntaxColor();
  ~CsSyntaxColor() override;
  // Letter case is significant.
  bool IsKeyword(std::string_view word) const override;
  static void ReloadKeywordList();
  static int InstanceCount();

 protected:
  bool ParseComment(std::string& out) override;
  bool ParseString(std::string& out) override;
  bool ParsePreprocessor(std::string& out) override;

 private:
  std::shared_ptr<const SynTokenList> Words;
};

}  // namespace qv
