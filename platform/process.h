// Starting programs.
//
// A program is started directly with its argument list, never through a
// shell, so every argument reaches it byte for byte.  A Windows program (a
// file that starts with the "MZ" header, or a ".exe" that is neither an ELF
// binary nor a script) is started through `wine` when wine is on PATH;
// otherwise the run fails with a clear error.  Names without a folder are
// looked up on PATH, then in the current folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

struct ProcessOptions {
  // Folder the program starts in (stored or native path); empty: the current folder.
  std::string WorkingFolder;
  // The child leads a process group of its own, so that a stop reaches every
  // process it starts (wine starts several).
  bool NewProcessGroup = false;
  // The child's standard input, output and error on /dev/null: nobody reads
  // them, and a full pipe or a terminal must never stall it.
  bool NullStdStreams = false;
  // Asked every few milliseconds while waiting (on the waiting thread).  When
  // it returns true the child's group (or the child alone) gets SIGTERM,
  // then SIGKILL after KillDelayMs when it has not ended, and is reaped.
  // Empty: the wait has no time limit and nothing stops it.
  std::function<bool()> StopRequested;
  int KillDelayMs = 2000;
};

struct ProcessResult {
  bool Started = false;  // the program ran; ExitCode is valid
  int ExitCode = -1;     // exit status; 128 + signal number when a signal ended it
  int Pid = 0;           // the child's process id once it was started
  bool Stopped = false;  // StopRequested ended the wait and the child was killed
  std::string Error;     // why it did not start (or which signal ended it)
};

// Starts `program` with `args` (not including the program itself), waits
// without a time limit and returns its exit code.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// RunProcess with a working folder; there is no window to hide on this platform.
inline ProcessResult RunHidden(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workingFolder = {}) {
  ProcessOptions options;
  options.WorkingFolder = workingFolder;
  return RunProcess(program, args, options);
}

// Starts `program` with `args` (found and run as RunProcess does, wine for a
// Windows program) and does not wait: the program outlives the caller's
// interest and is never its child.  Its standard streams are /dev/null.
// False, with the reason in `error`, when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   std::string* error = nullptr);

// The path a Windows program run under wine sees for the native `path`: the
// absolute path in Windows form ("C:\x\y.hpj"), through the drive links of
// the prefix's dosdevices folder (WinePrefix()): the drive whose folder is the
// longest leading part of the path wins; a path below none of them goes
// through "Z:", which wine maps to "/".  Symbolic links in the path and in the
// drive links are resolved first; a path that does not exist yet is resolved
// through its folder.
std::string CompilerPath(const std::string& path);

// Full path of an executable named `name` on PATH (or `name` itself when it
// holds a "/" and is executable); empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// True when `path` is a program for Windows (see above).
bool IsWindowsProgram(const std::string& path);

}  // namespace qv
