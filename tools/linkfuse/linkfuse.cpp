/*
 * Merges a keyword file into the d7.als of a Delphi 7 installed in a Wine prefix. The registry
 * text of the prefix gives the installation's Windows root folder, which is mapped to a real path
 * through the drive links. The old target is read and written out as a backup before anything is
 * merged, and both files are then loaded as line lists, merged and saved over the target. A prefix
 * without such an installation ends the run quietly with success, whereas trouble with the source
 * or with a found target is reported.
 */
#include "tools/linkfuse/linkfuse.h"

#include "tools/linkfuse/faststringlist.h"
#include "tools/linkfuse/fileio.h"
#include "tools/linkfuse/wineregistry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The entry of dir named part, matched exactly first, then ignoring case.
std::string ResolvePart(const fs::path& dir, const std::string& part) {
  // symlink_status does not follow links, so a link counts as present even when it points nowhere.
  // When the folder cannot be listed or nothing matches, the part comes back as asked, and the
  // path simply names a file that is not there.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / part, ec))) return part;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (SameTextAscii(name, part)) return name;
  }
  return part;
}

}  // namespace

std::vector<std::string> Delphi7Keys(bool win64) {
  const std::string plain = "Software\\Borland\\Delphi\\7.0";
  const std::string wow = "Software\\Wow6432Node\\Borland\\Delphi\\7.0";
  if (win64) return {wow, plain};
  return {plain, wow};
}

// With app "C:\D7\Bin\delphi32.exe" the folder is "C:\D7\Bin\", and dropping its last 4
// characters, "Bin\", leaves "C:\D7\". A folder of 4 characters or fewer gives an empty root.
std::string Delphi7RootFromValues(const std::string& rootDir, const std::string& app) {
  if (!rootDir.empty()) return rootDir;
  if (app.empty()) return {};
  size_t pos = app.find_last_of("\\:");
  std::string folder = pos == std::string::npos ? std::string() : app.substr(0, pos + 1);
  return folder.size() > 4 ? folder.substr(0, folder.size() - 4) : std::string();
}

std::string Delphi7Root(const WineRegistry& machine) {
  for (const std::string& key : Delphi7Keys(machine.IsWin64())) {
    // The first key that exists decides alone: if its values give no root, the result is empty and
    // the other key is not tried.
    if (!machine.KeyExists(key)) continue;
    return Delphi7RootFromValues(machine.ReadString(key, "RootDir").value_or(""),
                                 machine.ReadString(key, "App").value_or(""));
  }
  return {};
}

std::optional<std::string> MapWindowsPath(const std::string& winePrefix,
                                          std::string_view windowsPath) {
  if (winePrefix.empty() || windowsPath.size() < 2 || !IsAsciiLetter(windowsPath[0]) ||
      windowsPath[1] != ':')
    return std::nullopt;
  fs::path base =
      fs::path(winePrefix) / "dosdevices" / (std::string(1, LowerAscii(windowsPath[0])) + ":");
  std::vector<std::string> parts;
  size_t start = 2;
  // The part after the last separator ends at the string's end, which sets start to size + 1 and
  // stops the loop. A trailing separator yields one more empty part, which is dropped.
  while (start <= windowsPath.size()) {
    size_t end = windowsPath.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = windowsPath.size();
    std::string part(windowsPath.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the top of the drive ".." has nothing to remove and is ignored, so "C:\..\a" is the
      // same as "C:\a". This is settled on the text, before the disk is looked at.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  fs::path path = base;
  // Parts go in order, since each is looked up in the folder the earlier ones resolved to.
  for (const std::string& part : parts) path /= ResolvePart(path, part);
  return path.string();
}

std::string WinePrefixFromEnvironment() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".wine").string();
  return {};
}

int RunLinkfuse(const std::vector<std::string>& args, const std::string& winePrefix,
                std::ostream& out) {
  if (args.size() < 2) {
    std::string self = args.empty() ? std::string() : ChangeFileExt(ExtractFileName(args[0]), "");
    if (self.empty()) self = "linkfuse";
    out << "Usage: " << self << " <als file>\n"
        << "Merges the keyword file into the Delphi 7 help system's d7.als, after\n"
        << "copying d7.als to d7.~als.\n"
        << "Exit codes: 0 merged, or no Delphi 7 keyword file found;\n"
        << "            1 no argument, or the keyword file is missing;\n"
        << "            2 the backup failed, or a file could not be read or written.\n";
    return LinkfuseUsage;
  }
  // Any extension given is replaced: "my.txt" and "my" both mean "my.als".
  const std::string source = ChangeFileExt(args[1], ".als");
  std::error_code ec;
  // Checked ahead of IsExistingFile, which is false for a folder too and would report it as not
  // found.
  if (fs::is_directory(source, ec)) {
    out << "ERROR: " << source << " is a folder, not an als file\n";
    return LinkfuseUsage;
  }
  if (!IsExistingFile(source)) {
    out << "Couldn't find als file: " << source << "\n";
    return LinkfuseUsage;
  }
  if (!IsRegularFile(source)) {
    out << "ERROR: Couldn't read " << source << ": not a regular file\n";
    return LinkfuseFileError;
  }

  WineRegistry machine;
  if (winePrefix.empty() || !machine.LoadFromFile((fs::path(winePrefix) / "system.reg").string()))
    return LinkfuseOk;
  const std::string root = Delphi7Root(machine);
  if (root.empty()) return LinkfuseOk;
  // A root that already ends in a backslash gives a doubled one here; MapWindowsPath drops the
  // empty part between them.
  const std::optional<std::string> target = MapWindowsPath(winePrefix, root + "\\Help\\d7.als");
  if (!target || !IsExistingFile(*target)) return LinkfuseOk;

  // A symbolic link in the backup's place is replaced, never written through:
  // it may point anywhere.
  std::string old;
  // The target's permission bits are passed on for the backup, which takes them when it is new or
  // replaces a link; an existing plain backup keeps its own.
  struct stat st {};
  const mode_t mode = ::stat(target->c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (!ReadWholeFile(*target, old) ||
      !WriteFileReplacing(ChangeFileExt(*target, ".~als"), old, mode, TLinkWrite::Replace)) {
    out << "ERROR: Backup of " << *target << " failed!\n";
    return LinkfuseFileError;
  }

  // Both lists start empty, so AlsTarget takes its line ends from the target file and the merged
  // file is saved in that form, whatever the source uses.
  TFastStringList AlsTarget;
  TFastStringList AlsSource;
  if (!AlsTarget.FastLoad(*target)) {
    out << "ERROR: Couldn't read " << *target << "\n";
    return LinkfuseFileError;
  }
  if (!AlsSource.FastLoad(source)) {
    out << "ERROR: Couldn't read " << source << "\n";
    return LinkfuseFileError;
  }
  out << "Merging Als file:\n " << source << "\n into Delphi 7 Als file\n";
  AlsTarget.FastMerge(AlsSource, out);
  if (!AlsTarget.FastSave(*target)) {
    // The merge prints a dot per 300 source lines and no line end, so from 300 lines on the
    // message needs a new line first.
    out << (AlsSource.Count >= 300 ? "\n" : "") << "ERROR: Couldn't write " << *target << "\n";
    return LinkfuseFileError;
  }
  return LinkfuseOk;
}

}  // namespace qv
