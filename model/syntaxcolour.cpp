/*
 * Turns program source into RTF with bold keywords and coloured preprocessor lines. Colorize
 * copies the source and walks it once, offering each position to the virtual Parse steps in a
 * fixed order; a step that takes text moves Pos and hands back escaped RTF, and what no step takes
 * goes out one character at a time. The Pascal, C++ and C# classes supply their own steps and
 * IsKeyword, which asks a built-in word table and then a list read from a .syn file. That list and
 * an instance count live in one store per language, filled under a mutex by the first constructor.
 */
#include "model/syntaxcolour.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>

#include "platform/collation.h"
#include "platform/files.h"
#include "platform/textutil.h"

namespace qv {
namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Words of the source: an ASCII letter or "_", then letters, digits and "_".
bool IsWordStart(char c) { return IsAsciiLetter(c) || c == '_'; }
bool IsWordChar(char c) { return IsAsciiAlnum(c) || c == '_'; }

// Backslashes and braces of the source are escaped wherever they are written.
void AppendEscaped(std::string& out, char c) {
  // The source's own marks must not act as RTF, where a bare brace would open or close a group:
  // "{a\b}" goes out as "\{a\\b\}".
  if (c == '\\' || c == '{' || c == '}') out += '\\';
  out += c;
}

// Built-in keyword tables, as the program has always had them (the Pascal one
// lists a few words twice).
constexpr const char* kPascalKeywords[] = {"and",
                                           "array",
                                           "as",
                                           "asm",
                                           "begin",
                                           "case",
                                           "class",
                                           "const",
                                           "constructor",
                                           "destructor",
                                           "dispinterface",
                                           "div",
                                           "do",
                                           "downto",
                                           "else",
                                           "end",
                                           "except",
                                           "exports",
                                           "file",
                                           "finalization",
                                           "finally",
                                           "for",
                                           "function",
                                           "goto",
                                           "if",
                                           "implementation",
                                           "in",
                                           "inherited",
                                           "initialization",
                                           "inline",
                                           "interface",
                                           "is",
                                           "label",
                                           "library",
                                           "mod",
                                           "nil",
                                           "not",
                                           "object",
                                           "of",
                                           "or",
                                           "out",
                                           "packed",
                                           "procedure",
                                           "program",
                                           "property",
                                           "raise",
                                           "record",
                                           "repeat",
                                           "resourcestring",
                                           "set",
                                           "shl",
                                           "shr",
                                           "string",
                                           "then",
                                           "threadvar",
                                           "to",
                                           "try",
                                           "type",
                                           "unit",
                                           "until",
                                           "uses",
                                           "var",
                                           "while",
                                           "with",
                                           "xor",
                                           "automated",
                                           "protected",
                                           "private",
                                           "public",
                                           "default",
                                           "at",
                                           "on",
                                           "absolute",
                                           "abstract",
                                           "assembler",
                                           "automated",
                                           "cdecl",
                                           "contains",
                                           "dispid",
                                           "dynamic",
                                           "export",
                                           "strict",
                                           "external",
                                           "far",
                                           "forward",
                                           "implements",
                                           "index",
                                           "message",
                                           "name",
                                           "near",
                                           "nodefault",
                                           "overload",
                                           "override",
                                           "package",
                                           "pascal",
                                           "private",
                                           "protected",
                                           "public",
                                           "published",
                                           "read",
                                           "readonly",
                                           "register",
                                           "reintroduce",
                                           "requires",
                                           "resident",
                                           "safecall",
                                           "stdcall",
                                           "stored",
                                           "virtual",
                                           "write",
                                           "writeonly"};
static_assert(std::size(kPascalKeywords) == 111);

constexpr const char* kCppKeywords[] = {
    "int",       "char",    "long",     "unsigned", "return",    "false",       "true",
    "bool",      "float",   "signed",   "wchar_t",  "class",     "struct",      "double",
    "union",     "enum",    "short",    "auto",     "register",  "__declspec",  "static",
    "extern",    "typedef", "public",   "private",  "protected", "__published", "__property",
    "mutable",   "break",   "if",       "else",     "while",     "for",         "sizeof",
    "case",      "switch",  "do",       "const",    "new",       "delete",      "dynamic_cast",
    "try",       "catch",   "__except", "void",     "default",   "nodefault",   "__fastcall",
    "__closure", "virtual", "throw"};
static_assert(std::size(kCppKeywords) == 52);

constexpr const char* kCsKeywords[] = {
    "int",    "uint",    "char",      "long",     "ulong",    "return", "false",
    "true",   "bool",    "float",     "class",    "struct",   "double", "enum",
    "short",  "ushort",  "object",    "delegate", "internal", "static", "extern",
    "public", "private", "protected", "event",    "abstract", "sealed", "break",
    "if",     "else",    "while",     "for",      "sizeof",   "case",   "switch",
    "do",     "const",   "new",       "try",      "catch",    "new",    "namespace",
    "void",   "decimal", "sbyte",     "byte",     "virtual",  "throw",  "override"};
static_assert(std::size(kCsKeywords) == 49);

// The words of one table by first byte, and which word lengths each first
// byte starts: most words of a source are no keyword and are ruled out by
// those two bytes; the rest are compared with the few words of their first
// byte, without hashing.
class KeywordTable {
 public:
  // Keeps views of the words, not copies, so the array must hold text that outlives the table, as
  // string literals do. No word may be empty, since its first byte is its index.
  template <std::size_t N>
  explicit KeywordTable(const char* const (&words)[N])
      : words_(std::begin(words), std::end(words)) {
    // string_view orders bytes as unsigned, the same order as the index b, so the ranges of the
    // first bytes follow one another.
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
    for (std::string_view w : words_) {
      const unsigned char b = static_cast<unsigned char>(w[0]);
      lengths_[b] |= LengthBit(w.size());
      ++ends_[b];
    }
    // Each count becomes the position past its byte's last word, which is also where the next
    // byte's words begin. In the Pascal table nine different words start with "a" and one with
    // "b", so ends_['a'] is 9, ends_['b'] is 10 and "begin" stands at words_[9].
    for (std::size_t b = 1; b < ends_.size(); ++b) ends_[b] += ends_[b - 1];
  }
  bool Holds(std::string_view word) const {
    if (word.empty()) return false;
    const unsigned char b = static_cast<unsigned char>(word[0]);
    // In the Pascal table "b" starts only "begin", so "bool" (length 4) is ruled out here, while
    // "build" (length 5) passes and is compared with that one word.
    if ((lengths_[b] & LengthBit(word.size())) == 0) return false;
    for (std::size_t i = b == 0 ? 0 : ends_[b - 1]; i < ends_[b]; ++i)
      if (words_[i] == word) return true;
    return false;
  }

 private:
  // Lengths from 31 on share the last bit.
  static std::uint32_t LengthBit(std::size_t n) { return 1u << (n < 31 ? n : 31); }

  std::vector<std::string_view> words_;  // sorted: the words of one first byte stand together
  std::array<std::uint32_t, 256> lengths_{};
  std::array<std::uint16_t, 256> ends_{};  // past the last word of each first byte
};

// Built on first use (thread-safe statics).
const KeywordTable& PascalTable() {
  static const KeywordTable table(kPascalKeywords);
  return table;
}
const KeywordTable& CppTable() {
  static const KeywordTable table(kCppKeywords);
  return table;
}
const KeywordTable& CsTable() {
  static const KeywordTable table(kCsKeywords);
  return table;
}

// The class-wide state of one language: its instance count and keyword list.
struct KeywordStore {
  const char* fileName;
  bool lowerWords;  // Pascal ignores letter case: its list is held in lower case
  // Guards loaded and list; count is atomic and changes without it.
  std::mutex mutex;
  bool loaded = false;
  std::shared_ptr<const SynTokenList> list;
  std::atomic<int> count{0};

  KeywordStore(const char* name, bool lower) : fileName(name), lowerWords(lower) {}

  // Called by every constructor: the first one loads the list.
  std::shared_ptr<const SynTokenList> Acquire() {
    ++count;
    std::lock_guard<std::mutex> lock(mutex);
    if (!loaded) {
      // Set before the file is tried, so a missing file is not looked for again by each new
      // instance; another attempt needs a Reload.
      loaded = true;
      if (auto words = LoadSynTokens(fileName)) {
        // PascalSyntaxColor::IsKeyword looks words up in lower case, so a "MyWord" from the file
        // would never match unless folded here.
        if (lowerWords) {
          for (auto& w : *words) w = LowerCase(w);
        }
        list = std::make_shared<const SynTokenList>(words->begin(), words->end());
      } else {
        list.reset();
      }
    }
    return list;
  }
  void Release() { --count; }
  // Reads nothing itself: the next Acquire loads the file again. A list handed out earlier is
  // neither changed nor freed while someone holds its pointer, so instances made before the reload
  // go on with the old words.
  void Reload() {
    std::lock_guard<std::mutex> lock(mutex);
    loaded = false;
    list.reset();
  }
};

KeywordStore& PascalStore() {
  static KeywordStore store("PasTokens", true);
  return store;
}
KeywordStore& CppStore() {
  static KeywordStore store("CppTokens", false);
  return store;
}
KeywordStore& CsStore() {
  static KeywordStore store("CsTokens", false);
  return store;
}

// A null list, from a missing file, holds nothing, which leaves the decision to the built-in
// table.
bool InList(const std::shared_ptr<const SynTokenList>& list, std::string_view word) {
  return list && list->count(word) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// SyntaxColor

std::string SyntaxColor::Colorize(std::string_view source, bool header) {
  // The source is copied and Text, Pos and AtLineStart are set anew, so an instance can be used
  // again after a call, but not by two threads at once.
  Text.assign(source);
  std::string out;
  out.reserve(Text.size() + Text.size() / 2 + kRtfHeader.size() + 16);
  if (header) out += kRtfHeader;
  Pos = 0;
  AtLineStart = true;
  std::string token;
  while (!AtEnd()) {
    token.clear();
    // The steps share token, so one that returns false must leave it empty, or its text would run
    // into the next step's; ParseKeyword, the last, is the exception. Comments and strings come
    // before keywords, so the words inside them are not made bold.
    if (ParseSpace(token) || ParseComment(token) || ParseString(token)) {
      out += token;
      continue;
    }
    if (ParsePreprocessor(token)) {
      AtLineStart = true;
      // Neither control word gets a delimiter. The text from ParseCPreprocessor starts with "#"
      // and stops before a CR or at the end, so "\line" or "\pard" follows "\cf0". A token
      // starting with a digit would be read as part of the colour number.
      out += "\\cf3";
      out += token;
      out += "\\cf0";
      continue;
    }
    if (ParseKeyword(token)) {
      // The blank after each control word is its delimiter and is not shown: "if(x)" becomes "\b
      // if\b0 (x)".
      out += "\\b ";
      out += token;
      out += "\\b0 ";
      continue;
    }
    // ParseKeyword has already moved past a word that is no keyword and left it in token, so it is
    // written here as plain text.
    if (!token.empty()) {
      out += token;
      continue;
    }
    // A character that reaches this point ends the line's start, so the "#" in "; #x" is not taken
    // for a directive. Consuming one character keeps the loop moving.
    AtLineStart = false;
    AppendEscaped(out, Text[Pos]);
    ++Pos;
  }
  out += "\\pard\\f0";
  if (header) out += '}';
  return out;
}

bool SyntaxColor::IsKeyword(std::string_view) const { return false; }

// Takes a whole run of blanks. A CR is replaced by "\line", and an LF right after it is copied and
// serves as the delimiter. Spaces leave AtLineStart as it is, so an indented "#" still begins a
// directive.
bool SyntaxColor::ParseSpace(std::string& out) {
  const size_t start = Pos;
  while (!AtEnd() && IsCBlank(Text[Pos])) {
    const char c = Text[Pos++];
    if (c == CR) {
      AtLineStart = true;
      out += "\\line";
      // A lone CR gets a delimiter so that a following letter, digit or blank
      // does not become part of the control word.
      if (Peek() != LF) out += ' ';
    } else {
      out += c;
    }
  }
  return Pos != start;
}

// The base steps take nothing, which leaves only escaping and line breaks. An override that
// returns true must have moved Pos, since Colorize would otherwise try the same place for ever.
bool SyntaxColor::ParseComment(std::string&) { return false; }
bool SyntaxColor::ParseString(std::string&) { return false; }
bool SyntaxColor::ParsePreprocessor(std::string&) { return false; }

// Returns false in two ways: out stays empty when no word begins here, but holds the word, with
// Pos past it, when the word is no keyword. The whole of out is looked up, so it must come in
// empty.
bool SyntaxColor::ParseKeyword(std::string& out) {
  if (AtEnd() || !IsWordStart(Text[Pos])) return false;
  const size_t start = Pos;
  while (!AtEnd() && IsWordChar(Text[Pos])) ++Pos;
  out.append(Text, start, Pos - start);
  return IsKeyword(out);
}

// Takes comments that touch each other in one call. Line breaks are turned into "\line" here,
// because ParseSpace does not see those inside a comment.
bool SyntaxColor::ParseCComment(std::string& out) {
  bool any = false;
  while (Peek() == '/' && (Peek(1) == '/' || Peek(1) == '*')) {
    any = true;
    const bool line = Peek(1) == '/';
    out += Text.substr(Pos, 2);
    Pos += 2;
    while (!AtEnd()) {
      const char c = Text[Pos++];
      if (line) {
        if (c == CR || c == LF) {
          out += c;
          // The blank ends the control word; without it a following "int" would give "\lineint".
          out += "\\line ";
          AtLineStart = true;
          break;
        }
        AppendEscaped(out, c);
      } else {
        if (c == '*' && Peek() == '/') {
          out += "*/";
          ++Pos;
          break;
        }
        AppendEscaped(out, c);
        if (c == CR) {
          out += "\\line ";
          AtLineStart = true;
        }
      }
    }
  }
  return any;
}

bool SyntaxColor::ParseCString(std::string& out) {
  if (Peek() != '"') return false;
  out += '"';
  ++Pos;
  while (!AtEnd()) {
    const char c = Text[Pos++];
    // A backslash and the character after it are taken together, so an escaped quote does not end
    // the string: the source "a\"b" stays one string and is written "a\\"b".
    if (c == '\\') {
      AppendEscaped(out, c);
      if (!AtEnd()) {
        const char escaped = Text[Pos++];
        if (escaped == CR) AtLineStart = true;
        AppendEscaped(out, escaped);
      }
      continue;
    }
    if (c == CR) AtLineStart = true;
    AppendEscaped(out, c);
    if (c == '"') break;
  }
  return true;
}

bool SyntaxColor::ParseCPreprocessor(std::string& out) {
  // The rest of the line belongs to the directive, a trailing comment included. The CR is left for
  // ParseSpace, which writes its "\line" after the colour has been switched back.
  if (!AtLineStart || Peek() != '#') return false;
  while (!AtEnd() && Text[Pos] != CR) AppendEscaped(out, Text[Pos++]);
  return true;
}

// ---------------------------------------------------------------------------
// Object Pascal

PascalSyntaxColor::PascalSyntaxColor() : Words(PascalStore().Acquire()) {}
PascalSyntaxColor::~PascalSyntaxColor() { PascalStore().Release(); }
void PascalSyntaxColor::ReloadKeywordList() { PascalStore().Reload(); }
int PascalSyntaxColor::InstanceCount() { return PascalStore().count; }

bool PascalSyntaxColor::IsKeyword(std::string_view word) const {
  // Folded in a buffer on the stack when the word fits (it nearly always does).
  char buffer[64];
  std::string heap;
  std::string_view lowered;
  // No terminator is stored, so a word of exactly 64 characters still fits.
  if (word.size() <= sizeof buffer) {
    for (size_t i = 0; i < word.size(); ++i) {
      const char c = word[i];
      buffer[i] = IsAsciiUpper(c) ? static_cast<char>(c + 32) : c;
    }
    lowered = std::string_view(buffer, word.size());
  } else {
    heap = LowerCase(word);
    lowered = heap;
  }
  // The file's list can add words but not take built-in ones away. Both hold lower case, hence the
  // folding.
  return PascalTable().Holds(lowered) || InList(Words, lowered);
}

bool PascalSyntaxColor::ParseComment(std::string& out) {
  bool any = false;
  for (;;) {
    const char c = Peek();
    if (c == '/' && Peek(1) == '/') {
      out += "//";
      Pos += 2;
      while (!AtEnd()) {
        const char ch = Text[Pos++];
        // The CR is replaced, not copied; an LF after it is left for the next round of Colorize.
        if (ch == CR) {
          out += "\\line ";
          AtLineStart = true;
          break;
        }
        if (ch == LF) {
          out += "\\line ";
          out += LF;
          AtLineStart = true;
          break;
        }
        AppendEscaped(out, ch);
      }
    } else if (c == '/' && Peek(1) == '*') {
      out += "/*";
      Pos += 2;
      while (!AtEnd()) {
        const char ch = Text[Pos++];
        if (ch == '*' && Peek() == '/') {
          out += "*/";
          ++Pos;
          break;
        }
        AppendEscaped(out, ch);
        if (ch == CR) {
          out += "\\line ";
          AtLineStart = true;
        }
      }
    } else if (c == '{') {
      out += "\\{";
      ++Pos;
      while (!AtEnd()) {
        const char ch = Text[Pos++];
        // The first "}" ends the comment, however many "{" came before it: "{a{b}" goes out as
        // "\{a\{b\}".
        if (ch == '}') {
          out += "\\}";
          break;
        }
        if (ch == CR) {
          out += "\\line\r ";
          AtLineStart = true;
        } else {
          AppendEscaped(out, ch);
        }
      }
    } else {
      break;
    }
    any = true;
  }
  return any;
}

// A doubled quote needs no case of its own: 'it''s' is read as the strings 'it' and 's' in turn,
// and the output is the same.
bool PascalSyntaxColor::ParseString(std::string& out) {
  if (Peek() != '\'') return false;
  out += '\'';
  ++Pos;
  while (!AtEnd()) {
    const char c = Text[Pos++];
    if (c == CR) AtLineStart = true;
    AppendEscaped(out, c);
    if (c == '\'') break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// C++

CppSyntaxColor::CppSyntaxColor() : Words(CppStore().Acquire()) {}
CppSyntaxColor::~CppSyntaxColor() { CppStore().Release(); }
void CppSyntaxColor::ReloadKeywordList() { CppStore().Reload(); }
int CppSyntaxColor::InstanceCount() { return CppStore().count; }

// Looked up as written, without folding: the built-in table holds "class" and does not match
// "Class".
bool CppSyntaxColor::IsKeyword(std::string_view word) const {
  return CppTable().Holds(word) || InList(Words, word);
}
bool CppSyntaxColor::ParseComment(std::string& out) { return ParseCComment(out); }
bool CppSyntaxColor::ParseString(std::string& out) { return ParseCString(out); }
bool CppSyntaxColor::ParsePreprocessor(std::string& out) { return ParseCPreprocessor(out); }

// ---------------------------------------------------------------------------
// C#

CsSyntaxColor::CsSyntaxColor() : Words(CsStore().Acquire()) {}
CsSyntaxColor::~CsSyntaxColor() { CsStore().Release(); }
void CsSyntaxColor::ReloadKeywordList() { CsStore().Reload(); }
int CsSyntaxColor::InstanceCount() { return CsStore().count; }

bool CsSyntaxColor::IsKeyword(std::string_view word) const {
  return CsTable().Holds(word) || InList(Words, word);
}
bool CsSyntaxColor::ParseComment(std::string& out) { return ParseCComment(out); }
bool CsSyntaxColor::ParseString(std::string& out) { return ParseCString(out); }
bool CsSyntaxColor::ParsePreprocessor(std::string& out) { return ParseCPreprocessor(out); }

// ---------------------------------------------------------------------------
// Keyword files

std::optional<std::vector<std::string>> LoadSynTokens(std::string_view name) {
  // Nothing is put between folder and name, so DataFolder() must bring its own separator at the
  // end.
  const std::string path = DataFolder() + std::string(name) + ".syn";
  std::string bytes;
  // No value means a missing or unreadable file; an empty file gives an empty vector instead.
  if (!FileExists(path) || !ReadFileBytes(path, bytes)) return std::nullopt;
  // Every run of characters above the blank is one word; line ends and tabs
  // separate like blanks.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && IsTrimmedByte(bytes[i])) ++i;
    const size_t start = i;
    while (i < bytes.size() && !IsTrimmedByte(bytes[i])) ++i;
    // Blanks at the end of the file leave i equal to start, so no empty word is stored.
    if (i > start) words.emplace_back(bytes, start, i - start);
  }
  return words;
}

}  // namespace qv
