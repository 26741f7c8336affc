// Runs the built tool as a calling script would.

#include "tests/linkfuse/linkfuse_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

// Stays outside the namespaces: declared inside one, it would name another variable than the one
// the C library defines.
extern char** environ;

namespace qv {
namespace {

using namespace qv::testing;

// The exit code stays -1 when no pipe could be made, and is also -1 when a signal ended the tool;
// no row expects that value.
struct ToolRun {
  int exitCode = -1;
  std::string out;
};

// Runs the tool in folder cwd with HOME and (when not empty) WINEPREFIX set.
ToolRun RunTool(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& home,
                const std::string& winePrefix) {
  // The caller's HOME and WINEPREFIX are left out, so a real Wine prefix of the person running the
  // test cannot be found, and neither name appears twice.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (!v.starts_with("HOME=") && !v.starts_with("WINEPREFIX=")) env.push_back(v);
  }
  env.push_back("HOME=" + home.string());
  if (!winePrefix.empty()) env.push_back("WINEPREFIX=" + winePrefix);
  // These arrays point into the strings of env, so env must not grow once they are filled: a
  // reallocation could leave the pointers dangling.
  std::vector<char*> envp, argv;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = LINKFUSE_EXE;
  argv.push_back(exe.data());
  // execve wants writable char pointers and args is const, hence the copy, which has to live until
  // the fork.
  std::vector<std::string> argsCopy = args;
  for (auto& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Carries standard output alone; what the tool writes to standard error goes where the test's
  // own goes.
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  // The child leaves through _exit if a step fails, so it neither returns into the test code nor
  // flushes the buffers copied from the parent.
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    // 127 differs from the tool's own codes 0, 1 and 2, so a failed start cannot pass for a
    // result.
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // Reading ends when the last write end is closed, which is why the parent closed its own first.
  // It drains the pipe before waiting, because a child blocked on a full pipe would never exit.
  ToolRun run;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Fixture {
  fs::path home, work, target, backup, source;
};

TEST(LinkfuseTool, ExitCodesOutputAndFiles) {
  const std::string oldTarget = "beta\r\nzeta\r\n";  // CR LF, as a Windows editor leaves it
  struct Row {
    const char* name;
    std::vector<std::string> args;
    // Runs after the default files are written and before the tool starts, so a row states just
    // how it departs from the normal case.
    std::function<void(const Fixture&)> setup;
    bool useEmptyPrefix;  // WINEPREFIX names a prefix without Delphi 7
    int wantExit;
    // A function, not a string, because the backup message contains the path of the row's
    // temporary folder.
    std::function<std::string(const Fixture&)> wantOut;
    bool targetMerged;
  };
  auto nothing = [](const Fixture&) {};
  const Row rows[] = {
      {"no argument",
       {},
       nothing,
       false,
       1,
       [](const Fixture&) {
         return "Usage: linkfuse <als file>\n"
                "Merges the keyword file into the Delphi 7 help system's d7.als, after\n"
                "copying d7.als to d7.~als.\n"
                "Exit codes: 0 merged, or no Delphi 7 keyword file found;\n"
                "            1 no argument, or the keyword file is missing;\n"
                "            2 the backup failed, or a file could not be read or written.\n";
       },
       false},
      {"missing source",
       {"nothere.hlp"},
       nothing,
       false,
       1,
       [](const Fixture&) { return std::string("Couldn't find als file: nothere.als\n"); },
       false},
      // A folder where the keyword file is expected: it exists, but is no file.
      {"folder as source",
       {"proj"},
       [](const Fixture& f) {
         fs::remove(f.source);
         fs::create_directory(f.source);
       },
       false,
       1,
       [](const Fixture&) { return std::string("ERROR: proj.als is a folder, not an als file\n"); },
       false},
      {"merged through ~/.wine",
       {"proj.hlp"},
       nothing,
       false,
       0,
       [](const Fixture&) {
         // The argument was proj.hlp, yet proj.als is read: the tool replaces the extension.
         return std::string("Merging Als file:\n proj.als\n into Delphi 7 Als file\n");
       },
       true},
      {"WINEPREFIX wins over ~/.wine",
       {"proj"},
       nothing,
       true,
       0,
       [](const Fixture&) { return std::string(); },
       false},
      {"failed backup",
       {"proj"},
       [](const Fixture& f) { WriteFile(f.backup / "keep", "x"); },
       false,
       2,
       [](const Fixture& f) { return "ERROR: Backup of " + f.target.string() + " failed!\n"; },
       false},
      {"unreadable source",
       {"proj"},
       [](const Fixture& f) {
         fs::remove(f.source);
         fs::create_symlink("/proc/self/mem", f.source);  // exists, but reading it fails
       },
       false,
       2,
       [](const Fixture&) { return std::string("ERROR: Couldn't read proj.als\n"); },
       false},
      // Neither waits for a writer nor reads without end; the target is untouched.
      {"named pipe as source",
       {"proj"},
       [](const Fixture& f) {
         // The default file has to go first, since mkfifo fails on an existing name.
         fs::remove(f.source);
         ASSERT_EQ(::mkfifo(f.source.c_str(), 0600), 0);
       },
       false,
       2,
       [](const Fixture&) {
         return std::string("ERROR: Couldn't read proj.als: not a regular file\n");
       },
       false},
      {"device as source",
       {"proj"},
       [](const Fixture& f) {
         fs::remove(f.source);
         fs::create_symlink("/dev/zero", f.source);
       },
       false,
       2,
       [](const Fixture&) {
         return std::string("ERROR: Couldn't read proj.als: not a regular file\n");
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder tmp;
    Fixture f;
    f.home = tmp.Path / "home";
    f.work = tmp.Path / "work";
    const fs::path prefix = f.home / ".wine";
    MakePrefix(prefix, SystemReg());
    // Holds the header line and no keys, so a lookup in this prefix finds no Delphi 7.
    MakePrefix(tmp.Path / "empty", "WINE REGISTRY Version 2\n");
    // Spelled through the c: link because the backup message is compared with this very path.
    f.target = prefix / "dosdevices" / "c:" / kHelpFile;
    // Gives d7.~als next to d7.als. The "failed backup" row turns this path into a folder with a
    // file in it, so the copy cannot take its place.
    f.backup = fs::path(f.target).replace_extension(".~als");
    f.source = f.work / "proj.als";
    WriteFile(f.target, oldTarget);
    // Shares beta with the target and lacks a final line end. The merge must list beta once, sort
    // gamma before zeta and end each line with CR LF.
    WriteFile(f.source, "alpha\r\nbeta\r\ngamma");
    if (row.name == std::string("unreadable source") && !fs::exists("/proc/self/mem")) continue;
    row.setup(f);

    // An empty string leaves WINEPREFIX unset, and the tool falls back to .wine below HOME.
    ToolRun run =
        RunTool(row.args, f.work, f.home, row.useEmptyPrefix ? (tmp.Path / "empty").string() : "");

    EXPECT_EQ(run.exitCode, row.wantExit);
    EXPECT_EQ(run.out, row.wantOut(f));
    EXPECT_EQ(ReadFile(f.target),
              row.targetMerged ? "alpha\r\nbeta\r\ngamma\r\nzeta\r\n" : oldTarget);
    if (row.targetMerged) {
      EXPECT_EQ(ReadFile(f.backup), oldTarget);
    }
  }
}

}  // namespace
}  // namespace qv
