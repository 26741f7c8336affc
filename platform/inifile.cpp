/*
 * Keeps an INI file as a plain list of lines and parses a line each time it is looked at, so an
 * edit touches just the lines concerned. Reads call Sync, which runs Load when the file may have
 * changed, and then search lines_. Changes pass through Commit, which holds one process-wide lock
 * while it syncs, edits lines_ with an Apply function, queues the change in pending_ and lets
 * WritePending store the whole text. After a failed write the queue remains, and Sync replays it
 * whenever it has loaded the file again.
 */
#include "platform/inifile.h"

#include <cstdint>
#include <mutex>

#include "platform/collation.h"
#include "platform/files.h"
#include "platform/textutil.h"

namespace qv {

namespace {

constexpr size_t npos = std::string::npos;

enum class LineKind { Ignored, Section, Key };

// Both views point into the line given to Parse, so copy them before that string is changed or
// freed.
struct ParsedLine {
  LineKind kind = LineKind::Ignored;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // raw value, trimmed (keys only)
};

// A ";" starts a comment only at the front of a line: "a=1 ; x" has the value "1 ; x". A header
// ends at its first "]", and "[abc" without one still opens section abc. The first "=" splits a
// key, so "a=b=c" gives a and "b=c".
ParsedLine Parse(std::string_view line) {
  ParsedLine p;
  std::string_view t = TrimView(line);
  if (t.empty() || t.front() == ';') return p;
  if (t.front() == '[') {
    t.remove_prefix(1);
    auto close = t.find(']');
    p.kind = LineKind::Section;
    p.name = TrimView(close == npos ? t : t.substr(0, close));
    return p;
  }
  p.kind = LineKind::Key;
  auto eq = t.find('=');
  if (eq == npos) {
    p.name = t;
  } else {
    p.name = TrimView(t.substr(0, eq));
    p.value = TrimView(t.substr(eq + 1));
  }
  return p;
}

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// The stored form of a value: quoted when reading would otherwise change it.
std::string Encode(std::string_view value) {
  // Parse trims blanks and Unquote strips one pair of quotes, so text with either needs an outer
  // pair: "a" including its quotes is stored as ""a"" and reads back whole. A quote at one end
  // only survives reading and is stored bare.
  bool quote = (!value.empty() && (IsTrimmedByte(value.front()) || IsTrimmedByte(value.back()))) ||
               (value.size() >= 2 && value.front() == '"' && value.back() == '"');
  if (!quote) return std::string(value);
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '"';
  quoted += value;
  quoted += '"';
  return quoted;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != npos; }

std::string CheckedSection(std::string_view section) {
  std::string_view s = TrimView(section);
  // Parse ends a header at its first "]", so a name holding one could not be found again. An empty
  // name passes and gives "[]".
  if (HasLineBreak(s) || s.find(']') != npos)
    throw EIniFileException("Invalid INI section name: " + std::string(section));
  return std::string(s);
}

std::string CheckedKey(std::string_view ident) {
  std::string_view k = TrimView(ident);
  // Such names would read back as something else: key "a=b" with value 1 would come back as key a
  // with value "b=1".
  if (k.empty() || HasLineBreak(k) || k.find('=') != npos || k.front() == '[' || k.front() == ';')
    throw EIniFileException("Invalid INI key name: " + std::string(ident));
  return std::string(k);
}

using Lines = std::vector<std::string>;

struct Range {
  size_t header = 0;  // index of the section line
  size_t end = 0;     // one past its last line
};

// Sets range only when it returns true. For the lines [A], x=1, [B], section A gives header 0 and
// end 2. Keys above the first header belong to no section and are not found.
bool FindSection(const Lines& lines, std::string_view section, Range& range) {
  std::string_view want = TrimView(section);
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = Parse(lines[i]);
    if (p.kind != LineKind::Section || !AnsiSameText(p.name, want)) continue;
    range.header = i;
    range.end = i + 1;
    while (range.end < lines.size() && Parse(lines[range.end]).kind != LineKind::Section)
      ++range.end;
    return true;
  }
  return false;
}

// Index of the key line in `range`, or npos.
size_t FindKey(const Lines& lines, const Range& range, std::string_view ident) {
  std::string_view want = TrimView(ident);
  for (size_t i = range.header + 1; i < range.end; ++i) {
    ParsedLine p = Parse(lines[i]);
    if (p.kind == LineKind::Key && AnsiSameText(p.name, want)) return i;
  }
  return npos;
}

// The raw value of a key, or nullptr when it is missing.
const std::string* FindValueLine(const Lines& lines, std::string_view section,
                                 std::string_view ident) {
  // The result points at the whole line, name included, so callers pass it through Parse. It is
  // valid until the list next changes.
  Range r;
  if (!FindSection(lines, section, r)) return nullptr;
  size_t k = FindKey(lines, r, ident);
  return k == npos ? nullptr : &lines[k];
}

std::vector<std::string> SectionKeys(const Lines& lines, std::string_view section) {
  std::vector<std::string> keys;
  Range r;
  if (!FindSection(lines, section, r)) return keys;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    ParsedLine p = Parse(lines[i]);
    if (p.kind != LineKind::Key) continue;
    bool seen = false;
    for (const auto& k : keys) seen = seen || AnsiSameText(k, p.name);
    if (!seen) keys.emplace_back(p.name);
  }
  return keys;
}

void AppendSection(Lines& lines, const std::string& section) {
  if (!lines.empty() && !TrimView(lines.back()).empty()) lines.emplace_back();
  lines.push_back("[" + section + "]");
}

// Each returns true when it changed `lines`.
bool ApplyWrite(Lines& lines, const std::string& section, const std::string& key,
                const std::string& stored) {
  Range r;
  if (!FindSection(lines, section, r)) {
    AppendSection(lines, section);
    lines.push_back(key + "=" + stored);
    return true;
  }
  size_t k = FindKey(lines, r, key);
  if (k != npos) {
    // Keeps the file's spelling of the name but not the blanks around "=": "Size = 5" becomes
    // "Size=5", which counts as a change even when the value is the same.
    std::string line = std::string(Parse(lines[k]).name) + "=" + stored;
    if (line == lines[k]) return false;
    lines[k] = std::move(line);
    return true;
  }
  // Steps back over the blank lines that close the section, so the new key joins the others. With
  // [A], x=1, a blank line and [B], end is 3 and the key goes in at 2.
  size_t at = r.end;
  while (at > r.header + 1 && TrimView(lines[at - 1]).empty()) --at;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + stored);
  return true;
}

bool ApplyEraseSection(Lines& lines, const std::string& section) {
  Range r;
  if (!FindSection(lines, section, r)) return false;
  // Must be worked out before the erase, which shrinks the list and makes r.end stale.
  bool atEnd = r.end == lines.size();
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.header),
              lines.begin() + static_cast<std::ptrdiff_t>(r.end));
  // The blank line that separated a last section goes with it.
  while (atEnd && !lines.empty() && TrimView(lines.back()).empty()) lines.pop_back();
  return true;
}

bool ApplyDeleteKey(Lines& lines, const std::string& section, const std::string& ident) {
  Range r;
  if (!FindSection(lines, section, r)) return false;
  size_t k = FindKey(lines, r, ident);
  if (k == npos) return false;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

bool ApplyEnsureSection(Lines& lines, const std::string& section) {
  Range r;
  if (FindSection(lines, section, r)) return false;
  AppendSection(lines, section);
  return true;
}

// A final line break yields no extra empty line, so splitting and joining again does not make the
// file grow. A last line without a break gains one from JoinLines.
void SplitLines(const std::string& data, Lines& lines) {
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == npos ? data.size() : nl;
    std::string_view line(data.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    pos = nl == npos ? data.size() : nl + 1;
  }
}

std::string JoinLines(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Serialises the read-change-write cycles of all objects in the process.
std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Reload(); }

TIniFile::~TIniFile() {
  try {
    if (!pending_.empty()) UpdateFile();
  } catch (...) {
    // Nothing to report to from here: UpdateFile is the checked path.
  }
}

void TIniFile::Reload() {
  pending_.clear();
  Load();
}

void TIniFile::Load() const {
  native_ = ToNativePath(fileName_);
  lines_.clear();
  readError_.clear();
  // The order matters: clock, stamp, read, stamp again. When the two stamps differ, the file
  // changed around the read, so firm_ becomes false and the next Sync loads again.
  const FileTime before = FileClockNow();
  const TFileStamp first = FileStampOf(native_);
  if (first.Exists()) {
    std::string data;
    if (ReadFileBytes(native_, data))
      SplitLines(data, lines_);
    else
      readError_ = LastFileError();
  }
  stamp_ = FileStampOf(native_);
  if (!stamp_.Exists()) readError_.clear();  // removed meanwhile: it reads as missing
  // A change within the clock tick of the stamp could keep identity, size and
  // time; only a stamp older than the read proves that the next change shows.
  const bool ticking = stamp_.Exists() && StillTicking(stamp_.Modified, before);
  firm_ = readError_.empty() && stamp_ == first && !ticking;
}

void TIniFile::Sync() const {
  // On this early return lines_ already includes the pending changes; they need applying again
  // only after Load has discarded lines_.
  if (firm_ && ToNativePath(fileName_) == native_ && FileStampOf(native_) == stamp_) return;
  Load();
  // Replayed in the order they were made, since a later change may build on an earlier one, such
  // as erasing a section and then writing into it. Results are ignored because a change the file
  // already reflects does nothing.
  for (const auto& c : pending_) {
    switch (c.kind) {
      case Change::Kind::Write:
        ApplyWrite(lines_, c.section, c.ident, c.stored);
        break;
      case Change::Kind::EraseSection:
        ApplyEraseSection(lines_, c.section);
        break;
      case Change::Kind::DeleteKey:
        ApplyDeleteKey(lines_, c.section, c.ident);
        break;
      case Change::Kind::EnsureSection:
        ApplyEnsureSection(lines_, c.section);
        break;
    }
  }
}

void TIniFile::Commit(Change change) {
  // Taken before Sync so that reading, changing and writing form one step; otherwise two objects
  // could both read first and the later write would drop the other's key. The mutex is not
  // recursive, so nothing called from here may lock it again.
  std::lock_guard<std::mutex> lock(WriteLock());
  Sync();
  bool changed = false;
  switch (change.kind) {
    case Change::Kind::Write:
      changed = ApplyWrite(lines_, change.section, change.ident, change.stored);
      break;
    case Change::Kind::EraseSection:
      changed = ApplyEraseSection(lines_, change.section);
      break;
    case Change::Kind::DeleteKey:
      changed = ApplyDeleteKey(lines_, change.section, change.ident);
      break;
    case Change::Kind::EnsureSection:
      changed = ApplyEnsureSection(lines_, change.section);
      break;
  }
  // A change without effect is not queued, but an older queue is still written below, so any later
  // change call also retries it.
  if (changed) pending_.push_back(std::move(change));
  if (!pending_.empty()) WritePending();
}

bool TIniFile::WritePending() {
  if (!readError_.empty()) {
    // Writing now would replace a file we could not read: keep the changes.
    lastError_ = readError_;
    return false;
  }
  if (!WriteFileBytes(native_, JoinLines(lines_))) {
    lastError_ = LastFileError();
    return false;
  }
  pending_.clear();
  lastError_.clear();
  // With firm_ false, the next Sync loads the file again whatever this stamp says.
  stamp_ = FileStampOf(native_);
  firm_ = false;  // just written: still within the tick of its change
  return true;
}

bool TIniFile::UpdateFile() {
  if (pending_.empty()) return true;
  std::lock_guard<std::mutex> lock(WriteLock());
  Sync();
  return WritePending();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const {
  // def stands in only for a missing key; "name=" is present and gives an empty string.
  Sync();
  const std::string* line = FindValueLine(lines_, section, ident);
  return line ? Unquote(Parse(*line).value) : std::string(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  // All checks run before Commit, so a bad name or value throws with lines_, the queue and the
  // file untouched.
  std::string sec = CheckedSection(section);
  std::string key = CheckedKey(ident);
  if (HasLineBreak(value))
    throw EIniFileException("INI value holds a line break: [" + sec + "] " + key);
  Commit({Change::Kind::Write, std::move(sec), std::move(key), Encode(value)});
}

bool TIniFile::ParseInteger(std::string_view text, int& value) {
  // Decimal text follows the one integer rule (ParseInt).  The class library
  // also reads hexadecimal, "$1F" or "0x1F" after an optional sign, covering
  // the whole 32-bit pattern ("$FFFFFFFF" is -1); ParseInt has no such form.
  std::string_view t = TrimView(text);
  std::string_view digits = t;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // For "-0x10" the digits left are "10", giving 16 and then -16. A bare "0x" goes to ParseInt,
  // while a bare "$" is refused below.
  if (digits.starts_with('$'))
    digits.remove_prefix(1);
  else if (digits.size() > 2 && (digits.starts_with("0x") || digits.starts_with("0X")))
    digits.remove_prefix(2);
  else
    return ParseInt(t, value);
  if (digits.empty()) return false;
  std::uint64_t v = 0;
  for (char c : digits) {
    const int d = AsciiHexValue(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
    // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow 64 bits however long the text is.
    if (v > 0xFFFFFFFFu) return false;
  }
  value = static_cast<int>(static_cast<std::uint32_t>(v));
  // Unsigned subtraction wraps where a signed minus would overflow: "-$80000000" stays -2147483648
  // and "-$FFFFFFFF" gives 1.
  if (negative) value = static_cast<int>(0u - static_cast<std::uint32_t>(value));
  return true;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  Sync();
  const std::string* line = FindValueLine(lines_, section, ident);
  // Left unset because it is read only after ParseInteger has returned true.
  int v;
  return line && ParseInteger(Unquote(Parse(*line).value), v) ? v : def;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  // def travels as 1 or 0, so a missing key or text that is no integer gives it back unchanged.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  Sync();
  return SectionKeys(lines_, section);
}

std::vector<std::string> TIniFile::ReadSections() const {
  Sync();
  std::vector<std::string> sections;
  for (const auto& line : lines_) {
    ParsedLine p = Parse(line);
    if (p.kind != LineKind::Section) continue;
    bool seen = false;
    for (const auto& s : sections) seen = seen || AnsiSameText(s, p.name);
    if (!seen) sections.emplace_back(p.name);
  }
  return sections;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  Sync();
  std::vector<std::string> values;
  // SectionKeys and the lookup use the same lines_ with no Sync between them, and both take the
  // first of duplicate keys, so names and values match.
  for (const auto& key : SectionKeys(lines_, section)) {
    const std::string* line = FindValueLine(lines_, section, key);
    values.push_back(key + "=" + (line ? Unquote(Parse(*line).value) : std::string()));
  }
  return values;
}

void TIniFile::EraseSection(std::string_view section) {
  // The name is only searched for, not stored in the file, so it skips CheckedSection; one that
  // matches no section changes nothing.
  Commit({Change::Kind::EraseSection, std::string(section), {}, {}});
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Commit({Change::Kind::DeleteKey, std::string(section), std::string(ident), {}});
}

bool TIniFile::SectionExists(std::string_view section) const {
  Sync();
  Range r;
  return FindSection(lines_, section, r);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  Sync();
  return FindValueLine(lines_, section, ident) != nullptr;
}

void TIniFile::EnsureSection(std::string_view section) {
  Commit({Change::Kind::EnsureSection, CheckedSection(section), {}, {}});
}

std::string TIniFile::Contents() const {
  Sync();
  return JoinLines(lines_);
}

}  // namespace qv
