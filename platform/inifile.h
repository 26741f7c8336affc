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
// Every change goes to the file at once: the write reads the file again when
// it changed on disk since this object last read it, applies the one change,
// and replaces the file through a temporary file and a rename (so the old file
// survives a failure); a change that leaves the text as it was writes nothing.
// Several objects on one file therefore never lose each other's changes, and
// every read sees the file's current content: it is read again whenever its
// identity, size or modification time changed, or when it was last read
// within the same clock tick as its last change.  Writes of objects in this
// process are serialised; writers in other processes can still interleave
// with a write (no file locking).
//
// A write that fails (the file layer refused, or an existing file could not be
// read first) does not raise: the change stays pending in this object, its
// reads see it, LastError says why and Modified is true.  The next write or
// UpdateFile tries again, applying the pending changes to the file as it is
// then; the destructor tries a last time and ignores failure; Reload drops
// them.  Code that must know whether its settings reached the disk checks
// UpdateFile (or Modified) after writing.  Not thread-safe: one object per
// thread (several objects on one file in several threads are fine).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qv {

class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Reads `fileName` (stored or native path); a missing or unreadable file
  // reads as empty.  A file that exists but cannot be read is never written.
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view def) const;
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

  // Writes the changes whose write failed.  True when nothing was pending or
  // the write succeeded; on failure the changes stay pending and LastError
  // says why.
  bool UpdateFile();
  // True while changes are pending (a write failed).
  bool Modified() const { return !pending_.empty(); }
  // Rereads the file, dropping pending changes.
  void Reload();
  // Why the last write failed; cleared by a successful one.
  const std::string& LastError() const { return lastError_; }
  // The file's current text with the pending changes, as a write would store it.
  std::string Contents() const;

  // Integer text as the class library reads it; false when it is none.
  static bool ParseInteger(std::string_view text, int& value);

 private:
  // One change as the write methods make it, kept to be applied again to a
  // file that changed on disk while its write was pending.
  struct Change {
    enum class Kind { Write, EraseSection, DeleteKey, EnsureSection } kind;
    std::string section;
    std::string ident;
    std::string stored;  // value as written to the line (Write only)
  };
  // Reads the file again when it may have changed since the last read, then
  // applies the pending changes.
  void Sync() const;
  void Load() const;
  // Applies `change` (after reading the file again if needed) and writes.
  void Commit(Change change);
  // Writes lines_; the caller holds the write lock and has synced.
  bool WritePending();

  std::string fileName_;
  std::vector<Change> pending_;
  std::string lastError_;
  // The file as last read plus the pending changes.
  mutable std::vector<std::string> lines_;
  mutable std::string native_;     // the path lines_ was read from
  mutable TFileStamp stamp_;       // the file when it was last read or written
  mutable bool firm_ = false;      // stamp_ is certain to change with the file
  mutable std::string readError_;  // why an existing file could not be read
};

}  // namespace qv
