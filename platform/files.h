// Files and paths.
//
// Stored paths may use "\" and drive letters ("C:\Lib\Comps.tpc").  Every
// function here that touches the disk converts its path with ToNativePath:
// "\" becomes "/", a drive letter maps through the drive map, and when the
// exact name is missing each component is resolved ignoring letter case
// (Windows semantics on a case-sensitive file system; the names of recently
// read folders are kept, so thousands of new files in one folder cost one
// read of it).  Relative paths resolve against the current folder.
//
// Files are bytes: no code-page conversion on read or write.  Writes go to a
// temporary file "NAME.~PID_N" in the target's folder and are renamed onto the
// target, so a failed write never destroys the previous file; the file is
// flushed to the disk before the rename and the folder after it, so a power
// loss leaves the old or the new file, never an empty one.  Only a regular
// file (or a symbolic link to one, which is written through) is ever
// replaced: a folder, device, named pipe or socket is refused.  A file whose
// owner write bit is clear counts as read-only and is never overwritten.  A
// write removes the temporary files of its own target that writers of ended
// processes left (a save killed midway); the folder is read for them once a
// run.
//
// Failures return false (or an empty/negative result); LastFileError() then
// holds a one-line description for a log line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Fault injection.  Tests run as root, which ignores permission bits, so they
// make the file layer fail on purpose: a predicate returning true for a native
// path makes that operation fail with EACCES.  Set them only while no other
// thread uses the file layer; ScopedFileFaults restores the previous hooks.
struct FileFaultHooks {
  std::function<bool(const std::string& path)> FailOpen;  // opening for read or write
  // Writing data and flushing it to the disk (path = the target).
  std::function<bool(const std::string& path)> FailWrite;
  std::function<bool(const std::string& path)> FailRename;  // renaming onto the target
};
FileFaultHooks& FileFaults();

class ScopedFileFaults {
 public:
  explicit ScopedFileFaults(FileFaultHooks hooks);
  ~ScopedFileFaults();
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

 private:
  FileFaultHooks saved_;
};

// Description of the last failure of this thread's file operations.
const std::string& LastFileError();

// ---------------------------------------------------------------------------
// Whole-file access.

// Reads the whole of a regular file.  False (and `out` cleared) when it cannot
// be opened or read, is not a regular file (a folder, a device, a named pipe)
// or changed while it was read (LastFileError then ends in
// kFileChangedWhileRead).
bool ReadFileBytes(const std::string& path, std::string& out);
// The same, telling `progress` the bytes read so far and the file's size
// after each piece of kReadProgressStep bytes (a big file takes a while).
using TReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
inline constexpr std::size_t kReadProgressStep = 8u << 20;
bool ReadFileBytes(const std::string& path, std::string& out, const TReadProgress& progress);
inline constexpr char kFileChangedWhileRead[] = "the file changed while it was read";
// A regular file's bytes mapped read-only, for a reader that goes through a
// big file once: no copy of it is made in memory, and what was read can be
// handed back as the reader moves on.
class TMappedFile {
 public:
  TMappedFile() = default;
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // False (LastFileError set) when the file cannot be opened or mapped, is
  // not a regular file or tells no size (empty, or made as it is read): read
  // such a file as a stream.
  bool Open(const std::string& path);
  std::string_view Bytes() const { return {data_, size_}; }
  // Hands back the memory that holds the bytes before `pos` (whole pages; they
  // stay readable, and are read from the file again when touched).
  void Release(size_t pos);

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// How a write reaches the disk.  Durable flushes the file before the rename
// and its folder after it, which costs milliseconds per file: what an author
// wrote (projects, settings) is Durable.  Fast leaves the flush to the system,
// for many files that can be made again (the pages of an export).
enum class TWriteSync { Durable, Fast };

// Writes `data` to a temporary file beside `path`, checks every write, the
// flush and the close, then renames it onto `path`.  On failure the old file
// is untouched.  An existing target keeps its permission bits; a read-only
// target or one that is not a regular file is refused.
bool WriteFileBytes(const std::string& path, std::string_view data,
                    TWriteSync sync = TWriteSync::Durable);

// Streaming form of WriteFileBytes for output written piece by piece: nothing
// replaces the target until Commit succeeds; destroying an uncommitted writer
// removes its temporary file.  A failed Write makes every later call fail.
class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  bool Open(const std::string& path, TWriteSync sync = TWriteSync::Durable);
  bool Write(std::string_view data);
  bool Commit();
  void Abort();
  bool IsOpen() const { return fd_ >= 0; }
  // Native path of the target (valid after Open).
  const std::string& FileName() const { return target_; }

 private:
  static constexpr size_t kWriteBuffer = 65536;
  bool WriteOut(std::string_view data);
  bool Flush();
  bool CheckTarget();
  bool Fail(const std::string& what, int err);

  int fd_ = -1;
  bool failed_ = false;
  bool durable_ = true;
  bool keepMode_ = false;
  unsigned mode_ = 0;
  std::string target_;
  std::string temp_;
  std::string buffer_;
  std::uint64_t listingTicket_ = 0;  // see the folder listings in files.cpp
};

// ---------------------------------------------------------------------------
// Memory for a big load.

// While a scope lives, the heap of the thread's allocator grows in large steps
// and what it grows by is marked for large pages (2 MB where the system offers
// them to a process that asks): loading a project of tens of megabytes touches
// every new page once, and a large page costs one fault where 512 small ones
// cost 512.  Poll() marks what the heap grew by since the last call; call it
// every few kilobytes of the load.  The memory itself, and what is stored in
// it, are as without the scope.  One scope at a time, on the GUI thread (the
// one whose allocations grow the program's main heap); the growth step goes
// back to the allocator's default when it ends.
class TBulkLoadMemory {
 public:
  TBulkLoadMemory();
  ~TBulkLoadMemory();
  TBulkLoadMemory(const TBulkLoadMemory&) = delete;
  TBulkLoadMemory& operator=(const TBulkLoadMemory&) = delete;
  void Poll();

 private:
  std::uintptr_t marked_ = 0;  // the heap's end when last marked
};

// ---------------------------------------------------------------------------
// Folders of the program.

// Folder of the running executable (from /proc/self/exe), ending in "/".
std::string ProgramFolder();
// Folder of the files the program ships beside itself; the program folder
// unless set (tests point it at their fixtures).  Ends in "/".
std::string DataFolder();
void SetDataFolder(const std::string& folder);  // empty: back to the program folder

// The process's current folder (no trailing separator) and changing it.
// The current folder is shared by every thread: call SetCurrentDir only from
// the GUI thread, never from a worker.
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& path);

// Remembers the current folder and changes it to `folder` (nothing when it
// is empty or cannot be entered); the remembered folder comes back when the
// scope ends, on every way out.  GUI thread only, like SetCurrentDir.
class TCurrentDirScope {
 public:
  explicit TCurrentDirScope(const std::string& folder) : saved_(GetCurrentDir()) {
    if (!folder.empty()) SetCurrentDir(folder);
  }
  ~TCurrentDirScope() { SetCurrentDir(saved_); }
  TCurrentDirScope(const TCurrentDirScope&) = delete;
  TCurrentDirScope& operator=(const TCurrentDirScope&) = delete;

 private:
  std::string saved_;
};

// The user's home folder, the Wine prefix ($WINEPREFIX, else ~/.wine) and the
// per-user configuration folder ($XDG_CONFIG_HOME when absolute, else
// ~/.config); none ends in "/".  Read from the environment at each call.
std::string HomeFolder();
std::string WinePrefix();
std::string ConfigFolder();
// The per-user data folder of the program: "$XDG_DATA_HOME/Quorvel" when that
// variable is absolute, else "~/.local/share/Quorvel"; no trailing "/".
std::string UserDataFolder();

// ---------------------------------------------------------------------------
// Path names.  These only look at the text; "\" and "/" both separate, so they
// work on stored and native paths alike.

// Everything up to and including the last separator (or the drive's ":").
std::string ExtractFilePath(std::string_view path);
// ExtractFilePath without its trailing separator, except for a root ("/", "C:\").
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileName(std::string_view path);
// The extension with its dot (".tpc"); empty when the name holds no dot.
std::string ExtractFileExt(std::string_view path);
// `ext` includes its dot; an empty `ext` removes the extension.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// Appends a separator unless the path already ends in one: the path's own last
// separator, "/" when it holds none.  An empty path stays empty.
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
inline bool IsPathDelimiterChar(char c) { return c == '\\' || c == '/'; }

// Windows file-name wildcards: "*" any run, "?" one character, letter case
// ignored (Windows-1252 folding); a final ".*" also matches names without a
// dot ("*.*" matches everything) and a final "." matches names without one.
bool MatchesMask(std::string_view name, std::string_view mask);

// ---------------------------------------------------------------------------
// Drive letters.  "X:" maps to the folder set here; otherwise to
// WinePrefix()/dosdevices/x: when that exists; otherwise to "/".
void SetDriveMapping(char letter, const std::string& folder);  // empty folder removes it
void ClearDriveMappings();

// A stored path as a native one: separators converted, the drive mapped, and
// when the exact path does not exist each component resolved ignoring case.
// Components that cannot be resolved stay as written (so a new file in an
// existing folder gets that folder's real name).
std::string ToNativePath(std::string_view path);

// ---------------------------------------------------------------------------
// File operations (paths as stored or native).

bool FileExists(const std::string& path);  // exists and is not a folder
bool DirectoryExists(const std::string& path);
bool ForceDirectories(
    const std::string& path);             // creates missing folders; true when it exists afterwards
bool RemoveDir(const std::string& path);  // an empty folder only
bool DeleteFile(const std::string& path);  // not a folder
// Fails when `newName` exists (another file), like Windows.
bool RenameFile(const std::string& oldName, const std::string& newName);
// Copies the bytes through WriteFileBytes (so a failed copy leaves the target
// as it was).  With failIfExists an existing target is an error.
bool CopyFile(const std::string& source, const std::string& target, bool failIfExists = false);
// Read-only means the owner write bit is clear.  A missing file is not read-only.
bool FileIsReadOnly(const std::string& path);
bool SetFileReadOnly(const std::string& path, bool readOnly);
// Size in bytes, -1 when missing.
std::int64_t FileSize(const std::string& path);

// A modification time, and the coarse clock that file systems stamp changes
// with.  A stamp proves that the next change shows only once the clock has
// moved past it: StillTicking is true when a change made after `before` could
// still get the time `stamp` (on a file system that keeps whole seconds, two
// seconds, as some round to two of them).
struct FileTime {
  std::int64_t Sec = 0;
  long Nsec = 0;
  bool operator==(const FileTime&) const = default;
};
FileTime FileClockNow();
bool StillTicking(FileTime stamp, FileTime before);

// What the entry at a native path (no conversion; symbolic links followed)
// looks like now: its kind, its identity (device and inode: a file renamed
// onto the path is a new one), size and modification time.  Equal stamps
// mean no change that these show: a change within the clock tick of the
// time (see StillTicking) may not show, nor one that keeps size and time,
// which the status change time (not compared) may catch.  One stat call.
struct TFileStamp {
  enum Kind : std::uint8_t { Missing, File, Folder, Other };
  Kind Type = Missing;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  FileTime Modified;
  FileTime StatusChanged;
  bool Exists() const { return Type != Missing; }
  bool operator==(const TFileStamp& other) const {
    return Type == other.Type && Device == other.Device && Inode == other.Inode &&
           Size == other.Size && Modified == other.Modified;
  }
};
TFileStamp FileStampOf(const std::string& nativePath);
// The path of the file or folder a native path names, symbolic links
// followed, absolute; empty when it does not exist.
std::string RealPath(const std::string& nativePath);

struct FoundFile {
  std::string Name;  // name only, as on disk
  bool IsFolder = false;
};
// Entries of `folder` (stored or native) whose names match `mask`, without "."
// and "..", sorted by name ignoring case.  Empty when the folder is missing.
std::vector<FoundFile> FindFiles(const std::string& folder, std::string_view mask);

}  // namespace qv
