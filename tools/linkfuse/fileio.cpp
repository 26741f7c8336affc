/*
 * Reads and replaces whole files through POSIX descriptors and works out file names from plain
 * strings. Reading accepts only regular files and hands back their raw bytes. Writing first
 * settles the real destination and its permission bits, then fills a temporary file beside it and
 * renames that into place as the last step. The name helpers look at the text alone and take both
 * slash kinds as separators, so they serve Windows and Unix paths.
 */
#include "tools/linkfuse/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace qv {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One write may take only part of the bytes, so the rest is offered again until nothing is left; a
// call interrupted by a signal before it wrote anything is repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  bytes.clear();
  // Without O_NONBLOCK a named pipe would wait for a writer in open; it and
  // any device (one that never ends, like /dev/zero) are refused below.
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // From here f owns fd, and every later return closes both; only a failed fdopen leaves fd to be
  // closed by hand.
  FilePtr f(::fdopen(fd, "rb"));
  if (!f) {
    ::close(fd);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A regular file ignores O_NONBLOCK; one allocation of the file's size
  // rather than repeated growth.
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  // fread gives 0 at the end and on an error alike, so ferror tells them apart. On an error bytes
  // may hold the part read so far.
  return !std::ferror(f.get());
}

bool WriteFileReplacing(const std::string& fileName, std::string_view bytes, mode_t newFileMode,
                        TLinkWrite links) {
  std::error_code ec;
  fs::path dest(fileName);
  const bool isLink = fs::is_symlink(fs::symlink_status(dest, ec));
  if (isLink && links == TLinkWrite::Through) {
    // A rename onto the link would replace the link itself, so dest becomes the file behind it,
    // and the temporary file then lands in that file's folder.
    fs::path real = fs::weakly_canonical(dest, ec);
    if (!ec) dest = real;
  }
  mode_t mode = newFileMode;
  struct stat st {};
  if (!(isLink && links == TLinkWrite::Replace) && ::stat(dest.c_str(), &st) == 0)
    mode = st.st_mode & 07777;

  // For a bare file name dir is empty and the temporary name stays relative to the current folder.
  // Being in one folder keeps the rename within one file system.
  fs::path dir = dest.parent_path();
  std::string tmpName = ".";
  tmpName += dest.filename().string();
  tmpName += ".XXXXXX";
  std::string tmpl = (dir / tmpName).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner only, hence the fchmod; fsync puts the data on disk
  // before the rename makes it visible.
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close stands first so that it runs even when an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(tmpl.c_str(), dest.c_str()) == 0;
  if (!ok) ::unlink(tmpl.c_str());
  return ok;
}

bool IsRegularFile(const std::string& fileName) {
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExistingFile(const std::string& fileName) {
  std::error_code ec;
  fs::file_status st = fs::status(fileName, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
  // The last of the three characters decides: "d7.als" with ".~als" gives "d7.~als", while in
  // "a.b/c" the slash comes last, so ext is appended.
  size_t pos = fileName.find_last_of(".\\/");
  if (pos != std::string::npos && fileName[pos] == '.') return fileName.substr(0, pos) + ext;
  return fileName + ext;
}

std::string ExtractFileName(const std::string& fileName) {
  size_t pos = fileName.find_last_of("\\/");
  return pos == std::string::npos ? fileName : fileName.substr(pos + 1);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Only A to Z are folded; bytes above 127 must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace qv
