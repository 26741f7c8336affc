#include "model/tpcformat.h"

#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "model/rtfcontrols.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/textutil.h"

namespace qv {

namespace {

constexpr std::array<std::string_view, static_cast<size_t>(TTpcToken::Count_)> kTokenText = {
    "",
#define QV_TPC_TOKEN_TEXT(name, text) text,
    QV_TPC_TOKENS(QV_TPC_TOKEN_TEXT)
#undef QV_TPC_TOKEN_TEXT
};

// The tokens by the character after their "%", each bucket in comparison order.
struct TokenBuckets {
  std::array<std::vector<TTpcToken>, 256> byChar;
  TokenBuckets() {
    for (size_t i = 1; i < kTokenText.size(); ++i)
      byChar[static_cast<unsigned char>(kTokenText[i][1])].push_back(static_cast<TTpcToken>(i));
  }
};

const TokenBuckets& Buckets() {
  static const TokenBuckets buckets;
  return buckets;
}

// The first `what` in `s` at or after `from` (npos when none).  Section
// texts hold a backslash every few bytes, so a control word is looked for by
// the byte after its backslash, which comes far less often.
size_t FindText(std::string_view s, std::string_view what, size_t from = 0) {
  if (what.size() < 2 || from >= s.size()) return s.find(what, from);
  const char* data = s.data();
  const char* end = data + s.size();
  for (const char* p = data + from + 1;
       const void* hit = std::memchr(p, what[1], static_cast<size_t>(end - p));) {
    const char* at = static_cast<const char*>(hit) - 1;
    if (static_cast<size_t>(end - at) < what.size()) break;
    if (std::memcmp(at, what.data(), what.size()) == 0) return static_cast<size_t>(at - data);
    p = static_cast<const char*>(hit) + 1;
  }
  return std::string::npos;
}

// Removes every occurrence of `what`, left to right (text that two removals
// join is not searched again).
void RemoveAll(std::string& s, std::string_view what) {
  for (size_t p = FindText(s, what); p != std::string::npos; p = FindText(s, what, p))
    s.erase(p, what.size());
}

// "while it contains `pattern`, delete `count` characters at its first
// occurrence".
void DeleteWhileContains(std::string& s, std::string_view pattern, size_t count) {
  size_t p = FindText(s, pattern);
  while (p != std::string::npos) {
    s.erase(p, count);
    p = FindText(s, pattern, p >= pattern.size() ? p - pattern.size() : 0);
  }
}

void DeleteWhileBegins(std::string& s, std::string_view prefix) {
  size_t n = 0;
  while (std::string_view(s).substr(n, prefix.size()) == prefix) n += prefix.size();
  s.erase(0, n);
}

// Removes the control word `word` (with the blank that ends it) from the
// front of `s` as often as it leads; a longer word or a word with another
// number ("\pardeftab", "\sa800") is not that word and stays.  True when
// something went.
bool DeleteLeadingWord(std::string& s, std::string_view word) {
  size_t n = 0;
  for (;;) {
    std::string_view rest = std::string_view(s).substr(n);
    if (!rest.starts_with(word)) break;
    const size_t end = word.size();
    if (end < rest.size()) {
      const char c = rest[end];
      if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-') break;
      // A line end after the word is no text either (an RTF reader skips
      // it): left behind, it would be a leading empty line of the section.
      size_t after = end;
      if (c == ' ') {
        after = end + 1;
      } else if (c == '\r') {
        after = rest.substr(end + 1).starts_with('\n') ? end + 2 : end + 1;
      } else if (c == '\n') {
        after = end + 1;
      }
      n += after;
    } else {
      n += end;
    }
  }
  s.erase(0, n);
  return n > 0;
}

// True when the run of control words that starts at the backslash `p` and
// runs to the end of `s` holds text.  A word that stands for a character is
// text, however the section ends.
bool TextFollows(std::string_view s, size_t p) {
  size_t word = std::string_view::npos;  // the first letter of the word being read
  auto wordIsText = [&](size_t end) {
    size_t letters = word;
    while (letters < end && IsAsciiLetter(s[letters])) ++letters;
    return IsRtfCharacterWord(s.substr(word, letters - word));
  };
  for (size_t i = p; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      if (word != std::string_view::npos && wordIsText(i)) return true;
      word = i + 1;
      continue;
    }
    if (word != std::string_view::npos) {
      if (IsAsciiAlnum(c)) continue;
      if (i > word && wordIsText(i)) return true;
      word = std::string_view::npos;
      if (c == ' ' || c == '\r' || c == '\n') continue;
      return true;  // "{", "}" and any other character
    }
    return true;
  }
  return word != std::string_view::npos && wordIsText(s.size());
}

}  // namespace

std::string_view TpcTokenText(TTpcToken token) {
  size_t i = static_cast<size_t>(token);
  return i < kTokenText.size() ? kTokenText[i] : std::string_view();
}

TTpcToken MatchTpcToken(std::string_view line) {
  if (line.size() < 2 || line[0] != '%') return TTpcToken::None;
  for (TTpcToken t : Buckets().byChar[static_cast<unsigned char>(line[1])])
    if (line.substr(0, TpcTokenText(t).size()) == TpcTokenText(t)) return t;
  return TTpcToken::None;
}

bool IsTopicRecord(TTpcToken token) {
  switch (token) {
    case TTpcToken::Unit:
    case TTpcToken::Namespace:
    case TTpcToken::DerivedFrom:
    case TTpcToken::Glyph:
    case TTpcToken::Property:
    case TTpcToken::Method:
    case TTpcToken::Event:
    case TTpcToken::Overview:
    case TTpcToken::DelphiSyntax:
    case TTpcToken::BcbSyntax:
    case TTpcToken::CsSyntax:
    case TTpcToken::Description:
    case TTpcToken::SeeAlso:
    case TTpcToken::LinkTo:
    case TTpcToken::LinkExample:
    case TTpcToken::TopicGroups:
    case TTpcToken::Keywords:
    case TTpcToken::TopicId:
    case TTpcToken::BcbExample:
    case TTpcToken::CsExample:
    case TTpcToken::DelphiExample:
    case TTpcToken::Example:
    case TTpcToken::Table:
    case TTpcToken::JumpLinks:
    case TTpcToken::TodoText:
    case TTpcToken::TodoOwner:
    case TTpcToken::TodoClass:
      return true;
    default:
      return false;
  }
}

void AppendTpcValue(std::string& out, std::string_view value) {
  size_t start = 0;
  for (;;) {
    if (NeedsTpcEscape(value.substr(start))) out += "\\%";
    size_t lf = value.find('\n', start);
    if (lf == std::string_view::npos) {
      out.append(value.substr(start));
      return;
    }
    out.append(value.substr(start, lf + 1 - start));
    start = lf + 1;
  }
}

bool ParseTpcInt(std::string_view s, int& value) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t digits = i;
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (v <= INT_MAX) v = v * 10 + (s[i] - '0');
  if (i == digits || i != s.size()) return false;
  if (negative) v = -v;
  value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return true;
}

std::string NormaliseSectionRtf(std::string_view text) {
  std::string s(text);
  NormaliseSectionRtfInPlace(s);
  return s;
}

void NormaliseSectionRtfInPlace(std::string& s) {
  DeleteWhileContains(s, "\\f0 \\f0", 4);
  DeleteWhileContains(s, "\\f0\\f0", 3);
  // The paragraph words an editor puts in front go with the blank that ends
  // them (left behind, it would be a leading blank of the text, one more on
  // every save), and as often as they lead in any order, so that normalising
  // a normalised text changes nothing.
  DeleteWhileBegins(s, "\\f0 ");
  for (;;) {
    bool removed = DeleteLeadingWord(s, "\\pard");
    removed |= DeleteLeadingWord(s, "\\sa80");
    const size_t before = s.size();
    DeleteWhileBegins(s, "\\f0 ");
    removed |= s.size() != before;
    if (!removed) break;
  }

  for (;;) {
    size_t p = s.rfind('\\');
    if (p == std::string::npos) break;
    size_t run = 1;
    while (run <= p && s[p - run] == '\\') ++run;
    if (run % 2 == 0) break;  // the end of an escaped backslash
    if (p + 1 < s.size() && (s[p + 1] == '{' || s[p + 1] == '}')) break;  // an escaped brace
    if (TextFollows(s, p)) break;
    s.resize(p);
  }

  if (s.size() > 6 && !std::string_view(s).ends_with(kSectionEnd)) {
    if (s.size() + kSectionEnd.size() > s.capacity()) {
      // Exactly the room needed: growing in place would double the storage.
      std::string grown;
      grown.reserve(s.size() + kSectionEnd.size());
      grown.assign(s);
      s = std::move(grown);
    }
    s += kSectionEnd;
  }
}

std::string StripFirstPar(std::string_view text) {
  std::string s(text);
  size_t p = s.find("\\par");
  if (p != std::string::npos) s.erase(p, 4);
  return s;
}

void StripProtect(std::string& s) {
  if (FindText(s, "\\protect") == std::string::npos) return;
  RemoveAll(s, "\\protect0");
  RemoveAll(s, "\\protect");
}

// True when some rule of TightenSyntaxLine can apply: a blank, one of the
// characters the rules name, a blank (or "::" and a blank). Looked for by
// those characters (strcspn scans many bytes at a time), which a syntax line
// holds far fewer of than blanks.
static bool MayTighten(const std::string& s) {
  const char* text = s.c_str();
  const size_t n = s.size();
  for (size_t i = 1; i + 1 < n; ++i) {
    i += std::strcspn(text + i, "(){}=:,;*~");
    if (i + 1 >= n) break;
    if (text[i] == '\0' || text[i - 1] != ' ') continue;  // a NUL byte inside the line is text
    if (text[i + 1] == ' ') return true;
    if (text[i] == ':' && text[i + 1] == ':' && i + 2 < n && text[i + 2] == ' ') return true;
  }
  return false;
}

void TightenSyntaxLine(std::string& s) {
  s += ' ';
  // The lead starts with a backslash, so trimming the result only ever trims
  // its end.
  if (!MayTighten(s)) {
    s.insert(0, kSyntaxLineLead);
    s.resize(TrimRightView(s).size());
    return;
  }
  static constexpr std::string_view kBoth[] = {" ( ", " ) ", " { ", " } ", " = "};
  static constexpr std::string_view kBefore[] = {" : ", " , ", " ; "};
  static constexpr std::string_view kAfter[] = {" * ", " ~ "};
  for (;;) {
    bool done = false;
    for (std::string_view pat : kBoth) {
      size_t p = s.find(pat);
      if (p != std::string::npos) {
        s.erase(p + 2, 1);
        s.erase(p, 1);
        done = true;
        break;
      }
    }
    if (done) continue;
    if (size_t p = s.find(" :: "); p != std::string::npos) {
      s.erase(p + 3, 1);
      s.erase(p, 1);
      continue;
    }
    for (std::string_view pat : kBefore) {
      size_t p = s.find(pat);
      if (p != std::string::npos) {
        s.erase(p, 1);
        done = true;
        break;
      }
    }
    if (done) continue;
    for (std::string_view pat : kAfter) {
      size_t p = s.find(pat);
      if (p != std::string::npos) {
        s.erase(p + 2, 1);
        done = true;
        break;
      }
    }
    if (!done) break;
  }
  s.insert(0, kSyntaxLineLead);
  s.resize(TrimRightView(s).size());
}

std::string SplitLinkFields(std::string_view marked) {
  size_t comma = marked.find(',');
  if (comma == std::string_view::npos) return std::string(marked);
  std::string_view rest = marked.substr(comma + 1);
  comma = rest.find(',');
  if (comma != std::string_view::npos) rest = rest.substr(comma + 1);
  return std::string(rest);
}

std::string ConvertLegacyMarkers(std::string_view line) {
  std::string s(line);
  static constexpr std::string_view kMarkers[] = {"%EXT%", "%REF%", "%BMPL%", "%BMPC%", "%BMPR%"};
  static constexpr std::string_view kPictures[] = {"\\{bml ", "\\{bmc ", "\\{bmr "};
  for (size_t m = 0; m < std::size(kMarkers); ++m) {
    std::string_view marker = kMarkers[m];
    size_t from = 0;
    for (;;) {
      size_t open = s.find(marker, from);
      if (open == std::string::npos) break;
      s.erase(open, marker.size());
      size_t close = s.find(marker, open);
      if (close == std::string::npos) break;
      s.erase(close, marker.size());
      std::string marked(TrimView(std::string_view(s).substr(open, close - open)));
      std::string replacement;
      if (m < 2) {
        std::string visible =
            marked.find(',') != std::string::npos ? SplitLinkFields(marked) : marked;
        replacement = "\\cf11\\ul\\protect " + visible + "\\cf0\\ulnone\\protect0 ";
      } else {
        replacement = std::string(kPictures[m - 2]) + marked + "\\} ";
      }
      s.replace(open, close - open, replacement);
      from = open + replacement.size();
    }
  }
  return s;
}

std::string InsertLinkTargets(std::string_view section, std::string_view link,
                              std::string_view target) {
  std::string s(section);
  constexpr std::string_view kProtectWord = "\\protect\\";
  for (size_t p = s.find(kProtectWord); p != std::string::npos; p = s.find(kProtectWord, p)) {
    size_t from = p + 8;  // after "\protect"
    size_t to = s.find_first_of(" {", from);
    if (to == std::string::npos) to = s.size();
    s.erase(from, to - from);
  }
  if (link.empty()) return s;

  std::string_view visible = link.substr(0, link.size() - 1);  // without the final backslash
  constexpr std::string_view kProtectOff = "\\protect0";
  std::string out;
  out.reserve(s.size() + target.size());
  size_t pos = 0;
  for (size_t p = s.find(link, pos); p != std::string::npos; p = s.find(link, pos)) {
    size_t end = p + visible.size();
    out.append(s, pos, end - pos);
    pos = end;
    size_t off = s.find(kProtectOff, pos);
    if (off != std::string::npos) {
      size_t after = off + kProtectOff.size();
      out.append(s, pos, after - pos);
      out.append(target);
      pos = after;
    }
  }
  out.append(s, pos, std::string::npos);
  return out;
}

namespace {

bool IsAbsoluteStored(std::string_view p) {
  if (p.empty()) return false;
  if (p[0] == '/' || p[0] == '\\') return true;
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::vector<std::string_view> SplitComponents(std::string_view p) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/' || p[i] == '\\') {
      if (i > start) parts.push_back(p.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string AbsoluteProjectPath(std::string_view folder, std::string_view stored) {
  if (IsAbsoluteStored(stored) || folder.empty()) return std::string(stored);
  const bool rooted = folder[0] == '/';
  std::vector<std::string_view> parts = SplitComponents(folder);
  // A drive folder ("C:\Lib\") keeps its drive as the first part.
  const size_t floor =
      !rooted && !parts.empty() && parts[0].size() == 2 && parts[0][1] == ':' ? 1 : 0;
  for (std::string_view part : SplitComponents(stored)) {
    if (part == ".") continue;
    if (part == "..") {
      if (parts.size() > floor) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  const char sep = rooted ? '/' : '\\';
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out.append(parts[i]);
  }
  return out;
}

std::string RelativeProjectPath(std::string_view folder, std::string_view path) {
  auto backslashed = [](std::string_view p) {
    std::string s(p);
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  };
  if (!IsAbsoluteStored(path)) return backslashed(path);
  if (folder.empty() || !IsAbsoluteStored(folder)) return std::string(path);
  // Both must share their root: "/" with "/", a drive with the same drive.
  const bool pathRooted = path[0] == '/' || path[0] == '\\';
  const bool folderRooted = folder[0] == '/' || folder[0] == '\\';
  if (pathRooted != folderRooted) return std::string(path);
  std::vector<std::string_view> base = SplitComponents(folder);
  std::vector<std::string_view> target = SplitComponents(path);
  if (!pathRooted &&
      (base.empty() || target.empty() || (base[0][0] | 0x20) != (target[0][0] | 0x20)))
    return std::string(path);
  // Drive paths compare as Windows does, ignoring letter case.
  auto same = [pathRooted](std::string_view a, std::string_view b) {
    return pathRooted ? a == b : AnsiSameText(a, b);
  };
  size_t common = 0;
  while (common < base.size() && common < target.size() && same(base[common], target[common]))
    ++common;
  std::string out;
  for (size_t i = common; i < base.size(); ++i) out += "..\\";
  for (size_t i = common; i < target.size(); ++i) {
    if (i > common) out += '\\';
    out.append(target[i]);
  }
  return out;
}

std::string AbsoluteProjectFolder(std::string_view folder) {
  const std::string current = IncludeTrailingPathDelimiter(GetCurrentDir());
  if (folder.empty()) return current;
  return IncludeTrailingPathDelimiter(AbsoluteProjectPath(current, ToNativePath(folder)));
}

}  // namespace qv
