/*
 * Lays out on disk what the tool looks for. SystemReg composes the registry text, MakePrefix
 * stores it beside an empty drive, and WriteFile can then put a keyword file at kHelpFile below
 * the c: link. The TempFolder comes first and must outlive its users, since its destructor deletes
 * the whole tree.
 */
#pragma once

// A throw-away folder with a Wine prefix holding a Delphi 7 installation.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qv::testing {

namespace fs = std::filesystem;

// Raw strings keep the doubled backslashes that the registry text itself contains, so SystemReg
// can insert them unchanged.
inline constexpr const char* kPlainKey = R"(Software\\Borland\\Delphi\\7.0)";
inline constexpr const char* kWowKey = R"(Software\\Wow6432Node\\Borland\\Delphi\\7.0)";
inline constexpr const char* kRootDir = R"("RootDir"="C:\\Program Files\\Borland\\Delphi7\\")";
inline constexpr const char* kHelpFile = "Program Files/Borland/Delphi7/Help/d7.als";

// A registry file as Wine writes it, with one Delphi 7 key among others.
inline std::string SystemReg(const std::string& key = kPlainKey,
                             const std::string& values = kRootDir, bool win64 = false) {
  std::string s = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
  if (win64) s += "#arch=win64\n";
  s += "\n[Software\\\\Borland\\\\Delphi\\\\6.0] 1700000000\n#time=1d9a\n"
       "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi6\\\\\"\n\n";
  s += "[" + key + "] 1700000001\n#time=1d9b\n" + values + "\n\n";
  s += "[Software\\\\Other] 1700000002\n\"Data\"=hex:01,02,\\\n  03,04\n";
  return s;
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "linkfuse.XXXXXX").string();
    Path = ::mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    // With an error code the removal does not throw on a file system error, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  fs::path Path;
};

// prefix/system.reg, prefix/drive_c, and prefix/dosdevices/c: -> ../drive_c.
inline void MakePrefix(const fs::path& prefix, const std::string& systemReg) {
  fs::create_directories(prefix / "drive_c");
  fs::create_directories(prefix / "dosdevices");
  // The link is resolved from dosdevices, so ".." leads back to the prefix.
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  WriteFile(prefix / "system.reg", systemReg);
}

}  // namespace qv::testing
