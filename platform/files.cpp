#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/collation.h"
#include "platform/textutil.h"

namespace qv {

namespace {

thread_local std::string tLastError;

bool SetError(const std::string& what, const std::string& path, const std::string& why, int err) {
  tLastError = what + " " + path + ": " + why;
  errno = err;
  return false;
}

bool SetError(const std::string& what, const std::string& path, int err) {
  return SetError(what, path, std::strerror(err), err);
}

bool Injected(const std::function<bool(const std::string&)>& hook, const std::string& path) {
  return hook && hook(path);
}

bool HasDrive(std::string_view p) { return p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == ':'; }

bool HasHighBytes(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool LExists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::mutex gStateMutex;
std::string gDataFolder;                // guarded by gStateMutex
std::map<char, std::string> gDriveMap;  // guarded by gStateMutex

std::string DriveFolder(char letter) {
  char lower = static_cast<char>(letter | 0x20);
  {
    std::lock_guard<std::mutex> lock(gStateMutex);
    auto it = gDriveMap.find(lower);
    if (it != gDriveMap.end()) return it->second;
  }
  std::string dos = WinePrefix() + "/dosdevices/" + lower + ":";
  struct stat st;
  if (::stat(dos.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dos;
  return std::string();
}

// ---------------------------------------------------------------------------
// Folder listings for the case-insensitive lookup.
//
// Resolving a missing name means reading its folder.  Writing thousands of
// new files into one folder would read it once per file, so the names of
// recently read folders are kept, keyed by the folder as ToNativePath spells
// it, with the folder's identity and modification time.  A listing counts
// only while the folder is unchanged, and only when it was read in a later
// clock tick than the folder's last change (a change later in that same
// tick could leave the time as it was) or when that change was our own
// write.  Our writes through SafeFileWriter add their names to a current
// listing instead of dropping it, so a run of writes reads the folder about
// once; our other changes (delete, rename, folders) drop it.  Known limit: a
// change that another process makes to the folder within the same clock
// tick as one of our own writes there may be seen only once the folder
// changes again.

// A folder's stamp; a missing folder or another kind of entry stamps as missing.
TFileStamp StampOf(const std::string& folder) {
  TFileStamp s = FileStampOf(folder.empty() ? "." : folder);
  return s.Type == TFileStamp::Folder ? s : TFileStamp();
}

struct FolderListing {
  TFileStamp stamp;
  bool complete = false;         // see FindComponent
  std::uint64_t generation = 0;  // changes with every read and every own write
  TFileStamp ownStamp;           // the folder right after our last own write
  // Folded name -> the entry answering to it (the first in byte order).  An
  // entry in UTF-8 also answers under its Windows-1252 form.
  std::unordered_map<std::string, std::string> names;

  void Add(const std::string& name) {
    auto put = [&](std::string key) {
      auto [it, added] = names.try_emplace(std::move(key), name);
      if (!added && name < it->second) it->second = name;
    };
    std::string key = AnsiLowerCase(name);
    if (HasHighBytes(name)) {
      std::string alt = AnsiLowerCase(Utf8ToWin1252(name));
      if (alt != key) put(std::move(alt));
    }
    put(std::move(key));
  }
};

std::mutex gListingMutex;
std::unordered_map<std::string, FolderListing> gListings;  // guarded by gListingMutex
std::uint64_t gListingGeneration = 0;                      // guarded by gListingMutex
constexpr std::size_t kMaxListings = 64;

// The real name of `component` in `folder` ("" for the current folder), or
// empty when none answers.  Several candidates: the first in byte order.
std::string FindComponent(const std::string& folder, const std::string& component) {
  std::lock_guard<std::mutex> lock(gListingMutex);
  const FileTime before = FileClockNow();
  const TFileStamp now = StampOf(folder);
  auto it = gListings.find(folder);
  if (it == gListings.end() || !it->second.complete || !(it->second.stamp == now)) {
    DIR* d = now.Exists() ? ::opendir(folder.empty() ? "." : folder.c_str()) : nullptr;
    if (!d) {
      if (it != gListings.end()) gListings.erase(it);
      return std::string();
    }
    if (it == gListings.end() && gListings.size() >= kMaxListings) gListings.clear();
    FolderListing& l = gListings[folder];
    l.names.clear();
    l.stamp = now;
    l.complete = !StillTicking(now.Modified, before) || now == l.ownStamp;
    l.generation = ++gListingGeneration;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") l.Add(name);
    }
    ::closedir(d);
    it = gListings.find(folder);
  }
  auto found = it->second.names.find(AnsiLowerCase(component));
  return found == it->second.names.end() ? std::string() : found->second;
}

// Our own change to a folder other than a SafeFileWriter's: its listing goes.
void ForgetListing(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gListingMutex);
  gListings.erase(folder);
}

// A SafeFileWriter about to create its temporary file in `folder`: the
// listing's generation when the listing is current, else 0.
std::uint64_t BeginOwnWrite(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gListingMutex);
  auto it = gListings.find(folder);
  if (it == gListings.end() || !it->second.complete || !(it->second.stamp == StampOf(folder)))
    return 0;
  return it->second.generation;
}

// The writer's file `name` is in place: added to the listing when nothing
// else touched the listing since BeginOwnWrite, else the listing is read
// again at the next lookup.
void EndOwnWrite(const std::string& folder, const std::string& name, std::uint64_t generation) {
  std::lock_guard<std::mutex> lock(gListingMutex);
  auto it = gListings.find(folder);
  if (it == gListings.end()) return;
  const TFileStamp now = StampOf(folder);
  FolderListing& l = it->second;
  if (!now.Exists()) {
    gListings.erase(it);
    return;
  }
  if (generation != 0 && l.generation == generation) {
    l.Add(name);
    l.stamp = now;
  } else {
    l.complete = false;  // read again at the next lookup
  }
  l.generation = ++gListingGeneration;
  l.ownStamp = now;
}

// The folder part of a native path as ToNativePath spells the folders it
// walks ("" for the current folder), and the name.
std::pair<std::string, std::string> SplitNative(const std::string& native) {
  auto slash = native.rfind('/');
  if (slash == std::string::npos) return {std::string(), native};
  return {slash == 0 ? std::string("/") : native.substr(0, slash), native.substr(slash + 1)};
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Native write target: symbolic links are followed so that the link survives.
std::string WriteTarget(const std::string& native) {
  struct stat st;
  if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (std::string real = RealPath(native); !real.empty()) return real;
  }
  return native;
}

// Why a symbolic link at `native` cannot be written through; empty when
// there is no link there or it leads to something.  Replacing such a link
// with a plain file would lose where it pointed.
std::string BrokenLinkReason(const std::string& native, int& err) {
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  if (::stat(native.c_str(), &st) == 0) return {};
  err = errno;
  if (err == ELOOP) return "a symbolic link that loops (it is left as it is)";
  return "a symbolic link to a file that does not exist (it is left as it is)";
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Why a save may not replace what stands at its target; empty for a regular
// file.  A folder reads as the system's own error text.
std::string NotRegularFile(mode_t mode) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  const char* kind = S_ISFIFO(mode)                   ? "a named pipe"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "a special file";
  return std::string("not a regular file (") + kind + ")";
}

// Flushes a folder's entries (a rename into it) to the disk.  File systems
// that cannot flush a folder say EINVAL: nothing to do there.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

// "NAME.~PID_N", the temporary file of a SafeFileWriter: the writer's pid.
bool IsTemporaryName(std::string_view name, pid_t& pid) {
  const std::size_t mark = name.rfind(".~");
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view tail = name.substr(mark + 2);
  const std::size_t bar = tail.find('_');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == tail.size()) return false;
  auto digits = [](std::string_view d) { return std::all_of(d.begin(), d.end(), IsAsciiDigit); };
  int value = 0;
  if (!digits(tail.substr(0, bar)) || !digits(tail.substr(bar + 1)) ||
      !ParseInt(tail.substr(0, bar), value) || value <= 0)
    return false;
  pid = value;
  return true;
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes from `folder` the temporary files of `name` ("NAME.~PID_N") whose
// writer no longer runs: what a save of that file killed midway left behind.
// The folder is read once per run (a later save of another file there takes
// its own stale files from that reading); a file of another name, or of a
// writer that still runs, stays.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  static std::mutex mutex;
  // A folder by its name and identity: a folder made anew is another one.
  using FolderKey = std::tuple<std::string, dev_t, ino_t>;
  static std::map<FolderKey, std::vector<std::string>> staleIn;  // guarded by mutex
  const std::string dir = folder.empty() ? "." : folder;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return;
  std::vector<std::string> ours;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto [at, fresh] = staleIn.try_emplace(FolderKey{folder, st.st_dev, st.st_ino});
    std::vector<std::string>& stale = at->second;
    if (fresh) {
      if (DIR* d = ::opendir(dir.c_str())) {
        const pid_t self = ::getpid();
        while (dirent* e = ::readdir(d)) {
          pid_t pid = 0;
          if (IsTemporaryName(e->d_name, pid) && pid != self && !ProcessRuns(pid))
            stale.emplace_back(e->d_name);
        }
        ::closedir(d);
      }
    }
    const auto isOurs = [&](const std::string& temp) {
      return temp.size() > name.size() + 2 && temp.compare(0, name.size(), name) == 0 &&
             temp.compare(name.size(), 2, ".~") == 0 &&
             temp.find(".~", name.size() + 2) == std::string::npos;
    };
    for (const std::string& temp : stale)
      if (isOurs(temp)) ours.push_back(temp);
    std::erase_if(stale, isOurs);
  }
  bool removed = false;
  for (const std::string& temp : ours) {
    const std::string path = JoinPath(folder, temp);
    struct stat entry;
    if (::lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && ::unlink(path.c_str()) == 0)
      removed = true;
  }
  if (removed) ForgetListing(folder);
}

}  // namespace

// ---------------------------------------------------------------------------

FileFaultHooks& FileFaults() {
  static FileFaultHooks hooks;
  return hooks;
}

ScopedFileFaults::ScopedFileFaults(FileFaultHooks hooks) : saved_(FileFaults()) {
  FileFaults() = std::move(hooks);
}

ScopedFileFaults::~ScopedFileFaults() { FileFaults() = std::move(saved_); }

const std::string& LastFileError() { return tLastError; }

// ---------------------------------------------------------------------------

TMappedFile::~TMappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

bool TMappedFile::Open(const std::string& path) {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  const std::string native = ToNativePath(path);
  if (Injected(FileFaults().FailOpen, native)) return SetError("Cannot open", native, EACCES);
  // Not waiting for a writer: a named pipe is refused below.
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SetError("Cannot open", native, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return SetError("Cannot map", native, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return SetError("Cannot map", native, NotRegularFile(st.st_mode), EINVAL);
  }
  if (st.st_size <= 0) {
    ::close(fd);
    return SetError("Cannot map", native, "no size", EINVAL);
  }
  void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  const int err = errno;
  ::close(fd);
  if (p == MAP_FAILED) return SetError("Cannot map", native, err);
  data_ = static_cast<char*>(p);
  size_ = static_cast<size_t>(st.st_size);
  ::madvise(data_, size_, MADV_SEQUENTIAL);
  return true;
}

void TMappedFile::Release(size_t pos) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t end = std::min(pos, size_) / page * page;
  if (end > 0) ::madvise(data_, end, MADV_DONTNEED);
}

bool ReadFileBytes(const std::string& path, std::string& out) {
  return ReadFileBytes(path, out, nullptr);
}

bool ReadFileBytes(const std::string& path, std::string& out, const TReadProgress& progress) {
  out.clear();
  std::string native = ToNativePath(path);
  if (Injected(FileFaults().FailOpen, native)) return SetError("Cannot open", native, EACCES);
  // Not waiting for a writer: a named pipe, like any file that is not a
  // regular one (a device that never ends), is refused below.
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      return SetError("Cannot read", native, NotRegularFile(st.st_mode), err);
    return SetError("Cannot open", native, err);
  }
  struct stat before;
  if (::fstat(fd, &before) != 0) {
    const int err = errno;
    ::close(fd);
    return SetError("Cannot read", native, err);
  }
  if (const std::string why = NotRegularFile(before.st_mode); !why.empty()) {
    ::close(fd);
    return SetError("Cannot read", native, why, S_ISDIR(before.st_mode) ? EISDIR : EINVAL);
  }
  // Read straight into the string: the size it tells, and one byte more to
  // see the end (or a file that grew).
  size_t got = 0;
  const size_t expected = static_cast<size_t>(before.st_size > 0 ? before.st_size : 0) + 1;
  out.reserve(expected);
  // A big file's buffer in large pages where the system offers them: one
  // fault per 2 MB instead of 512.
  constexpr std::uintptr_t kLargePage = 2u << 20;
  if (expected >= 4 * kLargePage) {
    const auto from =
        (reinterpret_cast<std::uintptr_t>(out.data()) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(out.data()) + expected) & ~(kLargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  out.resize(expected);
  for (;;) {
    if (got == out.size()) out.resize(out.size() + 65536);
    const size_t want = progress ? std::min(out.size() - got, kReadProgressStep) : out.size() - got;
    ssize_t n = ::read(fd, out.data() + got, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      out.clear();
      return SetError("Cannot read", native, err);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (progress) progress(got, expected - 1);
  }
  out.resize(got);
  // A file written while it was read (in place, by another program) may
  // have given a mix of old and new bytes, or a part of them.
  struct stat after;
  const bool same = ::fstat(fd, &after) == 0 && after.st_size == before.st_size &&
                    static_cast<std::uint64_t>(before.st_size) == out.size() &&
                    after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                    after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
  ::close(fd);
  if (!same) {
    out.clear();
    return SetError("Cannot read", native, kFileChangedWhileRead, EAGAIN);
  }
  return true;
}

bool WriteFileBytes(const std::string& path, std::string_view data, TWriteSync sync) {
  SafeFileWriter w;
  return w.Open(path, sync) && w.Write(data) && w.Commit();
}

// ---------------------------------------------------------------------------

SafeFileWriter::~SafeFileWriter() { Abort(); }

bool SafeFileWriter::Fail(const std::string& what, int err) {
  failed_ = true;
  Abort();
  return SetError(what, target_, err);
}

bool SafeFileWriter::CheckTarget() {
  struct stat st;
  if (::stat(target_.c_str(), &st) != 0) return true;  // a new file
  const std::string why = NotRegularFile(st.st_mode);
  if (!why.empty()) {
    failed_ = true;
    Abort();
    return SetError("Cannot write", target_, why, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  if (!(st.st_mode & S_IWUSR)) return Fail("Cannot write read-only file", EACCES);
  keepMode_ = true;
  mode_ = st.st_mode & 07777;
  return true;
}

bool SafeFileWriter::Open(const std::string& path, TWriteSync sync) {
  Abort();
  failed_ = false;
  durable_ = sync == TWriteSync::Durable;
  const std::string native = ToNativePath(path);
  int linkError = 0;
  if (const std::string why = BrokenLinkReason(native, linkError); !why.empty()) {
    failed_ = true;
    return SetError("Cannot write", native, why, linkError);
  }
  target_ = WriteTarget(native);
  if (target_.empty()) return Fail("Cannot write", ENOENT);
  keepMode_ = false;
  if (!CheckTarget()) return false;
  if (Injected(FileFaults().FailOpen, target_)) return Fail("Cannot create", EACCES);
  const auto [folder, targetName] = SplitNative(target_);
  RemoveStaleTemporaries(folder, targetName);
  listingTicket_ = BeginOwnWrite(folder);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = target_ + ".~" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    int err = errno;
    temp_.clear();
    return Fail("Cannot create", err);
  }
  if (keepMode_ && ::fchmod(fd_, mode_) != 0) return Fail("Cannot set permissions of", errno);
  return true;
}

bool SafeFileWriter::WriteOut(std::string_view data) {
  if (Injected(FileFaults().FailWrite, target_)) return Fail("Cannot write", EIO);
  if (!WriteAll(fd_, data.data(), data.size())) return Fail("Cannot write", errno);
  return true;
}

bool SafeFileWriter::Flush() {
  if (buffer_.empty()) return true;
  if (!WriteOut(buffer_)) return false;
  buffer_.clear();
  return true;
}

bool SafeFileWriter::Write(std::string_view data) {
  if (failed_ || fd_ < 0) return false;
  // A piece as big as the buffer goes to the file as it stands, not through
  // a copy.
  if (data.size() >= kWriteBuffer) return Flush() && WriteOut(data);
  buffer_.append(data);
  return buffer_.size() < kWriteBuffer || Flush();
}

bool SafeFileWriter::Commit() {
  if (failed_ || fd_ < 0) return false;
  if (!Flush()) return false;
  if (durable_) {
    if (Injected(FileFaults().FailWrite, target_)) return Fail("Cannot write", EIO);
    if (::fsync(fd_) != 0) return Fail("Cannot write", errno);
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail("Cannot write", errno);
  // What stands at the target may have changed since Open.
  if (!CheckTarget()) return false;
  if (Injected(FileFaults().FailRename, target_)) return Fail("Cannot replace", EACCES);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail("Cannot replace", errno);
  temp_.clear();
  auto [folder, name] = SplitNative(target_);
  EndOwnWrite(folder, name, listingTicket_);
  // The new file is in place; only a power loss could still undo the rename.
  if (durable_) {
    if (const int err = SyncFolder(folder))
      return SetError("Cannot flush the folder of", target_, err);
  }
  return true;
}

void SafeFileWriter::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  buffer_.clear();
}

// ---------------------------------------------------------------------------

namespace {

// The heap grows by at least this much more than a request needs while a
// TBulkLoadMemory lives; the allocator's documented default otherwise.
constexpr int kBulkHeapStep = 64 << 20;
constexpr int kDefaultHeapStep = 128 * 1024;
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

std::uintptr_t HeapEnd() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

}  // namespace

TBulkLoadMemory::TBulkLoadMemory() : marked_(HeapEnd()) {
  ::mallopt(M_TOP_PAD, kBulkHeapStep);
  Poll();
}

TBulkLoadMemory::~TBulkLoadMemory() { ::mallopt(M_TOP_PAD, kDefaultHeapStep); }

void TBulkLoadMemory::Poll() {
  const std::uintptr_t end = HeapEnd();
  if (end <= marked_) {
    marked_ = end;  // the heap shrank (or stayed)
    return;
  }
  // Only whole large pages inside the new part: a page partly below it may
  // already hold small pages.
  const std::uintptr_t from = (marked_ + kLargePage - 1) & ~(kLargePage - 1);
  if (end > from) ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  marked_ = end;
}

// ---------------------------------------------------------------------------

std::string ProgramFolder() {
  static const std::string folder = [] {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string("./");
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
  }();
  return folder;
}

std::string DataFolder() {
  {
    std::lock_guard<std::mutex> lock(gStateMutex);
    if (!gDataFolder.empty()) return gDataFolder;
  }
  return ProgramFolder();
}

void SetDataFolder(const std::string& folder) {
  std::string f = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
  std::lock_guard<std::mutex> lock(gStateMutex);
  gDataFolder = f;
}

std::string GetCurrentDir() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

bool SetCurrentDir(const std::string& path) {
  std::string native = ToNativePath(path);
  if (::chdir(native.c_str()) != 0) return SetError("Cannot change to folder", native, errno);
  return true;
}

std::string HomeFolder() {
  std::string home = Getenv("HOME");
  if (!home.empty()) return StripTrailingSlashes(home);
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
    return StripTrailingSlashes(result->pw_dir);
  return "/";
}

std::string WinePrefix() {
  std::string prefix = Getenv("WINEPREFIX");
  if (!prefix.empty()) return StripTrailingSlashes(prefix);
  return HomeFolder() + "/.wine";
}

std::string ConfigFolder() {
  std::string config = Getenv("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') return StripTrailingSlashes(config);
  return HomeFolder() + "/.config";
}

std::string UserDataFolder() {
  std::string data = Getenv("XDG_DATA_HOME");
  if (data.empty() || data[0] != '/') data = HomeFolder() + "/.local/share";
  return StripTrailingSlashes(data) + "/Quorvel";
}

// ---------------------------------------------------------------------------

namespace {

// Index of the character after the last separator or drive colon.
size_t NameStart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (IsPathDelimiterChar(c)) return i;
    if (c == ':' && i == 2 && IsAsciiLetter(path[0])) return i;
  }
  return 0;
}

}  // namespace

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileDir(std::string_view path) {
  size_t n = NameStart(path);
  std::string_view dir = path.substr(0, n);
  if (n > 1 && IsPathDelimiterChar(dir.back()) && !(n == 3 && HasDrive(path))) dir.remove_suffix(1);
  return std::string(dir);
}

std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t start = NameStart(path);
  auto dot = path.substr(start).rfind('.');
  std::string_view stem = dot == std::string_view::npos ? path : path.substr(0, start + dot);
  return std::string(stem) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  if (path.empty() || IsPathDelimiterChar(path.back())) return std::string(path);
  auto last = path.find_last_of("\\/");
  char sep = last != std::string_view::npos ? path[last]
                                            : (path.size() == 2 && HasDrive(path) ? '\\' : '/');
  return std::string(path) + sep;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  if (path.size() > 1 && IsPathDelimiterChar(path.back())) path.remove_suffix(1);
  return std::string(path);
}

// ---------------------------------------------------------------------------

namespace {

bool WildMatch(std::string_view name, std::string_view mask) {
  size_t n = 0, m = 0;
  size_t starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == '?' || AnsiLowerChar(static_cast<unsigned char>(mask[m])) ==
                                      AnsiLowerChar(static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (WildMatch(name, mask)) return true;
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
    return name.find('.') == std::string_view::npos &&
           WildMatch(name, mask.substr(0, mask.size() - 2));
  if (mask.size() >= 2 && mask.back() == '.' && mask[mask.size() - 2] != '.')
    return name.find('.') == std::string_view::npos &&
           WildMatch(name, mask.substr(0, mask.size() - 1));
  return false;
}

// ---------------------------------------------------------------------------

void SetDriveMapping(char letter, const std::string& folder) {
  char lower = static_cast<char>(letter | 0x20);
  std::lock_guard<std::mutex> lock(gStateMutex);
  if (folder.empty())
    gDriveMap.erase(lower);
  else
    gDriveMap[lower] = StripTrailingSlashes(folder);
}

void ClearDriveMappings() {
  std::lock_guard<std::mutex> lock(gStateMutex);
  gDriveMap.clear();
}

std::string ToNativePath(std::string_view path) {
  if (path.empty()) return std::string();
  bool drive = HasDrive(path);
  if (!drive && path.find('\\') == std::string_view::npos) {
    std::string p(path);
    if (LExists(p)) return p;
  }
  // Separators converted, doubled ones collapsed, the drive replaced.
  std::string root;
  std::string_view rest = path;
  if (drive) {
    root = StripTrailingSlashes(DriveFolder(path[0]));
    if (root == "/") root.clear();
    rest = path.substr(2);
  }
  std::string converted = root;
  if (drive) converted += '/';
  for (char c : rest) {
    char ch = c == '\\' ? '/' : c;
    if (ch == '/' && !converted.empty() && converted.back() == '/') continue;
    converted += ch;
  }
  if (converted.empty()) return converted;
  if (LExists(converted)) return converted;

  // Walk the components below the root, resolving each one that is missing.
  bool absolute = converted[0] == '/';
  bool trailing = converted.size() > 1 && converted.back() == '/';
  std::string current = absolute ? "/" : "";
  size_t pos = absolute ? 1 : 0;
  if (!root.empty()) {
    current = root;
    pos = root.size() + 1;
  }
  bool resolving = true;
  while (pos < converted.size()) {
    size_t next = converted.find('/', pos);
    if (next == std::string::npos) next = converted.size();
    std::string component = converted.substr(pos, next - pos);
    pos = next + 1;
    if (component.empty()) continue;
    std::string candidate = JoinPath(current, component);
    if (resolving && component != "." && component != ".." && !LExists(candidate)) {
      std::string real = FindComponent(current, component);
      if (real.empty())
        resolving = false;
      else
        candidate = JoinPath(current, real);
    }
    current = candidate;
  }
  if (trailing && !current.empty() && current.back() != '/') current += '/';
  return current;
}

// ---------------------------------------------------------------------------

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(ToNativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(ToNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  std::string native = ToNativePath(path);
  if (native.empty()) return SetError("Cannot create folder", path, EINVAL);
  size_t pos = native[0] == '/' ? 1 : 0;
  for (;;) {
    size_t next = native.find('/', pos);
    std::string part = native.substr(0, next);
    struct stat st;
    if (!part.empty() && ::stat(part.c_str(), &st) != 0) {
      if (::mkdir(part.c_str(), 0777) == 0) {
        ForgetListing(SplitNative(part).first);
      } else if (errno != EEXIST) {
        return SetError("Cannot create folder", part, errno);
      }
    } else if (!part.empty() && !S_ISDIR(st.st_mode)) {
      return SetError("Cannot create folder", part, ENOTDIR);
    }
    if (next == std::string::npos || next + 1 >= native.size()) break;
    pos = next + 1;
  }
  return true;
}

bool RemoveDir(const std::string& path) {
  std::string native = ToNativePath(path);
  if (::rmdir(native.c_str()) != 0) return SetError("Cannot remove folder", native, errno);
  ForgetListing(SplitNative(StripTrailingSlashes(native)).first);
  ForgetListing(StripTrailingSlashes(native));
  return true;
}

bool DeleteFile(const std::string& path) {
  std::string native = ToNativePath(path);
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return SetError("Cannot delete", native, errno);
  if (S_ISDIR(st.st_mode)) return SetError("Cannot delete", native, EISDIR);
  if (::unlink(native.c_str()) != 0) return SetError("Cannot delete", native, errno);
  ForgetListing(SplitNative(native).first);
  return true;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
  std::string from = ToNativePath(oldName);
  std::string to = ToNativePath(newName);
  struct stat a, b;
  if (::lstat(from.c_str(), &a) != 0) return SetError("Cannot rename", from, errno);
  if (::lstat(to.c_str(), &b) == 0) {
    // A new name that differs only in case resolves to the file itself: keep
    // the name as written, like Windows.
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino)
      return SetError("Cannot rename " + from + " to", to, EEXIST);
    to = JoinPath(ToNativePath(ExtractFilePath(newName)), ExtractFileName(newName));
    if (to == from) return true;
  }
  if (Injected(FileFaults().FailRename, to))
    return SetError("Cannot rename " + from + " to", to, EACCES);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS)
      return SetError("Cannot rename " + from + " to", to, errno);
    if (::rename(from.c_str(), to.c_str()) != 0)
      return SetError("Cannot rename " + from + " to", to, errno);
  }
  ForgetListing(SplitNative(from).first);
  ForgetListing(SplitNative(to).first);
  return true;
}

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists) {
  if (failIfExists && LExists(ToNativePath(target)))
    return SetError("Cannot copy to", ToNativePath(target), EEXIST);
  std::string data;
  if (!ReadFileBytes(source, data)) return false;
  return WriteFileBytes(target, data);
}

bool FileIsReadOnly(const std::string& path) {
  struct stat st;
  return ::stat(ToNativePath(path).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

bool SetFileReadOnly(const std::string& path, bool readOnly) {
  std::string native = ToNativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return SetError("Cannot change", native, errno);
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (::chmod(native.c_str(), mode) != 0) return SetError("Cannot change", native, errno);
  return true;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st;
  if (::stat(ToNativePath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

TFileStamp FileStampOf(const std::string& nativePath) {
  TFileStamp s;
  struct stat st;
  if (::stat(nativePath.c_str(), &st) != 0) return s;
  s.Type = S_ISREG(st.st_mode)   ? TFileStamp::File
           : S_ISDIR(st.st_mode) ? TFileStamp::Folder
                                 : TFileStamp::Other;
  s.Device = static_cast<std::uint64_t>(st.st_dev);
  s.Inode = static_cast<std::uint64_t>(st.st_ino);
  s.Size = static_cast<std::int64_t>(st.st_size);
  s.Modified = {static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
  s.StatusChanged = {static_cast<std::int64_t>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
  return s;
}

std::string RealPath(const std::string& nativePath) {
  char* real = ::realpath(nativePath.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out(real);
  std::free(real);
  return out;
}

FileTime FileClockNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return {now.tv_sec, now.tv_nsec};
}

bool StillTicking(FileTime stamp, FileTime before) {
  const std::int64_t age = (before.Sec - stamp.Sec) * 1000000000LL + (before.Nsec - stamp.Nsec);
  return stamp.Nsec == 0 ? age < 2000000000LL : age <= 0;
}

std::vector<FoundFile> FindFiles(const std::string& folder, std::string_view mask) {
  std::vector<FoundFile> found;
  std::string native = folder.empty() ? std::string(".") : ToNativePath(folder);
  DIR* d = ::opendir(native.c_str());
  if (!d) {
    SetError("Cannot list", native, errno);
    return found;
  }
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !MatchesMask(name, mask)) continue;
    struct stat st;
    bool isDir = ::stat(JoinPath(native, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    found.push_back({std::move(name), isDir});
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
    int c = CompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return found;
}

}  // namespace qv
