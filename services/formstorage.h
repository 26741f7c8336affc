// Per-user storage of one window's placement and a list of its properties.
//
// Each window that keeps settings between runs owns one TFormStorage over a
// key of the per-user store (platform/registry.h: one INI section per key
// path).  It holds a table of stored properties, each bound to the headless
// state through a getter and a setter (or a field), and restores or saves
// them all at once.
//
// Layout under the key (stable: stored files rely on it):
//   - a property is one value named "Component_Property" (given as is by
//     the caller, e.g. "CommentPos_ItemIndex");
//   - check states are "True" or "False"; reading also takes any letter case
//     and integers (non-zero is true);
//   - integers in decimal; colours as the signed decimal of the 32-bit Windows
//     colour value (0x00BBGGRR; system colours such as 0x80000018 are
//     negative);
//   - texts as their bytes, unchanged (no code-page conversion);
//   - a string list is the sub-key "<key>\<value name>" with the value
//     "Count" and one value "Item0", "Item1", ... per entry;
//   - the placement, when the window has one, is "Left", "Top", "Width",
//     "Height" (decimal) and "Maximized" ("True"/"False").
// Values written by the hooks (integers of their own) live beside these.
//
// Restoring: a missing value gives the property back the value it had at the
// first restore (the window's design value), so a later restore undoes
// unstored changes also before anything was stored; a value that cannot be
// read as its type leaves the property as it is.  Saving writes every
// property; a value that cannot be stored (a text holding a line break, a
// failed write) does not stop the others: the first failure is raised as
// ERegistryException after all were tried.
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stringlist.h"
#include "services/controls.h"

namespace qv {

class TRegistry;

// A window's position, size and maximised state.
struct TFormPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Maximized = false;
};

class TFormStorage {
 public:
  // `key`: the key path below HKEY_CURRENT_USER, e.g.
  // "Software\Kestrane\QuorvelPro\Options1".
  explicit TFormStorage(std::string key);
  ~TFormStorage();
  TFormStorage(const TFormStorage&) = delete;
  TFormStorage& operator=(const TFormStorage&) = delete;

  const std::string& Key() const { return key_; }

  // --- The table of stored properties (stored and restored in this order);
  // complete it before the first restore, which takes the design values.
  void AddBool(std::string name, std::function<bool()> get, std::function<void(bool)> set);
  void AddBool(std::string name, bool& field);
  void AddInteger(std::string name, std::function<int()> get, std::function<void(int)> set);
  void AddInteger(std::string name, int& field);
  void AddColor(std::string name, std::function<TColor()> get, std::function<void(TColor)> set);
  void AddColor(std::string name, TColor& field);
  void AddText(std::string name, std::function<std::string()> get,
               std::function<void(const std::string&)> set);
  void AddText(std::string name, std::string& field);
  void AddStrings(std::string name, std::function<std::vector<std::string>()> get,
                  std::function<void(const std::vector<std::string>&)> set);
  // Restoring replaces the list's entries (their objects are dropped).
  void AddStrings(std::string name, TStringList& list);
  // The stored value names, in table order.
  std::vector<std::string> PropertyNames() const;

  // --- Placement: without a binding no placement is stored.
  void BindPlacement(std::function<TFormPlacement()> get,
                     std::function<void(const TFormPlacement&)> set);

  // Runs after the properties were restored (also when nothing was stored).
  std::function<void()> OnRestorePlacement;
  // Runs before the properties are written.
  std::function<void()> OnSavePlacement;

  void RestoreFormPlacement();
  void SaveFormPlacement();

  // --- Single values under Key(), for the hooks.
  std::optional<int> ReadInteger(std::string_view name) const;
  int ReadInteger(std::string_view name, int def) const;
  void WriteInteger(std::string_view name, int value);
  std::optional<std::string> ReadString(std::string_view name) const;
  void WriteString(std::string_view name, std::string_view value);
  bool ValueExists(std::string_view name) const;
  // True when the value existed.
  bool DeleteValue(std::string_view name);
  // A stored string list (see the layout); none when its sub-key is missing.
  std::optional<std::vector<std::string>> ReadStrings(std::string_view name) const;
  void WriteStrings(std::string_view name, const std::vector<std::string>& items);

 private:
  struct Property;
  // The store opened at Key(); null when the key does not exist and `create` is false.
  TRegistry* Open(bool create) const;

  std::string key_;
  std::vector<Property> properties_;
  bool designTaken_ = false;
  std::function<TFormPlacement()> getPlacement_;
  std::function<void(const TFormPlacement&)> setPlacement_;
  mutable std::unique_ptr<TRegistry> reg_;
};

}  // namespace qv
