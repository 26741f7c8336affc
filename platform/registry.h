// The settings registry.
//
// HKEY_CURRENT_USER is an INI file, UserSettingsFile():
// $XDG_CONFIG_HOME/Kestrane/QuorvelPro.ini (~/.config when XDG_CONFIG_HOME is
// unset), read from the environment each time a key is opened.  Each key path
// ("Software\Kestrane\QuorvelPro\Find") is one section, its values are the
// section's keys under the same names (the unnamed default value is "@").
// Every write goes to the file at once; a failed write raises
// ERegistryException and leaves the file as it was.  Values that an INI line
// cannot hold (line breaks) raise ERegistryException as well.
//
// HKEY_LOCAL_MACHINE is read only, from a Wine registry file
// (MachineRegistryFile()): the file named by the per-user value "SystemReg" in
// "Software\Kestrane\QuorvelPro\Wine", else $WINEPREFIX/system.reg, else
// ~/.wine/system.reg.  A key "Software\X" is looked up as written and then as
// "Software\Wow6432Node\X".  A string value that is a path on a drive ("C:\...")
// comes back as the native path through the prefix's dosdevices/c: when that
// exists.  Without a file every machine key is missing.  Writing there raises
// ERegistryException.
//
// Paths starting with "\" are absolute; others are relative to the open key.
// As in the class library, ReadString of a missing value gives "", while
// ReadInteger and ReadBool of a missing or non-numeric value raise
// ERegistryException; the forms with a default and TryRead... never raise.
//
// One TRegistry object per thread; several objects (also on several threads)
// may read and write the same store.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class RegRoot { CurrentUser, LocalMachine };
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;

class TRegistry {
 public:
  explicit TRegistry(RegRoot root = HKEY_CURRENT_USER);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // The root that the next OpenKey uses.  Changing it closes the open key.
  RegRoot RootKey() const { return root_; }
  void SetRootKey(RegRoot root);

  // Opens a key; with canCreate a missing per-user key is created (machine
  // keys are never created).  False when the key does not exist.
  bool OpenKey(std::string_view key, bool canCreate);
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();
  // The open key's path without a leading "\"; empty when none is open.
  const std::string& CurrentPath() const { return path_; }
  bool KeyExists(std::string_view key) const;
  // Removes a per-user key with its values and sub-keys.
  bool DeleteKey(std::string_view key);

  bool ValueExists(std::string_view name) const;
  std::string ReadString(std::string_view name) const;
  std::string ReadString(std::string_view name, std::string_view def) const;
  int ReadInteger(std::string_view name) const;
  int ReadInteger(std::string_view name, int def) const;
  bool ReadBool(std::string_view name) const;
  bool ReadBool(std::string_view name, bool def) const;
  std::optional<std::string> TryReadString(std::string_view name) const;
  std::optional<int> TryReadInteger(std::string_view name) const;

  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, int value);
  void WriteBool(std::string_view name, bool value);  // stored as the integer 1 or 0
  bool DeleteValue(std::string_view name);

  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetKeyNames() const;  // direct sub-keys of the open key

  // Where the two roots live right now.
  static std::string UserSettingsFile();
  static std::string MachineRegistryFile();

 private:
  struct Impl;
  std::string Resolve(std::string_view key) const;
  void CheckWritable(std::string_view name) const;

  RegRoot root_ = HKEY_CURRENT_USER;
  bool open_ = false;
  bool readOnly_ = false;
  std::string path_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv
