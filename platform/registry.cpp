/*
 * Offers registry-style keys and values over two stores: an INI file for the current user, which
 * can be written, and a Wine registry text file for HKEY_LOCAL_MACHINE, which is read only.
 * Opening a machine key loads and indexes the file, finds the key and parses its values into the
 * object, and later reads use that copy. User reads go to the INI file through Impl::User, which
 * reloads it when its path or stamp has changed. User changes pass through Impl::UserWrite, which
 * holds a process-wide mutex. A key has to be opened before its values can be read or written.
 */
#include "platform/registry.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/textutil.h"
#include "winereg/wineregtext.h"

namespace qv {

namespace {

// This per-user setting names the machine registry file and takes precedence over the one in the
// Wine prefix.
constexpr const char* kWineSection = "Software\\Kestrane\\QuorvelPro\\Wine";
constexpr const char* kWineValue = "SystemReg";

// "\A\\B\" -> "A\B".
std::string NormalizeKey(std::string_view key) {
  // Empty pieces are dropped, so an empty key and a lone backslash both become the empty path,
  // which stands for the root.
  std::string out;
  size_t pos = 0;
  while (pos <= key.size()) {
    size_t next = key.find('\\', pos);
    if (next == std::string_view::npos) next = key.size();
    if (next > pos) {
      if (!out.empty()) out += '\\';
      out.append(key.substr(pos, next - pos));
    }
    pos = next + 1;
  }
  return out;
}

// The unnamed value needs a key in the INI file and is stored as "@"; GetValueNames turns it back
// into an empty name.
std::string ValueKey(std::string_view name) {
  return name.empty() ? std::string("@") : std::string(name);
}

// Sub-key name of `section` directly below `parent`, or empty.
std::string ChildOf(const std::string& parent, const std::string& section) {
  // For parent "Software\A", section "software\a\B\C" gives "B". "Software\AB" gives nothing,
  // because the character after the parent must be a backslash, and neither does the parent
  // itself.
  std::string_view rest = section;
  if (!parent.empty()) {
    if (section.size() <= parent.size() + 1 || section[parent.size()] != '\\' ||
        !AnsiSameText(std::string_view(section).substr(0, parent.size()), parent))
      return std::string();
    rest = rest.substr(parent.size() + 1);
  }
  return std::string(rest.substr(0, rest.find('\\')));
}

// The comparison ignores case and the first spelling is kept. Several deep sections can yield the
// same child, which is why callers need this.
void AddUnique(std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (AnsiSameText(n, name)) return;
  names.push_back(name);
}

// Held from the check of the file's stamp until the new stamp is taken, so that objects in this
// process, each with its own TIniFile, pick up one another's writes before adding theirs.
std::mutex gUserWriteMutex;

// ---------------------------------------------------------------------------
// Wine registry file.

struct MachineValue {
  // The kind decides which member counts: `text` for String and Binary, `number` for Dword.
  enum Kind { String, Dword, Binary } kind = String;
  std::string text;
  std::int32_t number = 0;
};

using MachineValues = std::vector<std::pair<std::string, MachineValue>>;

// A key's value lines are parsed only when the key is opened: a prefix's
// file is large and most of it is never asked for.
struct MachineKey {
  // A key whose header appears more than once in the file has one range for each appearance.
  std::vector<std::pair<size_t, size_t>> lines;  // [begin, end) of its value lines in the file
  std::vector<std::string> subkeys;
};

// The ranges in `keys` are offsets into `data`, so the text must not change once it has been
// indexed.
struct MachineHive {
  std::string prefix;                                // folder of the file, for dosdevices
  std::string data;                                  // the file
  std::unordered_map<std::string, MachineKey> keys;  // by lower-cased path

  // The key and, when new, its parents (a file lists only the keys that
  // hold something).
  MachineKey& Ensure(const std::string& path) { return Ensure(path, AnsiLowerCase(path)); }
  // Both texts must have the same length, because one backslash position cuts them both. A new
  // "Software\A\B" adds "B" to the subkeys of "Software\A", creating that key and "Software" if
  // needed; the recursion stops at the first parent that exists. A key is listed with its parent
  // just when it is created, so a repeated header adds no duplicate.
  MachineKey& Ensure(std::string_view path, std::string_view lower) {
    auto [it, added] = keys.try_emplace(std::string(lower));
    MachineKey& key = it->second;  // stays valid when the table grows below
    if (added) {
      auto slash = path.rfind('\\');
      if (slash != std::string_view::npos)
        Ensure(path.substr(0, slash), lower.substr(0, slash))
            .subkeys.emplace_back(path.substr(slash + 1));
    }
    return key;
  }

  const MachineKey* FindExact(const std::string& path) const {
    auto it = keys.find(AnsiLowerCase(path));
    return it == keys.end() ? nullptr : &it->second;
  }

  // As written, then below Wow6432Node for a key under Software.
  const MachineKey* Find(const std::string& path) const {
    if (const MachineKey* k = FindExact(path)) return k;
    std::string lower = AnsiLowerCase(path);
    // "Software\X" is retried as "Software\Wow6432Node\X"; 9 is the length of "Software\". Paths
    // already below Wow6432Node are not redirected again.
    if (lower.starts_with("software\\") && !lower.starts_with("software\\wow6432node"))
      return FindExact("Software\\Wow6432Node\\" + path.substr(9));
    return nullptr;
  }
};

// One value line (continuations already joined) into `values`, its texts as
// Windows-1252 (characters outside it become "?").
void ParseValueLine(std::string_view line, MachineValues& values) {
  auto parsed = winereg::ParseValueLine(line);
  if (!parsed) return;
  MachineValue v;
  switch (parsed->Type) {
    case winereg::TValueLine::String:
      v.text = Utf8ToWin1252(parsed->Text);
      break;
    case winereg::TValueLine::Dword:
      v.kind = MachineValue::Dword;
      v.number = static_cast<std::int32_t>(parsed->Number);
      break;
    case winereg::TValueLine::Binary:
      v.kind = MachineValue::Binary;
      // Binary data is moved over as it is; converting it as text would change its bytes.
      v.text = std::move(parsed->Text);
      break;
  }
  std::string name = Utf8ToWin1252(parsed->Name);
  // A later line with the same name, ignoring case, replaces the value but keeps the earlier
  // position and spelling.
  for (auto& existing : values)
    if (AnsiSameText(existing.first, name)) {
      existing.second = std::move(v);
      return;
    }
  values.emplace_back(std::move(name), std::move(v));
}

std::shared_ptr<MachineHive> ParseHive(std::string data) {
  auto hive = std::make_shared<MachineHive>();
  hive->data = std::move(data);
  // A rough guess of one key per 256 bytes, which saves rehashing; it sets no limit.
  hive->keys.reserve(hive->data.size() / 256);
  MachineKey* current = nullptr;
  winereg::ForEachLine(hive->data, 0, hive->data.size(), [&](std::string_view line, size_t at) {
    if (line.empty() || line[0] != '[') return;
    // A new header ends the range of the key before it.
    if (current) current->lines.back().second = at;
    auto path = winereg::ParseKeyLine(line);
    std::string key = path ? NormalizeKey(Utf8ToWin1252(*path)) : std::string();
    // An unreadable header leaves no current key, so the value lines below it are not credited to
    // the previous one.
    current = key.empty() ? nullptr : &hive->Ensure(key);
    // The end of the file is a provisional end. The next header overwrites it, and for the last
    // key it stays.
    if (current) current->lines.emplace_back(at + line.size(), hive->data.size());
  });
  return hive;
}

MachineValues ParseValues(const MachineHive& hive, const MachineKey& key) {
  MachineValues values;
  // Ranges are parsed in file order, so for a repeated key the values of the later header win.
  for (auto [begin, end] : key.lines)
    winereg::ForEachLine(hive.data, begin, end, [&](std::string_view line, size_t) {
      if (!line.empty() && (line[0] == '"' || line[0] == '@')) ParseValueLine(line, values);
    });
  return values;
}

// Holds the one machine file parsed last. Its stamp tells whether the parsed form still matches
// the disk.
struct HiveCache {
  std::mutex mutex;
  std::string path;
  TFileStamp id;
  std::shared_ptr<const MachineHive> hive;
};

std::shared_ptr<const MachineHive> LoadHive(const std::string& nativePath) {
  static HiveCache cache;
  static const auto empty = std::make_shared<const MachineHive>();
  std::lock_guard<std::mutex> lock(cache.mutex);
  // The stamp is taken before the read. If the file changes in between, the cached stamp is the
  // older one and the next call loads again.
  TFileStamp id = FileStampOf(nativePath);
  // A missing or unreadable file gives a shared empty hive rather than null, so callers can search
  // the result without a test.
  if (!id.Exists()) return empty;
  if (cache.hive && cache.path == nativePath && cache.id == id) return cache.hive;
  std::string data;
  if (!ReadFileBytes(nativePath, data)) return empty;
  auto hive = ParseHive(std::move(data));
  hive->prefix = ExtractFileDir(nativePath);
  cache.path = nativePath;
  cache.id = id;
  cache.hive = hive;
  return hive;
}

// "C:\x\y" -> "<prefix>/dosdevices/c:/x/y" when that drive exists there.
std::string MapDrive(const std::string& text, const std::string& prefix) {
  if (text.size() < 2 || text[1] != ':' || prefix.empty()) return text;
  char c = text[0];
  if (!IsAsciiLetter(c)) return text;
  // "C:name" is relative to a folder on the drive and cannot be mapped, so it is returned
  // unchanged.
  if (text.size() > 2 && text[2] != '\\' && text[2] != '/') return text;
  // Setting bit 0x20 lower-cases an ASCII letter: "C" (0x43) becomes "c" (0x63), the form of the
  // drive links.
  std::string dos = prefix + "/dosdevices/" + static_cast<char>(c | 0x20) + ":";
  if (!DirectoryExists(dos)) return text;
  std::string out = dos;
  for (size_t i = 2; i < text.size(); ++i) {
    char ch = text[i] == '\\' ? '/' : text[i];
    // Runs of separators collapse into one, so "C:\x\\y" ends in "c:/x/y".
    if (ch == '/' && out.back() == '/') continue;
    out += ch;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------

struct TRegistry::Impl {
  // Per-user store.
  std::string iniPath;
  // Stamp of the file as this object knows it. UserWrite renews it after its own writes, so that
  // they do not cause a reload.
  TFileStamp iniId;
  std::unique_ptr<TIniFile> ini;
  // Machine store.
  std::shared_ptr<const MachineHive> hive;
  // Points into `hive`, which is held for that reason: LoadHive may replace its cached copy while
  // this key is open.
  const MachineKey* key = nullptr;
  // Parsed when the key is opened; later changes to the file are not seen until it is opened
  // again.
  MachineValues values;

  // Loads the per-user file when it is not loaded, moved (the environment
  // names another) or changed on disk.
  TIniFile& User() {
    // The path is worked out on each call, which is how a changed environment is noticed. A reload
    // destroys the old TIniFile, so a returned reference must not be kept across another call.
    std::string path = UserSettingsFile();
    TFileStamp id = FileStampOf(path);
    if (!ini || path != iniPath || !(id == iniId)) {
      iniPath = path;
      iniId = id;
      ini = std::make_unique<TIniFile>(path);
    }
    return *ini;
  }

  bool UserKeyExists(const std::string& path) {
    if (path.empty()) return true;
    TIniFile& f = User();
    if (f.SectionExists(path)) return true;
    // A key also exists when just something below it has a section: "[Software\A\B]" alone makes
    // "Software\A" exist.
    for (const auto& s : f.ReadSections())
      if (!ChildOf(path, s).empty()) return true;
    return false;
  }

  // Runs `change` on the file, whose writes go to disk at once; raises when
  // one failed, and then drops what did not reach the disk.
  template <class Change>
  void UserWrite(const std::string& what, Change change) {
    // The lock comes before User(), so the stamp check already sees what another writer has just
    // saved.
    std::lock_guard<std::mutex> lock(gUserWriteMutex);
    TIniFile& f = User();
    if (!ForceDirectories(ExtractFileDir(iniPath)))
      throw ERegistryException("Failed to set data for '" + what + "': " + LastFileError());
    try {
      change(f);
    } catch (const EIniFileException& e) {
      f.Reload();
      iniId = FileStampOf(iniPath);
      throw ERegistryException("Failed to set data for '" + what + "': " + e.what());
    }
    // A write can also fail without an exception, leaving the file marked as modified. The reason
    // is fetched before Reload, which may clear it.
    if (f.Modified()) {
      std::string why = f.LastError();
      f.Reload();
      iniId = FileStampOf(iniPath);
      throw ERegistryException("Failed to set data for '" + what + "': " + why);
    }
    iniId = FileStampOf(iniPath);
  }

  const MachineValue* MachineFind(std::string_view name) const {
    for (const auto& v : values)
      if (AnsiSameText(v.first, name)) return &v.second;
    return nullptr;
  }
};

// No file is read here; each store is loaded when first needed.
TRegistry::TRegistry(RegRoot root) : root_(root), impl_(std::make_unique<Impl>()) {}

TRegistry::~TRegistry() = default;

std::string TRegistry::UserSettingsFile() { return ConfigFolder() + "/Kestrane/QuorvelPro.ini"; }

std::string TRegistry::MachineRegistryFile() {
  // The setting is read afresh on each call, so a change to it takes effect the next time a
  // machine key is opened or looked up.
  TIniFile user(UserSettingsFile());
  std::string named = user.ReadString(kWineSection, kWineValue, "");
  if (!named.empty()) return ToNativePath(named);
  return WinePrefix() + "/system.reg";
}

void TRegistry::SetRootKey(RegRoot root) {
  if (root == root_) return;
  // The open path and parsed values belong to the old root and would be wrong under the new one.
  CloseKey();
  root_ = root;
}

std::string TRegistry::Resolve(std::string_view key) const {
  // A leading backslash starts from the root; other keys are relative to the open one. With
  // "Software\A" open, "B" means "Software\A\B", "\B" means "B", and an empty key means
  // "Software\A" itself.
  if (!key.empty() && key[0] == '\\') return NormalizeKey(key);
  if (open_ && !path_.empty()) return NormalizeKey(path_ + "\\" + std::string(key));
  return NormalizeKey(key);
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  std::string path = Resolve(key);
  if (root_ == HKEY_LOCAL_MACHINE) {
    auto hive = LoadHive(MachineRegistryFile());
    const MachineKey* k = path.empty() ? nullptr : hive->Find(path);
    // A failed open returns before anything is changed, so the key opened earlier stays open.
    if (!k) return false;
    impl_->values = ParseValues(*hive, *k);
    // The hive is stored together with the pointer into it, and after ParseValues, which still
    // needs the local one.
    impl_->hive = std::move(hive);
    impl_->key = k;
    open_ = true;
    readOnly_ = true;
    path_ = path;
    return true;
  }
  if (!impl_->UserKeyExists(path)) {
    if (!canCreate || path.empty()) return false;
    try {
      // Creating the key writes an empty section at once; if that fails, the caller gets false
      // rather than an exception.
      impl_->UserWrite(path, [&](TIniFile& f) { f.EnsureSection(path); });
    } catch (const ERegistryException&) {
      return false;
    }
  }
  open_ = true;
  readOnly_ = false;
  path_ = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  if (!OpenKey(key, false)) return false;
  // Must follow OpenKey, which clears the flag for the user store.
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  path_.clear();
  // Cleared along with the hive it points into. The loaded INI file is kept for the next key.
  impl_->key = nullptr;
  impl_->values.clear();
  impl_->hive.reset();
}

bool TRegistry::KeyExists(std::string_view key) const {
  std::string path = Resolve(key);
  if (root_ == HKEY_LOCAL_MACHINE)
    return !path.empty() && LoadHive(MachineRegistryFile())->Find(path);
  return impl_->UserKeyExists(path);
}

bool TRegistry::DeleteKey(std::string_view key) {
  std::string path = Resolve(key);
  // The machine store, the root and a missing key are refused with false, whereas a failed write
  // raises.
  if (root_ == HKEY_LOCAL_MACHINE || path.empty() || !impl_->UserKeyExists(path)) return false;
  impl_->UserWrite(path, [&](TIniFile& f) {
    // The INI file is flat, so the key's own section and those below it are erased one by one.
    for (const auto& s : f.ReadSections())
      if (AnsiSameText(s, path) || !ChildOf(path, s).empty()) f.EraseSection(s);
  });
  // The open key is closed when it was the deleted one or lay below it. The backslash test keeps
  // "Software\AB" open when "Software\A" goes.
  if (open_ && root_ == HKEY_CURRENT_USER &&
      (AnsiSameText(path_, path) ||
       (path_.size() > path.size() && path_[path.size()] == '\\' &&
        AnsiSameText(std::string_view(path_).substr(0, path.size()), path))))
    CloseKey();
  return true;
}

bool TRegistry::ValueExists(std::string_view name) const {
  if (root_ == HKEY_LOCAL_MACHINE) return impl_->MachineFind(name) != nullptr;
  return impl_->User().ValueExists(path_, ValueKey(name));
}

std::optional<std::string> TRegistry::TryReadString(std::string_view name) const {
  if (root_ == HKEY_LOCAL_MACHINE) {
    const MachineValue* v = impl_->MachineFind(name);
    if (!v || v->kind != MachineValue::String) return std::nullopt;
    // Machine strings may hold Windows paths, which are turned into paths below the prefix's drive
    // links; other text comes back unchanged.
    return MapDrive(v->text, impl_->hive ? impl_->hive->prefix : std::string());
  }
  TIniFile& f = impl_->User();
  std::string k = ValueKey(name);
  if (!f.ValueExists(path_, k)) return std::nullopt;
  return f.ReadString(path_, k, "");
}

std::optional<int> TRegistry::TryReadInteger(std::string_view name) const {
  if (root_ == HKEY_LOCAL_MACHINE) {
    const MachineValue* v = impl_->MachineFind(name);
    if (!v || v->kind != MachineValue::Dword) return std::nullopt;
    return v->number;
  }
  // User integers are stored as text, so one that does not parse counts as absent.
  auto text = TryReadString(name);
  int value;
  if (!text || !TIniFile::ParseInteger(*text, value)) return std::nullopt;
  return value;
}

std::string TRegistry::ReadString(std::string_view name) const {
  if (root_ == HKEY_LOCAL_MACHINE) {
    const MachineValue* v = impl_->MachineFind(name);
    // A machine value of another type raises here, while a missing one gives an empty string. The
    // overload with a default returns the default in both cases.
    if (v && v->kind != MachineValue::String)
      throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  }
  return TryReadString(name).value_or(std::string());
}

std::string TRegistry::ReadString(std::string_view name, std::string_view def) const {
  auto v = TryReadString(name);
  return v ? *v : std::string(def);
}

int TRegistry::ReadInteger(std::string_view name) const {
  auto v = TryReadInteger(name);
  // Unlike ReadString, this raises for a missing value too, since no number could stand for
  // "absent".
  if (!v) throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  return *v;
}

int TRegistry::ReadInteger(std::string_view name, int def) const {
  return TryReadInteger(name).value_or(def);
}

bool TRegistry::ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }

bool TRegistry::ReadBool(std::string_view name, bool def) const {
  return ReadInteger(name, def ? 1 : 0) != 0;
}

void TRegistry::CheckWritable(std::string_view name) const {
  // The root itself cannot hold values, so an empty path is refused even when open.
  if (root_ == HKEY_LOCAL_MACHINE || readOnly_ || !open_ || path_.empty())
    throw ERegistryException("Failed to set data for '" + std::string(name) +
                             "': key not open for writing");
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  CheckWritable(name);
  impl_->UserWrite(std::string(name),
                   [&](TIniFile& f) { f.WriteString(path_, ValueKey(name), value); });
}

void TRegistry::WriteInteger(std::string_view name, int value) {
  // Stored as decimal text, the form TryReadInteger parses back.
  WriteString(name, std::to_string(value));
}

void TRegistry::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

bool TRegistry::DeleteValue(std::string_view name) {
  // Refusals give false here, while the Write methods raise in the same situation.
  if (root_ == HKEY_LOCAL_MACHINE || readOnly_ || !open_ || !ValueExists(name)) return false;
  impl_->UserWrite(std::string(name), [&](TIniFile& f) { f.DeleteKey(path_, ValueKey(name)); });
  return true;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  if (root_ == HKEY_LOCAL_MACHINE) {
    for (const auto& v : impl_->values) names.push_back(v.first);
    return names;
  }
  for (auto& n : impl_->User().ReadSection(path_)) names.push_back(n == "@" ? std::string() : n);
  return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  std::vector<std::string> names;
  if (root_ == HKEY_LOCAL_MACHINE) {
    if (impl_->key)
      for (const auto& k : impl_->key->subkeys) AddUnique(names, k);
    return names;
  }
  // Children are derived from the section paths, so "[Software\A\B\C]" yields "B" below
  // "Software\A" even when B has no section of its own.
  for (const auto& s : impl_->User().ReadSections()) {
    std::string child = ChildOf(path_, s);
    if (!child.empty()) AddUnique(names, child);
  }
  return names;
}

}  // namespace qv
