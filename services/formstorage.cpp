/*
 * Reduces each bound property to a pair of functions, text or a list of strings, and moves them
 * between the bound state and one key of the per-user store. The typed Add overloads wrap their
 * access in text conversion, so restoring and saving handle just those two shapes. The first
 * restore captures design values, which later stand in for missing entries. Single values share a
 * registry object cached by Open, while each list opens its own sub-key with a separate one.
 */
#include "services/formstorage.h"

#include <cstdint>
#include <exception>

#include "platform/collation.h"
#include "platform/inifile.h"
#include "platform/registry.h"

namespace qv {

namespace {

constexpr char kCount[] = "Count";
constexpr char kItem[] = "Item";

std::string BoolText(bool value) { return value ? "True" : "False"; }

// Leaves value untouched when it returns false, which lets a caller keep the state it already has.
// Integers count too: "0" gives false, "2" or "-1" gives true.
bool ParseBool(const std::string& text, bool& value) {
  if (AnsiSameText(text, "True")) {
    value = true;
    return true;
  }
  if (AnsiSameText(text, "False")) {
    value = false;
    return true;
  }
  int number;
  if (!TIniFile::ParseInteger(text, number)) return false;
  value = number != 0;
  return true;
}

}  // namespace

// One row of the table: a single value as text, or a string list.
struct TFormStorage::Property {
  // The value's name under the key, or for a list the name of its sub-key. One pair of functions
  // below is filled, and the restore and save loops tell the shape by testing the list function.
  std::string name;
  // Single values: the text to store, and the setter that parses it (false
  // when the text is not of the property's type).
  std::function<std::string()> get;
  std::function<bool(const std::string&)> set;
  // String lists.
  std::function<std::vector<std::string>()> getList;
  std::function<void(const std::vector<std::string>&)> setList;
  // The value before the first restore.
  std::string design;
  std::vector<std::string> designList;
};

TFormStorage::TFormStorage(std::string key) : key_(std::move(key)) {}

// Defined here, where Property and TRegistry are complete types; the header only declares them,
// and destroying the vector and unique_ptr members needs the full types.
TFormStorage::~TFormStorage() = default;

void TFormStorage::AddBool(std::string name, std::function<bool()> get,
                           std::function<void(bool)> set) {
  Property p;
  p.name = std::move(name);
  p.get = [get] { return BoolText(get()); };
  p.set = [set](const std::string& text) {
    bool value;
    if (!ParseBool(text, value)) return false;
    set(value);
    return true;
  };
  properties_.push_back(std::move(p));
}

// Binds by reference, as the other field overloads do: the field must outlive every restore and
// save of this storage.
void TFormStorage::AddBool(std::string name, bool& field) {
  AddBool(
      std::move(name), [&field] { return field; }, [&field](bool v) { field = v; });
}

void TFormStorage::AddInteger(std::string name, std::function<int()> get,
                              std::function<void(int)> set) {
  Property p;
  p.name = std::move(name);
  p.get = [get] { return std::to_string(get()); };
  p.set = [set](const std::string& text) {
    int value;
    if (!TIniFile::ParseInteger(text, value)) return false;
    set(value);
    return true;
  };
  properties_.push_back(std::move(p));
}

void TFormStorage::AddInteger(std::string name, int& field) {
  AddInteger(
      std::move(name), [&field] { return field; }, [&field](int v) { field = v; });
}

// The signed cast keeps all 32 bits: 0x80000018 is stored as -2147483624, which fits the int that
// ParseInteger fills, and the setter's casts turn it back into 0x80000018.
void TFormStorage::AddColor(std::string name, std::function<TColor()> get,
                            std::function<void(TColor)> set) {
  AddInteger(
      std::move(name), [get] { return static_cast<int>(static_cast<std::int32_t>(get())); },
      [set](int v) { set(static_cast<TColor>(static_cast<std::uint32_t>(v))); });
}

void TFormStorage::AddColor(std::string name, TColor& field) {
  AddColor(
      std::move(name), [&field] { return field; }, [&field](TColor v) { field = v; });
}

void TFormStorage::AddText(std::string name, std::function<std::string()> get,
                           std::function<void(const std::string&)> set) {
  Property p;
  p.name = std::move(name);
  p.get = std::move(get);
  p.set = [set](const std::string& text) {
    set(text);
    return true;
  };
  properties_.push_back(std::move(p));
}

void TFormStorage::AddText(std::string name, std::string& field) {
  AddText(
      std::move(name), [&field] { return field; }, [&field](const std::string& v) { field = v; });
}

void TFormStorage::AddStrings(std::string name, std::function<std::vector<std::string>()> get,
                              std::function<void(const std::vector<std::string>&)> set) {
  Property p;
  p.name = std::move(name);
  p.getList = std::move(get);
  p.setList = std::move(set);
  properties_.push_back(std::move(p));
}

void TFormStorage::AddStrings(std::string name, TStringList& list) {
  AddStrings(
      std::move(name),
      [&list] {
        std::vector<std::string> items;
        items.reserve(list.Count());
        for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
        return items;
      },
      [&list](const std::vector<std::string>& items) {
        list.Clear();
        for (const auto& item : items) list.Add(item);
      });
}

std::vector<std::string> TFormStorage::PropertyNames() const {
  std::vector<std::string> names;
  for (const auto& p : properties_) names.push_back(p.name);
  return names;
}

void TFormStorage::BindPlacement(std::function<TFormPlacement()> get,
                                 std::function<void(const TFormPlacement&)> set) {
  getPlacement_ = std::move(get);
  setPlacement_ = std::move(set);
}

// Reuses the cached object while it still stands on this key, checking KeyExists because the key
// may have been removed since it was opened. Otherwise it closes the current key and opens this
// one afresh. The returned object stays owned by the storage.
TRegistry* TFormStorage::Open(bool create) const {
  if (!reg_) reg_ = std::make_unique<TRegistry>(HKEY_CURRENT_USER);
  std::string path = "\\" + key_;
  if (!reg_->CurrentPath().empty() && AnsiSameText(reg_->CurrentPath(), key_) &&
      reg_->KeyExists(path))
    return reg_.get();
  reg_->CloseKey();
  return reg_->OpenKey(path, create) ? reg_.get() : nullptr;
}

void TFormStorage::RestoreFormPlacement() {
  // Taken once, before any setter runs, so that later restores go back to the window's own values
  // and not to ones restored earlier. A property added after this has an empty design value.
  if (!designTaken_) {
    for (auto& p : properties_) {
      if (p.getList)
        p.designList = p.getList();
      else
        p.design = p.get();
    }
    designTaken_ = true;
  }
  const bool stored = Open(false) != nullptr;
  if (stored && setPlacement_) {
    // The window's current placement fills the gaps: with only "Left" stored as 40, a window at
    // 10, 20 moves to 40, 20 and keeps its size. Without a stored key the placement is not
    // touched.
    TFormPlacement placement = getPlacement_ ? getPlacement_() : TFormPlacement();
    placement.Left = ReadInteger("Left", placement.Left);
    placement.Top = ReadInteger("Top", placement.Top);
    placement.Width = ReadInteger("Width", placement.Width);
    placement.Height = ReadInteger("Height", placement.Height);
    if (auto text = ReadString("Maximized")) ParseBool(*text, placement.Maximized);
    setPlacement_(placement);
  }
  // A missing value falls back to the design value, but text that fails to parse does not: the
  // setter returns false, the result is ignored and the property keeps its present state.
  for (const auto& p : properties_) {
    if (p.setList)
      p.setList(ReadStrings(p.name).value_or(p.designList));
    else
      p.set(ReadString(p.name).value_or(p.design));
  }
  if (OnRestorePlacement) OnRestorePlacement();
}

void TFormStorage::SaveFormPlacement() {
  // Runs before the getters are read, so changes the hook makes to the bound state are part of
  // this save.
  if (OnSavePlacement) OnSavePlacement();
  std::exception_ptr first;
  // Runs one write and remembers only the first registry failure, so the remaining values are
  // still tried; an exception of another type leaves the save at once.
  auto attempt = [&first](auto&& write) {
    try {
      write();
    } catch (const ERegistryException&) {
      if (!first) first = std::current_exception();
    }
  };
  if (getPlacement_) {
    TFormPlacement placement = getPlacement_();
    attempt([&] { WriteInteger("Left", placement.Left); });
    attempt([&] { WriteInteger("Top", placement.Top); });
    attempt([&] { WriteInteger("Width", placement.Width); });
    attempt([&] { WriteInteger("Height", placement.Height); });
    attempt([&] { WriteString("Maximized", BoolText(placement.Maximized)); });
  }
  for (const auto& p : properties_) {
    if (p.getList)
      attempt([&] { WriteStrings(p.name, p.getList()); });
    else
      attempt([&] { WriteString(p.name, p.get()); });
  }
  if (first) std::rethrow_exception(first);
}

std::optional<int> TFormStorage::ReadInteger(std::string_view name) const {
  TRegistry* reg = Open(false);
  return reg ? reg->TryReadInteger(name) : std::nullopt;
}

int TFormStorage::ReadInteger(std::string_view name, int def) const {
  return ReadInteger(name).value_or(def);
}

void TFormStorage::WriteInteger(std::string_view name, int value) {
  WriteString(name, std::to_string(value));
}

std::optional<std::string> TFormStorage::ReadString(std::string_view name) const {
  TRegistry* reg = Open(false);
  return reg ? reg->TryReadString(name) : std::nullopt;
}

void TFormStorage::WriteString(std::string_view name, std::string_view value) {
  // Creates the key on the first write, whereas the reading methods and DeleteValue open it
  // without creating it.
  TRegistry* reg = Open(true);
  if (reg == nullptr)
    throw ERegistryException("Failed to set data for '" + std::string(name) +
                             "': cannot create key " + key_);
  reg->WriteString(name, value);
}

bool TFormStorage::ValueExists(std::string_view name) const {
  TRegistry* reg = Open(false);
  return reg != nullptr && reg->ValueExists(name);
}

bool TFormStorage::DeleteValue(std::string_view name) {
  TRegistry* reg = Open(false);
  return reg != nullptr && reg->DeleteValue(name);
}

std::optional<std::vector<std::string>> TFormStorage::ReadStrings(std::string_view name) const {
  // A separate object, so the cached one stays on the storage's own key and Open need not reopen
  // it after each list.
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly("\\" + key_ + "\\" + std::string(name))) return std::nullopt;
  auto count = reg.TryReadInteger(kCount);
  // A sub-key without a count reads as no list. A count of 0 differs: it gives an empty list, so a
  // list saved empty does not return to its design entries.
  if (!count) return std::nullopt;
  std::vector<std::string> items;
  for (int i = 0; i < *count; ++i) items.push_back(reg.ReadString(kItem + std::to_string(i)));
  return items;
}

void TFormStorage::WriteStrings(std::string_view name, const std::vector<std::string>& items) {
  TRegistry reg(HKEY_CURRENT_USER);
  std::string path = "\\" + key_ + "\\" + std::string(name);
  if (!reg.OpenKey(path, true))
    throw ERegistryException("Failed to set data for '" + std::string(name) +
                             "': cannot create key " + path);
  // Entries first, then the count, then what a longer list left behind: an
  // interrupted save leaves a list that still reads.
  for (size_t i = 0; i < items.size(); ++i) reg.WriteString(kItem + std::to_string(i), items[i]);
  reg.WriteInteger(kCount, static_cast<int>(items.size()));
  // When a list of five is saved as three, Item0 to Item2 are rewritten, Count becomes 3, and
  // Item3 and Item4 are deleted here.
  for (const auto& value : reg.GetValueNames()) {
    if (!value.starts_with(kItem)) continue;
    int index;
    // The 4 is the length of kItem and must change with it.
    if (TIniFile::ParseInteger(value.substr(4), index) && index >= static_cast<int>(items.size()))
      reg.DeleteValue(value);
  }
}

}  // namespace qv
