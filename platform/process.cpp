#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

}  // namespace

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

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ProcessResult result;
  bool hasFolder = program.find_first_of("/\\") != std::string::npos ||
                   (program.size() >= 2 && program[1] == ':');
  std::string exe = hasFolder ? ToNativePath(program) : FindProgramOnPath(program);
  // A bare name that is not on PATH may name a file in the current folder
  // (looked at after PATH, so a file there never hides a system program).
  if (exe.empty() && !hasFolder && FileExists(program)) exe = ToNativePath(program);
  if (exe.empty() || !FileExists(exe)) {
    result.Error = "Program not found: " + program;
    return result;
  }

  std::vector<std::string> argv;
  if (IsWindowsProgram(exe)) {
    std::string wine = FindProgramOnPath("wine");
    if (wine.empty()) {
      result.Error =
          "Cannot run " + exe + ": it is a Windows program and wine was not found on PATH";
      return result;
    }
    argv = {wine, exe};
  } else {
    if (::access(exe.c_str(), X_OK) != 0) {
      result.Error = "Cannot run " + exe + ": " + std::strerror(errno);
      return result;
    }
    argv = {exe};
  }
  argv.insert(argv.end(), args.begin(), args.end());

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
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    result.Error = std::string("Cannot run ") + exe + ": " + std::strerror(errno);
    return result;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    result.Error = std::string("Cannot run ") + exe + ": " + std::strerror(err);
    return result;
  }
  if (pid == 0) {
    int err = 0;
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
      err = errno;
    } else {
      ::execv(cargv[0], cargv.data());
      err = errno;
    }
    ssize_t ignored = ::write(pipefd[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int childErr = 0;
  ssize_t got;
  do {
    got = ::read(pipefd[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  ::close(pipefd[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.Error = std::string("Cannot wait for ") + exe + ": " + std::strerror(errno);
      return result;
    }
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

}  // namespace qv
