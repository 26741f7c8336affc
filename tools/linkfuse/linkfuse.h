#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class WineRegistry;

// Exit codes of the tool.
enum LinkfuseExit : int {
  LinkfuseOk = 0,         // merged, or no Delphi 7 keyword file to merge into
  LinkfuseUsage = 1,      // no argument, or the source keyword file is missing
  LinkfuseFileError = 2,  // the backup failed, or a file could not be read or written
};

// The registry keys of a Delphi 7 installation, in the order they are looked
// at: a 64-bit prefix keeps a 32-bit program's keys under Wow6432Node.
std::vector<std::string> Delphi7Keys(bool win64);

// The Delphi 7 root folder (a Windows path) from the values of its key:
// RootDir, else the folder of App (the IDE in the Bin folder) with its last
// 4 characters removed.  Empty when neither gives one.
std::string Delphi7RootFromValues(const std::string& rootDir, const std::string& app);

// The Delphi 7 root folder from the first of Delphi7Keys that exists, or empty.
std::string Delphi7Root(const WineRegistry& machine);

// The file inside the Wine prefix that a Windows path "X:\..." names: the
// drive through dosdevices/x:, empty and "." parts dropped, ".." going up, and
// each part matched ignoring letter case when the exact name is missing.
// Nothing for a path without a drive letter.
std::optional<std::string> MapWindowsPath(const std::string& winePrefix,
                                          std::string_view windowsPath);

// $WINEPREFIX, else $HOME/.wine; empty when neither is set.
std::string WinePrefixFromEnvironment();

// The whole program: args[0] is the program's path, args[1] the keyword file to
// merge.  Machine keys come from winePrefix/system.reg.  Returns the exit code.
int RunLinkfuse(const std::vector<std::string>& args, const std::string& winePrefix,
                std::ostream& out);

}  // namespace qv
