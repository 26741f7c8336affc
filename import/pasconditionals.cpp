#include "import/pasconditionals.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/collation.h"
#include "platform/textutil.h"

namespace qv {

namespace {

enum class Directive { kOther, kIf, kElse, kEnd };

// The directive whose name starts at text[i] (just after "{$" or "(*$").
Directive DirectiveAt(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && IsAsciiLetter(text[end])) ++end;
  const std::string_view name = text.substr(i, end - i);
  auto is = [&](std::string_view word) { return SameText(name, word); };
  if (is("if") || is("ifdef") || is("ifndef") || is("ifopt")) return Directive::kIf;
  if (is("else") || is("elseif")) return Directive::kElse;
  if (is("endif") || is("ifend")) return Directive::kEnd;
  return Directive::kOther;
}

// Whether the text may hold an {$else} or {$elseif} at all: most files hold
// none, and a search for "$" finds that out at memory speed.
bool MayHoldAlternative(std::string_view t) {
  for (std::size_t p = t.find('$'); p != std::string_view::npos; p = t.find('$', p + 1))
    if (SameText(t.substr(p + 1, 4), "else")) return true;
  return false;
}

// The bytes that may start a string, a comment or a directive.
constexpr std::array<bool, 256> kOpeners = [] {
  std::array<bool, 256> opens{};
  for (unsigned char c : {'\'', '/', '{', '('}) opens[c] = true;
  return opens;
}();

}  // namespace

int BlankAlternativeBranches(std::string& text) {
  const std::string_view t(text);
  if (!MayHoldAlternative(t)) return 0;
  const std::size_t n = t.size();
  int blanked = 0;
  int depth = 0;         // open conditional groups
  int skipDepth = 0;     // the group whose alternative is being passed over; 0: none
  std::size_t from = 0;  // where that alternative's text starts
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !kOpeners[static_cast<unsigned char>(t[i])]) ++i;
    if (i == n) break;
    const char c = t[i];
    if (c == '\'') {
      // A string ends at its closing quote or at the end of the line.
      ++i;
      while (i < n && t[i] != '\'' && t[i] != '\r' && t[i] != '\n') ++i;
      if (i < n && t[i] == '\'') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && t[i + 1] == '/') {
      while (i < n && t[i] != '\r' && t[i] != '\n') ++i;
      continue;
    }
    std::size_t close;  // where the comment's closing text starts
    std::size_t closeLen;
    std::size_t body;
    if (c == '{') {
      body = i + 1;
      close = t.find('}', body);
      closeLen = 1;
    } else if (c == '(' && i + 1 < n && t[i + 1] == '*') {
      body = i + 2;
      close = t.find("*)", body);
      closeLen = 2;
    } else {
      ++i;
      continue;
    }
    if (close == std::string_view::npos) break;  // an open comment runs to the end
    const std::size_t start = i;
    i = close + closeLen;
    if (body >= close || t[body] != '$') continue;
    switch (DirectiveAt(t, body + 1)) {
      case Directive::kIf:
        ++depth;
        break;
      case Directive::kElse:
        if (depth > 0 && skipDepth == 0) {
          skipDepth = depth;
          from = i;
        }
        break;
      case Directive::kEnd:
        if (depth == 0) break;
        if (depth == skipDepth) {
          for (std::size_t k = from; k < start; ++k)
            if (text[k] != '\r' && text[k] != '\n') text[k] = ' ';
          skipDepth = 0;
          ++blanked;
        }
        --depth;
        break;
      case Directive::kOther:
        break;
    }
  }
  return blanked;
}

}  // namespace qv
