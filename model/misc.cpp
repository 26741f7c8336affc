/*
 * Collects independent helpers: encoding names for help contexts and files, finding template sets,
 * walking folders, reading a debug value and turning text into HTML. The context encoding is the
 * one part with shared state: while a TDistinctContextCase object lives, EncodeContextString
 * passes its results through it, on that thread only. The folder walks split a mask into folder
 * and pattern and rebuild it for each subfolder they enter. The encoders build a new string in a
 * single pass over their input, so text they insert is not encoded a second time.
 */
#include "model/misc.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "platform/stringlist.h"
#include "platform/textutil.h"

namespace qv {
namespace {

// Needs at <= s.size(), since substr throws beyond that.
bool IsWindowSuffixAt(std::string_view s, size_t at) {
  const std::string_view rest = s.substr(at);
  return rest.starts_with(">pme") || rest.starts_with(">Example") || rest.starts_with(">Main");
}

bool EndsWithSeparator(std::string_view s) { return !s.empty() && IsPathDelimiterChar(s.back()); }

// An unset variable and an empty one look the same to the callers, which then go on to their next
// choice.
std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// "<base>/Quorvel/Templates" when that folder exists.
std::string XdgTemplates(std::string base) {
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.empty() || base.front() != '/') return {};  // relative entries are ignored
  std::string folder = base + "/Quorvel/Templates";
  return DirectoryExists(folder) ? folder : std::string();
}

std::string CommonTemplatesFolder() {
  std::string dirs = EnvValue("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
  size_t start = 0;
  // With "/a:/b" the entries start at 0 and 3, and start becomes 6, past the length 5, which ends
  // the loop. An empty entry, as after a trailing colon, is turned down by XdgTemplates.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string folder = XdgTemplates(dirs.substr(start, end - start));
    if (!folder.empty()) return folder;
    start = end + 1;
  }
  return {};
}

std::string UserTemplatesFolder() {
  const std::string folder = UserDataFolder() + "/Templates";
  return DirectoryExists(folder) ? folder : std::string();
}

// Leaving out "." and ".." keeps a recursive walk from entering its own folder again or climbing
// into the parent.
bool IsKeptFolder(std::string_view name) {
  return name == "." || name == ".." || AnsiSameText(name, "CVS") || AnsiSameText(name, "RCS");
}

// A symbolic link (to anything, or dangling), looked at without following it.
bool IsSymLink(const std::string& path) {
  // With the error code, a path whose status cannot be read raises no exception and counts as not
  // being a link.
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(ToNativePath(path), ec));
}

}  // namespace

// ---------------------------------------------------------------------------
// Name encodings

namespace {

// The characters a help compiler takes in a context string as they stand.
bool IsPlainContextChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

// The readable replacement of a character a context string cannot hold;
// null for one written as "_x" + two hex digits + "_".
const char* ContextCharName(unsigned char c) {
  // EncodeMacroTarget appends the result for its characters without a null check, so their entries
  // must stay in this table.
  switch (c) {
    case '!':
      return "_BANG_";
    case '#':
      return "_HASH_";
    case '%':
      return "_PCENT_";
    case '*':
      return "_STAR_";
    case '+':
      return "_PLUS_";
    case '<':
      return "_LT_";
    case '=':
      return "_EQ_";
    case '>':
      return "_GT_";
    case '@':
      return "_AT_";
    case ' ':
      return "_SP_";
    case '~':
      return "_TILDE_";
    case '[':
      return "_LB_";
    case ']':
      return "_RB_";
    case '(':
      return "_LP_";
    case ')':
      return "_RP_";
    case '{':
      return "_LBR_";
    case '}':
      return "_RBR_";
    case ',':
      return "_COMMA_";
    case ':':
      return "_COL_";
    case ';':
      return "_SEMI_";
    case '&':
      return "_AMP_";
    case '-':
      return "_MINUS_";
    case '/':
      return "_SL_";
    case '\\':
      return "_BSL_";
    case '^':
      return "_CARET_";
    case '|':
      return "_BAR_";
    case '?':
      return "_Q_";
    case '$':
      return "_DOLLAR_";
    case '"':
      return "_DQ_";
    case '\'':
      return "_SQ_";
    default:
      return nullptr;
  }
}

// A help macro ("!Alink(...)") keeps its punctuation: only the characters
// that end or split a context in the topic file are replaced.
std::string EncodeMacroTarget(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    switch (c) {
      case '!':
        out += '!';
        break;
      case '>':
        // A ">" that introduces one of the known window names separates the context from the
        // window and has to survive.
        out += IsWindowSuffixAt(name, i) ? ">" : "_GT_";
        break;
      case '#':
      case '%':
      case '*':
      case '+':
      case '<':
      case '=':
      case '@':
        out += ContextCharName(static_cast<unsigned char>(c));
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace

namespace {
// The innermost living object of this thread, or null; each object remembers the one it replaced.
thread_local const TDistinctContextCase* tContextCase = nullptr;
}  // namespace

// The contexts must be given in encoded form, because Apply searches text that has already been
// encoded. The first spelling of a name stays as it is and later spellings get a suffix: of "Foo",
// "FOO" and "foo", the second gets "_2" and the third "_3".
TDistinctContextCase::TDistinctContextCase(const std::vector<std::string>& contexts) {
  std::unordered_map<std::string, std::string> first;  // folded -> the first exact form
  std::unordered_map<std::string, int> taken;          // folded -> forms so far
  for (const std::string& c : contexts) {
    const std::string folded = LowerCase(c);
    const auto [at, added] = first.try_emplace(folded, c);
    // A new name, or an exact repeat of its first spelling, needs no rename.
    if (added || at->second == c) continue;
    bool known = false;
    for (const TRename& r : renames_) known = known || r.From == c;
    if (known) continue;
    // A suffix no other topic's context string takes.
    int n = ++taken[folded] + 1;
    while (first.contains(folded + "_" + std::to_string(n))) ++n;
    renames_.push_back({c, "_" + std::to_string(n)});
  }
  // Only the latest object is applied, not the outer ones. The destructor puts the outer one back,
  // so objects must end in reverse order of creation, on the thread that made them.
  outer_ = tContextCase;
  tContextCase = this;
}

TDistinctContextCase::~TDistinctContextCase() { tContextCase = outer_; }

std::string TDistinctContextCase::Apply(std::string s) const {
  for (const TRename& r : renames_) {
    for (std::size_t at = s.find(r.From); at != std::string::npos;
         at = s.find(r.From, at + r.From.size())) {
      const std::size_t end = at + r.From.size();
      // A match counts only as a whole part between underscores, the ends of the string or a
      // window suffix. With "_2" for "FOO", "FOO>Main" becomes "FOO_2>Main" while "FOOBAR" stays
      // unchanged.
      const bool before = at == 0 || s[at - 1] == '_';
      const bool after = end == s.size() || s[end] == '_' || s[end] == '>';
      if (!before || !after) continue;
      s.insert(end, r.Suffix);
      // Together with the loop's own step this moves past both the name and the new suffix, so the
      // same spot is not matched again.
      at += r.Suffix.size();
    }
  }
  return s;
}

std::string EncodeContextString(std::string_view name) {
  // Macros leave here and so never get a suffix from the current TDistinctContextCase.
  if (name.starts_with("!Alink(")) return EncodeMacroTarget(name);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size(); ++i) {
    // Unsigned, so that bytes above 127 give a valid index into kHex: byte 0xE4 becomes "_xE4_".
    // "A B>Main" becomes "A_SP_B>Main", because the window suffix is tested before the replacement
    // table.
    const auto c = static_cast<unsigned char>(name[i]);
    if (IsPlainContextChar(c)) {
      out += static_cast<char>(c);
    } else if (c == '>' && IsWindowSuffixAt(name, i)) {
      out += '>';
    } else if (const char* named = ContextCharName(c)) {
      out += named;
    } else {
      out += "_x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      out += '_';
    }
  }
  if (tContextCase != nullptr) return tContextCase->Apply(std::move(out));
  return out;
}

std::string EncodeFileName(std::string_view name) {
  // The replacements hold only letters and "_", so one pass over the name
  // gives what the nine replace-all passes in table order give.
  std::string out;
  out.reserve(name.size() + 8);
  for (const char c : name) {
    switch (c) {
      case '<':
        out += "_LT_";
        break;
      case '>':
        out += "_GT_";
        break;
      case '\\':
        out += "_BSL_";
        break;
      case '/':
        out += "_SL_";
        break;
      case '?':
        out += "_Q_";
        break;
      // This and "#" are written differently from ContextCharName ("_STAR_" and "_HASH_"), so the
      // two tables cannot be merged without changing file names.
      case '*':
        out += "_ST_";
        break;
      case '#':
        out += "_";
        break;
      case '&':
        out += "_AMP_";
        break;
      case ':':
        out += "_COL_";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Template root

std::string GetTemplatesFolder() {
  // The first non-empty answer wins. The environment variable is taken without checking that the
  // folder exists, as is the final fallback; the two searches between them return existing folders
  // only.
  std::string folder = EnvValue("QUORVELTEMPLATES");
  if (folder.empty()) folder = CommonTemplatesFolder();
  if (folder.empty()) folder = UserTemplatesFolder();
  if (folder.empty()) folder = DataFolder() + "Templates";
  // FillTemplateCombos appends set names directly to the result, so it must end with a separator.
  if (!EndsWithSeparator(folder)) folder += '/';
  return folder;
}

TemplateSelection FillTemplateCombos(TStringList* rtfSets, TStringList* htmlSets,
                                     std::string_view rtfName, std::string_view htmlName) {
  if (rtfSets) rtfSets->Clear();
  if (htmlSets) htmlSets->Clear();
  const std::string root = GetTemplatesFolder();
  for (const FoundFile& entry : FindFiles(root, "*")) {
    // Names beginning with a dot are skipped, which covers "." and ".." as well as hidden folders.
    if (!entry.IsFolder || entry.Name.empty() || entry.Name.front() == '.') continue;
    const std::string set = root + entry.Name + "/";
    if (rtfSets && FileExists(set + "main.rtf")) rtfSets->Add(entry.Name);
    if (htmlSets && FileExists(set + "main.htm")) htmlSets->Add(entry.Name);
  }
  // Runs after both lists are full, since a later addition could shift an index. A missing or
  // empty list gives -1, and an unknown name falls back to the first set.
  auto select = [](const TStringList* list, std::string_view name) {
    if (!list || list->Empty()) return -1;
    const int index = list->IndexOf(name);
    return index >= 0 ? index : 0;
  };
  return {select(rtfSets, rtfName), select(htmlSets, htmlName)};
}

// ---------------------------------------------------------------------------
// Folder walks

int ScanFolderTree(const std::string& mask, TStringList& list, bool subFolders) {
  const std::string folder = ExtractFilePath(mask);
  const std::string pattern = ExtractFileName(mask);
  int found = 0;
  for (const FoundFile& entry : FindFiles(folder, pattern)) {
    const std::string path = folder + entry.Name;
    if (!entry.IsFolder) {
      list.Add(path);
      ++found;
    } else if (subFolders && !IsKeptFolder(entry.Name) && !IsSymLink(path)) {
      // Passing false limits the walk to one level of subfolders. Their files go into the list
      // too, while the return value counts those found directly in the mask's folder.
      ScanFolderTree(IncludeTrailingPathDelimiter(path) + pattern, list, false);
    }
  }
  return found;
}

int DeleteFolderTree(const std::string& mask,
                     const std::function<bool(const std::string& path)>& keep) {
  const std::string folder = ExtractFilePath(mask);
  const std::string pattern = ExtractFileName(mask);
  int deleted = 0;
  for (const FoundFile& entry : FindFiles(folder, pattern)) {
    const std::string path = folder + entry.Name;
    // Asked before anything else, so keeping a folder also keeps everything below it.
    if (keep && keep(path)) continue;
    // Tested before IsFolder so that a link to a folder is removed as a link and the walk never
    // enters the folder it points to.
    if (IsSymLink(path)) {
      if (DeleteFile(path)) ++deleted;
    } else if (entry.IsFolder) {
      if (!IsKeptFolder(entry.Name))
        DeleteFolderTree(IncludeTrailingPathDelimiter(path) + pattern, keep);
    } else if (DeleteFile(path)) {
      ++deleted;
    }
  }
  const std::string self = ExcludeTrailingPathDelimiter(folder);
  // A mask without a path has an empty folder part, and then no folder is removed. Otherwise keep
  // is asked about the folder itself, without its trailing separator.
  if (!folder.empty() && !(keep && keep(self))) RemoveDir(self);
  return deleted;
}

int CopyFolderFiles(const std::string& sourceMask, const std::string& destFolder,
                    const FolderLog& log) {
  const std::string folder = ExtractFilePath(sourceMask);
  const std::string target = IncludeTrailingPathDelimiter(destFolder);
  int tried = 0;
  for (const FoundFile& entry : FindFiles(folder, ExtractFileName(sourceMask))) {
    if (entry.IsFolder) continue;
    // Counts attempts, so failed copies are included; a failure is reported only through log, when
    // one is given.
    ++tried;
    const std::string source = folder + entry.Name;
    if (!CopyFile(source, target + entry.Name) && log) {
      log(_("Couldn't copy file: "),
          source + " -> " + target + entry.Name + " (" + LastFileError() + ")");
    }
  }
  return tried;
}

// ---------------------------------------------------------------------------
// Per-user debug values

int ReadDebugSetting(std::string_view name) {
  // A missing key, a missing value and a registry error all give 0, the same as a stored 0.
  try {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly("\\Software\\Kestrane\\QuorvelPro\\Debug")) return 0;
    return reg.TryReadInteger(name).value_or(0);
  } catch (const ERegistryException&) {
    return 0;
  }
}

// ---------------------------------------------------------------------------
// HTML

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

// Returns 63 for a character that is no hex digit; since real digits end at 15, callers test for <
// 16.
int HexDigitValue(char c) {
  const int v = AsciiHexValue(c);
  return v < 0 ? 63 : v;
}

std::string HtmlEncodeRtfText(std::string_view text) {
  // 1. Resolve the byte escapes.  A control word stands directly in front of
  // an escape when, looking back, a backslash comes before any blank; a blank
  // then goes in first so that the word stays delimited.
  std::string decoded;
  decoded.reserve(text.size());
  bool inControlWord = false;  // a backslash seen since the last blank
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape takes four characters, a backslash, a quote and two hex digits; an incomplete one
    // is copied as ordinary text.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == '\'' &&
        HexDigitValue(text[i + 2]) < 16 && HexDigitValue(text[i + 3]) < 16) {
      // In "\b\'41" the byte is 4 * 16 + 1 = 65, "A". Without the blank the result would be the
      // different control word "\bA" instead of "\b A".
      if (inControlWord) {
        decoded += ' ';
        inControlWord = false;
      }
      const char byte =
          static_cast<char>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3]));
      decoded += byte;
      // A decoded blank or backslash affects the state just as one written directly does.
      if (byte == ' ') inControlWord = false;
      if (byte == '\\') inControlWord = true;
      // The loop's own ++i passes the fourth character.
      i += 3;
      continue;
    }
    if (text[i] == ' ') inControlWord = false;
    if (text[i] == '\\') inControlWord = true;
    decoded += text[i];
  }
  // 2. The entities.
  std::string out;
  out.reserve(decoded.size() + 16);
  // Runs on the decoded text, so characters that were written as escapes become entities too:
  // "\'26" ends up as "&amp;".
  for (const char c : decoded) {
    // Where plain char is signed, bytes above 127 are negative and would miss the cases 169 and
    // 174 without the cast.
    switch (static_cast<unsigned char>(c)) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case 169:
        out += "&#169;";
        break;
      case 174:
        out += "&reg;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace qv
