#include "import/pasconditionals.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/collation.h"
#include "platform/textutil.h"

namespace qv {

namespace {

enum class Directive { kOther, kIf, kIfDef, kIfNDef, kElse, kEnd };

std::size_t WordEnd(std::string_view text, std::size_t i) {
  while (i < text.size() && (IsAsciiAlnum(text[i]) || text[i] == '_')) ++i;
  return i;
}

// The name of the directive that starts at text[i] (just after "{$" or
// "(*$"): its letters.
std::string_view DirectiveName(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && IsAsciiLetter(text[end])) ++end;
  return text.substr(i, end - i);
}

// The directive of that name.
Directive DirectiveOf(std::string_view name) {
  auto is = [&](std::string_view word) { return SameText(name, word); };
  if (is("ifdef")) return Directive::kIfDef;
  if (is("ifndef")) return Directive::kIfNDef;
  if (is("if") || is("ifopt")) return Directive::kIf;
  if (is("else") || is("elseif")) return Directive::kElse;
  if (is("endif") || is("ifend")) return Directive::kEnd;
  return Directive::kOther;
}

Directive DirectiveAt(std::string_view text, std::size_t i) {
  return DirectiveOf(DirectiveName(text, i));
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

// The symbol after a directive's name: "$ifdef NAME", "$define NAME:=..."
// (body: the text from "$").
std::string_view DirectiveSymbol(std::string_view body) {
  std::size_t i = 1 + DirectiveName(body, 1).size();
  while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
  return body.substr(i, WordEnd(body, i) - i);
}

}  // namespace

void TPasDefines::Note(std::string_view directive) {
  const std::string_view word = DirectiveName(directive, 1);
  const Directive kind = DirectiveOf(word);
  const Counts outer = Current();
  switch (kind) {
    case Directive::kIfDef:
    case Directive::kIfNDef: {
      int decided = State(DirectiveSymbol(directive));
      if (decided >= 0 && kind == Directive::kIfNDef) decided = 1 - decided;
      const Counts now = outer == Counts::No ? Counts::No
                         : decided == 0      ? Counts::No
                         : decided == 1      ? outer
                                             : Counts::Unsure;
      groups_.push_back({outer, now, decided});
      return;
    }
    case Directive::kIf:
      groups_.push_back({outer, outer == Counts::No ? Counts::No : Counts::Unsure, -1});
      return;
    case Directive::kElse:
      if (groups_.empty()) return;
      {
        Group& g = groups_.back();
        const bool elseIf = word.size() > 4;  // "$elseif"
        if (g.outer == Counts::No)
          g.now = Counts::No;
        else if (g.decided < 0 || elseIf)
          g.now = Counts::Unsure;
        else
          g.now = g.decided == 1 ? Counts::No : g.outer;
      }
      return;
    case Directive::kEnd:
      if (!groups_.empty()) groups_.pop_back();
      return;
    case Directive::kOther:
      break;
  }
  const bool define = SameText(word, "define");
  if (!define && !SameText(word, "undef")) return;
  const std::string_view name = DirectiveSymbol(directive);
  if (name.empty() || outer == Counts::No) return;
  for (auto it = known_.begin(); it != known_.end(); ++it)
    if (SameText(it->first, name)) {
      if (outer == Counts::Unsure)
        known_.erase(it);
      else
        it->second = define;
      return;
    }
  if (outer == Counts::Yes) known_.emplace_back(name, define);
}

int TPasDefines::State(std::string_view name) const {
  for (const auto& [known, defined] : known_)
    if (SameText(known, name)) return defined ? 1 : 0;
  return -1;
}

int BlankAlternativeBranches(std::string& text, const TPasDefines* defines) {
  const std::string_view t(text);
  if (!defines && !MayHoldAlternative(t)) return 0;
  TPasDefines said;  // what the unit has said, and what this text says as it goes
  if (defines) said = *defines;
  const std::size_t n = t.size();
  int blanked = 0;
  int depth = 0;              // open conditional groups
  int skipDepth = 0;          // the group whose alternative is being passed over; 0: none
  std::size_t from = 0;       // where that alternative's text starts
  int falseDepth = 0;         // the group whose false first branch is being passed over
  std::size_t falseFrom = 0;  // where that branch starts
  auto blank = [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k)
      if (text[k] != '\r' && text[k] != '\n') text[k] = ' ';
    ++blanked;
  };
  // The unit's symbols follow the text read, not a branch passed over.
  const auto noting = [&] { return defines != nullptr && skipDepth == 0 && falseDepth == 0; };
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
    const Directive kind = DirectiveAt(t, body + 1);
    const std::string_view directive = t.substr(body, close - body);
    switch (kind) {
      case Directive::kIfDef:
      case Directive::kIfNDef:
        ++depth;
        if (noting()) {
          const int state = said.State(DirectiveSymbol(directive));
          said.Note(directive);
          if (state >= 0 && (state == 1) != (kind == Directive::kIfDef)) {
            falseDepth = depth;
            falseFrom = i;
          }
        }
        break;
      case Directive::kIf:
        ++depth;
        if (noting()) said.Note(directive);
        break;
      case Directive::kElse:
        if (depth > 0 && depth == falseDepth) {
          // The first branch was false: this one is read.
          blank(falseFrom, start);
          falseDepth = 0;
          said.Note(directive);
        } else if (depth > 0 && skipDepth == 0 && falseDepth == 0) {
          skipDepth = depth;
          from = i;
        }
        break;
      case Directive::kEnd:
        if (depth == 0) break;
        if (depth == skipDepth) {
          blank(from, start);
          skipDepth = 0;
        }
        if (depth == falseDepth) {
          blank(falseFrom, start);
          falseDepth = 0;
        }
        if (noting()) said.Note(directive);
        --depth;
        break;
      case Directive::kOther:
        if (noting()) said.Note(directive);
        break;
    }
  }
  return blanked;
}

}  // namespace qv
