// Syntax sections to markup, with identifiers linked to their topics.
#include <vector>

#include "model/misc.h"
#include "model/topicsearch.h"
#include "platform/collation.h"
#include "platform/textutil.h"
#include "templates/helptemplate.h"
#include "templates/pagetext.h"

namespace qv {

namespace {

// Printable ASCII that is neither a letter, a digit nor a blank.
bool IsPunctuation(char c) { return c > ' ' && c < 127 && !IsAsciiAlnum(c); }

bool IsIdentChar(char c) { return IsAsciiAlnum(c) || c == '_'; }

bool IsRtfWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The font number of a font control word ("\\f4"); -1 for any other word.
int FontOfWord(std::string_view w) {
  if (w.size() < 3 || w.substr(0, 2) != "\\f") return -1;
  int font = 0;
  for (const char c : w.substr(2)) {
    if (!IsAsciiDigit(c) || font > 1000) return -1;
    font = font * 10 + (c - '0');
  }
  return font;
}

bool IsWhiteRun(const std::string& s) {
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

std::string THelpTemplate::SyntaxToHtml(const std::string& text, const sPageOptions& options) {
  const bool link = SameText(options.Link, "true");
  std::string out;
  out.reserve(text.size() * 2);
  std::string word;
  enum { kIdent, kBackslash, kControl, kBetween } state = kIdent;
  int font = 0;             // in the shared font table
  std::vector<int> groups;  // the font of each enclosing group

  const auto ownName = [&](const std::string& name) {
    if (CurrentTopic == nullptr) return false;
    switch (CurrentTopic->Kind) {
      case KindProperty:
      case KindMethod:
      case KindEvent:
        return CurrentMember != nullptr && CurrentMember->Text() == name;
      case KindClass:
        return name == CurrentClassName ||
               (CurrentClass != nullptr && CurrentClass->Text() == name);
      case KindUnit:
        return name == CurrentUnitName;
      default:
        return false;
    }
  };
  const auto writeIdentifier = [&] {
    if (word.empty()) return;
    TTreeNode* found = nullptr;
    if (link && !ownName(word) && TopicIndex != nullptr) found = TopicIndex->FindTopic(word);
    out += found != nullptr ? MakeTopicLink(found, word, word, options) : word;
  };
  // A run gathered between tokens: a single punctuation character or white
  // space as it stands, a control-table row as its markup, and any other run
  // (" = ", " (") as it stands too.  Braces never reach a run: the loop
  // takes them as groups.
  const auto writeRun = [&] {
    if (word.size() == 1 && IsPunctuation(word[0])) {
      out += HtmlEscape(word);
      return;
    }
    const std::string html = TranslateRtfControl(word);
    if (!html.empty() || IsWhiteRun(word))
      out += html;
    else if (word != "\r")
      out += HtmlEscape(word);
  };

  // Whether text follows `from` that reaches the page (anything but white
  // space, braces and control words) with no line end before it.
  const auto visibleAfter = [&](std::size_t from) {
    for (std::size_t k = from; k < text.size(); ++k) {
      const char c = text[k];
      if (c == '\r' || c == '\n') return false;
      if (IsRtfWhite(c) || c == '{' || c == '}') continue;
      if (c != '\\' || k + 1 >= text.size() || !IsAsciiLetter(text[k + 1])) return true;
      while (k + 1 < text.size() && (IsAsciiAlnum(text[k + 1]) || text[k + 1] == '-')) ++k;
    }
    return false;
  };
  // A control word ending at `end`.  A paragraph end between two
  // declarations on one stored line (the overloads of one name) starts a new
  // line; any other paragraph end gives nothing.
  // A font word sets the font of the text after it (until its group ends).
  const auto control = [&](const std::string& w, std::size_t end) {
    if (const int f = FontOfWord(w); f >= 0) font = f;
    if (w == "\\par" && visibleAfter(end)) return LineBreak();
    return TranslateRtfControl(w);
  };

  // Text bytes are characters of the font in effect: bytes from 0x80 on
  // (raw, or given as "\\'xx") reach the page through its code page.
  TPageCharacters chars;
  // The raw bytes from `i` on that are characters beyond ASCII, a
  // double-byte character's second byte included.
  const auto highRun = [&](std::size_t i) {
    const std::size_t end = HighRunEnd(text, i, TPageCharacters::CodePageOfFont(font));
    return std::string_view(text).substr(i, end - i);
  };
  // The "\\'xx" bytes from `i` (the quote of the first) on.
  const auto codedRun = [&](std::size_t i) {
    std::string bytes;
    while (i + 2 < text.size() && text[i] == '\'' && IsAsciiHexDigit(text[i + 1]) &&
           IsAsciiHexDigit(text[i + 2])) {
      bytes += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 3;
      if (i + 1 < text.size() && text[i] == '\\' && text[i + 1] == '\'') ++i;
    }
    return bytes;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (state != kBackslash && (IsHigh(c) || c == '{' || c == '}')) {
      // What is pending is written first.  A brace opens or closes a group
      // (the font in effect comes back at its end) and shows nothing;
      // characters beyond ASCII stand on their own.
      if (state == kIdent)
        writeIdentifier();
      else if (state == kControl)
        out += control(word, i);
      else
        writeRun();
      word.clear();
      state = kBetween;
      if (c == '{') {
        groups.push_back(font);
      } else if (c == '}') {
        if (!groups.empty()) {
          font = groups.back();
          groups.pop_back();
        }
      } else {
        const std::string_view run = highRun(i);
        chars.Write(out, run, font, false);
        i += run.size() - 1;
      }
      continue;
    }
    switch (state) {
      case kIdent:
        if (IsIdentChar(c)) {
          word += c;
        } else {
          writeIdentifier();
          word.assign(1, c);
          state = c == '\\' ? kBackslash : kBetween;
        }
        break;
      case kBackslash:
        // A letter starts a control word; any other character is a
        // one-character symbol, or with "'" a character by two hex digits.
        if (IsAsciiLetter(c)) {
          word += c;
          state = kControl;
          break;
        }
        if (const std::string bytes = c == '\'' ? codedRun(i) : std::string(); !bytes.empty()) {
          // Consecutive bytes together: a double-byte character takes two.
          chars.Write(out, bytes, font, true);
          i += bytes.size() * 4 - 2;
        } else {
          out += RtfControlSymbol(c);
        }
        word.clear();
        state = kBetween;
        break;
      case kControl:
        if (c == '\\') {
          out += control(word, i);
          word.assign(1, c);
          state = kBackslash;
        } else if (IsPunctuation(c)) {
          out += control(word, i);
          out += HtmlEscape(std::string(1, c));
          word.clear();
          state = kBetween;
        } else if (c == '\n' || c == '\r' || c == ' ') {
          out += word == " " ? word : control(word, i);
          word = c == ' ' ? std::string() : std::string(1, c);
          state = kBetween;
        } else {
          word += c;
        }
        break;
      case kBetween:
        if (IsIdentChar(c) || c == '\\') {
          writeRun();
          word.assign(1, c);
          state = c == '\\' ? kBackslash : kIdent;
        } else {
          if (word.size() == 1 && IsPunctuation(word[0])) {
            out += HtmlEscape(word);
            word.clear();
          }
          word += c;
        }
        break;
    }
  }
  return out;  // a word still pending at the end is dropped
}

}  // namespace qv
