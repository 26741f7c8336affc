// Starting programs.
//
// A program is started directly with its argument list, never through a
// shell, so every argument reaches it byte for byte.  A Windows program (a
// file that starts with the "MZ" header, or a ".exe" that is neither an ELF
// binary nor a script) is started through `wine` when wine is on PATH;
// otherwise the run fails with a clear error.  Names without a folder are
// looked up on PATH, then in the current folder.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct ProcessOptions {
  // Folder the program starts in (stored or native path); empty: the current folder.
  std::string WorkingFolder;
};

struct ProcessResult {
  bool Started = false;  // the program ran; ExitCode is valid
  int ExitCode = -1;     // exit status; 128 + signal number when a signal ended it
  std::string Error;     // why it did not start (or which signal ended it)
};

// Starts `program` with `args` (not including the program itself), waits
// without a time limit and returns its exit code.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// RunProcess with a working folder; there is no window to hide on this platform.
inline ProcessResult RunHidden(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workingFolder = {}) {
  return RunProcess(program, args, ProcessOptions{workingFolder});
}

// Full path of an executable named `name` on PATH (or `name` itself when it
// holds a "/" and is executable); empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// True when `path` is a program for Windows (see above).
bool IsWindowsProgram(const std::string& path);

}  // namespace qv
