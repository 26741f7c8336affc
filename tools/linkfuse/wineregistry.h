#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// A read-only view of one registry file of a Wine prefix ("system.reg" holds
// the machine-wide keys), read by winereg/wineregtext.h.  Key and value names
// compare ignoring ASCII letter case; string data is unescaped and kept as
// UTF-8, as the file system's names are: the strings read here are paths of
// installed files.
class WineRegistry {
 public:
  // False when the file cannot be read; an unreadable file holds no keys.
  bool LoadFromFile(const std::string& fileName);
  void LoadFromText(std::string_view text);

  bool KeyExists(std::string_view key) const;
  // The string data of a value of type string or expandable string (not
  // expanded).  Nothing when the key or value is missing or holds another type.
  std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;

  // True when the file declares a 64-bit prefix ("#arch=win64").
  bool IsWin64() const { return Win64; }

 private:
  struct Value {
    bool IsString = false;
    std::string Text;
  };
  static std::string FoldName(std::string_view s);
  static std::string FoldKey(std::string_view s);

  bool Win64 = false;
  std::map<std::string, std::map<std::string, Value>> Keys;  // folded names
};

}  // namespace qv
