// Windows INI files.
//
// Reading follows Windows: section and key names compare ignoring case
// (Windows-1252 folding); blank lines and lines starting with ";" are skipped;
// blanks around "=" and around names are trimmed; a value enclosed in double
// quotes loses them; a line without "=" inside a section is a key with an
// empty value; the first of duplicate sections or keys wins; CR LF or LF.
// Values are bytes as they stand (no escaping, bytes >= 0x80 unchanged).
//
// Writing keeps the file as it was: order, comments, unknown sections and keys
// stay; a changed key keeps its place and spelling; a new key goes after the
// last line of its section; a new section goes at the end, after a blank line.
// The file is written with CR LF.  A value that would not read back as written
// (blanks at either end, or enclosed in double quotes) is written enclosed in
// double quotes, so it does.  Names or values holding a line break cannot be
// stored and raise EIniFileException, as do empty key names and key names
// holding "=" or starting with "[" or ";".
//
// Changes are kept in memory: UpdateFile writes them (through a temporary file
// and a rename, so the old file survives a failure) and reports failure; the
// destructor writes what is still pending and ignores failure, so code that
// must know calls UpdateFile.  Not thread-safe: one object per thread.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Reads `fileName` (stored or native path); a missing or unreadable file
  // reads as empty.
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  // Decimal, "$" or "0x" hexadecimal, optional sign; anything else gives def.
  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  // A stored integer other than 0 is true; "1"/"0" are written.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  std::vector<std::string> ReadSection(std::string_view section) const;        // key names
  std::vector<std::string> ReadSections() const;                               // section names
  std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "key=value"
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view ident);
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  // Adds an empty section unless it exists.
  void EnsureSection(std::string_view section);

  // Writes pending changes.  True when nothing was pending or the write
  // succeeded; on failure the changes stay pending and LastError says why.
  bool UpdateFile();
  bool Modified() const { return modified_; }
  // Rereads the file, dropping pending changes.
  void Reload();
  const std::string& LastError() const { return lastError_; }
  // The file's text as UpdateFile would write it.
  std::string Contents() const;

  // Integer text as the class library reads it; false when it is none.
  static bool ParseInteger(std::string_view text, int& value);

 private:
  struct Range {
    size_t header = 0;  // index of the section line
    size_t end = 0;     // one past its last line
  };
  bool FindSection(std::string_view section, Range& range) const;
  // Index of the key line in `range`, or npos.
  size_t FindKey(const Range& range, std::string_view ident) const;

  std::string fileName_;
  std::vector<std::string> lines_;
  bool modified_ = false;
  std::string lastError_;
};

}  // namespace qv
