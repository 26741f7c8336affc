#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/collation.h"
#include "platform/files.h"

namespace qv {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string Header(const std::string& path, size_t n) {
  std::string head(n, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  ssize_t got = ::read(fd, head.data(), n);
  ::close(fd);
  head.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return head;
}

// A child being waited for: whether it has ended (left as a zombie, so its
// process id and group stay reserved until it is reaped), and short sleeps
// that end early when it does (on its pidfd where the kernel has them).
class ChildWatch {
 public:
  explicit ChildWatch(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
  }
  ~ChildWatch() {
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;

  bool Ended() const {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
      return errno != EINTR;  // no such child any more: nothing to wait for
    return info.si_pid != 0;
  }
  // Sleeps up to `ms` milliseconds, less when the child ends meanwhile.
  void Nap(int ms) const {
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, ms);
      return;
    }
    timespec t{0, static_cast<long>(ms) * 1000000L};
    ::nanosleep(&t, nullptr);
  }
  // Waits until the child has ended or `ms` milliseconds have passed.
  bool WaitEnded(int ms) const {
    for (int waited = 0; !Ended(); waited += 10) {
      if (waited >= ms) return false;
      Nap(10);
    }
    return true;
  }

 private:
  pid_t pid_;
  int pidfd_ = -1;
};

// Reaps the child; the status it ended with.
bool Reap(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return true;
}

// The canonical form of a path that may not exist yet: its deepest existing
// folder resolved, the rest appended as written.
std::string ResolvedPath(const std::string& path) {
  if (std::string real = RealPath(path); !real.empty()) return real;
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return path;
  std::string folder = ResolvedPath(path.substr(0, slash));
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return (folder == "/" ? std::string() : folder) + path.substr(slash);
}

}  // namespace

std::string CompilerPath(const std::string& path) {
  std::string native = ToNativePath(path);
  if (native.empty() || native[0] != '/') native = GetCurrentDir() + "/" + native;
  native = ResolvedPath(native);

  // The drive whose folder is the longest leading part of the path; a drive
  // on "/" fits every path, which is what the "Z:" fallback stands for.
  char drive = 'z';
  size_t bestLength = 0;
  const std::string dosdevices = WinePrefix() + "/dosdevices";
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string folder = RealPath(dosdevices + "/" + letter + ":");
    if (folder.empty() || folder == "/" || folder.size() <= bestLength) continue;
    if (native.compare(0, folder.size(), folder) == 0 &&
        (native.size() == folder.size() || native[folder.size()] == '/')) {
      drive = letter;
      bestLength = folder.size();
    }
  }
  std::string rest = native.substr(bestLength);
  for (char& c : rest)
    if (c == '/') c = '\\';
  if (rest.empty()) rest.assign(1, '\\');
  return std::string(1, static_cast<char>(drive - 'a' + 'A')) + ":" + rest;
}

std::string FindProgramOnPath(const std::string& name) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find(':', pos);
    if (next == std::string::npos) next = path.size();
    std::string folder = path.substr(pos, next - pos);
    if (folder.empty()) folder = '.';
    std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    pos = next + 1;
  }
  return std::string();
}

bool IsWindowsProgram(const std::string& path) {
  std::string head = Header(path, 4);
  if (head.starts_with("MZ")) return true;
  if (!AnsiSameText(ExtractFileExt(path), ".exe")) return false;
  return !head.starts_with(
             "\x7f"
             "ELF") &&
         !head.starts_with("#!");
}

namespace {

// The argument vector that runs `program`: its full path `exe` (a Windows
// program behind wine) and `args`.  False with `error` set when it cannot run.
bool ProgramArgv(const std::string& program, const std::vector<std::string>& args,
                 std::vector<std::string>& argv, std::string& exe, std::string& error) {
  bool hasFolder = program.find_first_of("/\\") != std::string::npos ||
                   (program.size() >= 2 && program[1] == ':');
  exe = hasFolder ? ToNativePath(program) : FindProgramOnPath(program);
  // A bare name that is not on PATH may name a file in the current folder
  // (looked at after PATH, so a file there never hides a system program).
  if (exe.empty() && !hasFolder && FileExists(program)) exe = ToNativePath(program);
  if (exe.empty() || !FileExists(exe)) {
    error = "Program not found: " + program;
    return false;
  }
  if (IsWindowsProgram(exe)) {
    std::string wine = FindProgramOnPath("wine");
    if (wine.empty()) {
      error = "Cannot run " + exe + ": it is a Windows program and wine was not found on PATH";
      return false;
    }
    argv = {wine, exe};
  } else {
    if (::access(exe.c_str(), X_OK) != 0) {
      error = "Cannot run " + exe + ": " + std::strerror(errno);
      return false;
    }
    argv = {exe};
  }
  argv.insert(argv.end(), args.begin(), args.end());
  return true;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ProcessResult result;
  std::vector<std::string> argv;
  std::string exe;
  if (!ProgramArgv(program, args, argv, exe, result.Error)) return result;

  std::string folder;
  if (!options.WorkingFolder.empty()) {
    folder = ToNativePath(options.WorkingFolder);
    if (!DirectoryExists(folder)) {
      result.Error = "Cannot run " + exe + ": working folder not found: " + options.WorkingFolder;
      return result;
    }
  }

  // Everything the child needs is prepared before fork: after it, the child
  // only calls async-signal-safe functions.
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const bool newGroup = options.NewProcessGroup;
  int nullfd = -1;
  if (options.NullStdStreams) {
    nullfd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullfd < 0) {
      result.Error = std::string("Cannot run ") + exe + ": /dev/null: " + std::strerror(errno);
      return result;
    }
  }
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    result.Error = std::string("Cannot run ") + exe + ": " + std::strerror(errno);
    if (nullfd >= 0) ::close(nullfd);
    return result;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    if (nullfd >= 0) ::close(nullfd);
    result.Error = std::string("Cannot run ") + exe + ": " + std::strerror(err);
    return result;
  }
  if (pid == 0) {
    int err = 0;
    if (newGroup) ::setpgid(0, 0);
    // dup2 clears close-on-exec on the copies.
    if (nullfd >= 0 && (::dup2(nullfd, 0) < 0 || ::dup2(nullfd, 1) < 0 || ::dup2(nullfd, 2) < 0)) {
      err = errno;
    } else if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
      err = errno;
    } else {
      ::execv(cargv[0], cargv.data());
      err = errno;
    }
    ssize_t ignored = ::write(pipefd[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  // Also here, so that a stop right after the fork already finds the group.
  if (newGroup) ::setpgid(pid, pid);
  if (nullfd >= 0) ::close(nullfd);
  ::close(pipefd[1]);
  int childErr = 0;
  ssize_t got;
  do {
    got = ::read(pipefd[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  ::close(pipefd[0]);
  result.Pid = static_cast<int>(pid);

  if (options.StopRequested) {
    // The child stays a zombie until it is reaped below, so its process id
    // (and group id) cannot be reused while the signals are sent.
    ChildWatch watch(pid);
    while (!watch.Ended()) {
      if (options.StopRequested()) {
        result.Stopped = true;
        const pid_t target = newGroup ? -pid : pid;
        ::kill(target, SIGTERM);
        watch.WaitEnded(options.KillDelayMs);
        ::kill(target, SIGKILL);  // the child if it is still there, and what it left running
        break;
      }
      watch.Nap(20);
    }
  }
  int status = 0;
  if (!Reap(pid, status)) {
    result.Error = std::string("Cannot wait for ") + exe + ": " + std::strerror(errno);
    return result;
  }
  if (got == static_cast<ssize_t>(sizeof childErr)) {
    result.Error = std::string("Cannot run ") + exe + ": " + std::strerror(childErr);
    return result;
  }
  result.Started = true;
  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.ExitCode = 128 + WTERMSIG(status);
    result.Error = exe + " ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   std::string* error) {
  std::vector<std::string> argv;
  std::string exe;
  std::string why;
  if (!ProgramArgv(program, args, argv, exe, why)) {
    if (error != nullptr) *error = why;
    return false;
  }
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const int nullfd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int pipefd[2];
  if (nullfd < 0 || ::pipe2(pipefd, O_CLOEXEC) != 0) {
    if (error != nullptr) *error = std::string("Cannot run ") + exe + ": " + std::strerror(errno);
    if (nullfd >= 0) ::close(nullfd);
    return false;
  }
  // Two forks: the middle process ends at once and is reaped here, so the
  // program is nobody's child and never left a zombie.  The exec error comes
  // back through the close-on-exec pipe.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    if (::fork() == 0) {
      int err = 0;
      if (::dup2(nullfd, 0) < 0 || ::dup2(nullfd, 1) < 0 || ::dup2(nullfd, 2) < 0) {
        err = errno;
      } else {
        ::execv(cargv[0], cargv.data());
        err = errno;
      }
      ssize_t ignored = ::write(pipefd[1], &err, sizeof err);
      (void)ignored;
    }
    ::_exit(0);
  }
  const int forkErr = errno;
  ::close(nullfd);
  ::close(pipefd[1]);
  int childErr = 0;
  ssize_t got = 0;
  if (pid > 0) {
    int status = 0;
    Reap(pid, status);
    do {
      got = ::read(pipefd[0], &childErr, sizeof childErr);
    } while (got < 0 && errno == EINTR);
  }
  ::close(pipefd[0]);
  if (pid < 0 || got == static_cast<ssize_t>(sizeof childErr)) {
    if (error != nullptr)
      *error =
          std::string("Cannot run ") + exe + ": " + std::strerror(pid < 0 ? forkErr : childErr);
    return false;
  }
  return true;
}

}  // namespace qv
