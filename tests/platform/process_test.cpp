/*
 * Starts real child processes and checks exit codes, the exact arguments they receive, and whether
 * a program is run directly or through Wine. A shell script named wine, placed in a folder that is
 * the whole PATH for a while, stands in for Wine and records what it is given.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "platform/files.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;

// A shell script that writes its arguments, one per "|", into `out`.
std::string WriteArgsScript(const TempFolder& t, const std::string& name, const std::string& out) {
  // The quoted "$@" keeps each argument whole, even an empty one. The exit code 7 shows that this
  // script ran. The path in out sits between single quotes, so it must not contain one.
  std::string path = t.Write(name, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + "'\nexit 7\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(Process, ExitCodeAndVerbatimArguments) {
  ProcessResult r = RunProcess("/bin/sh", {"-c", "exit 3"});
  EXPECT_TRUE(r.Started) << r.Error;
  EXPECT_EQ(r.ExitCode, 3);

  TempFolder t;
  const std::vector<std::string> args = {"a b",     "\"quoted\"", "it's", "$HOME",
                                         "x;y > z", "",           "\xe9"};
  // The final "sh" becomes $0 of the script, so "$@" starts with the first entry of args.
  std::vector<std::string> shArgs = {"-c", "printf '%s|' \"$@\" > out.txt", "sh"};
  shArgs.insert(shArgs.end(), args.begin(), args.end());
  r = RunHidden("sh", shArgs, t.Path());  // found on PATH, started in the folder
  ASSERT_TRUE(r.Started) << r.Error;
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(Slurp(t / "out.txt"), "a b|\"quoted\"|it's|$HOME|x;y > z||\xe9|");
}

TEST(Process, WindowsProgramsGoThroughWine) {
  TempFolder t;
  // The leading MZ makes this a Windows program, not its name: the script below also ends in .exe
  // but counts as native.
  std::string windows = t.Write("Tools/HCRTF.EXE", "MZ\x90");
  ::chmod(windows.c_str(), 0755);
  std::string native = WriteArgsScript(t, "Tools/fake.exe", t / "native.txt");
  EXPECT_TRUE(IsWindowsProgram(windows));
  EXPECT_FALSE(IsWindowsProgram(native));

  std::filesystem::create_directories(t / "bin");
  {
    // bin is still empty, so wine cannot be found and the first start has to fail with an error
    // that names it.
    ScopedEnv path("PATH", t / "bin");
    ProcessResult r = RunProcess(windows, {"/xn ", "C:\\Lib\\Compsd7.hpj"});
    EXPECT_FALSE(r.Started);
    EXPECT_NE(r.Error.find("wine"), std::string::npos) << r.Error;

    WriteArgsScript(t, "bin/wine", t / "wine.txt");
    // Backslashes and different case must still lead to Tools/HCRTF.EXE, the path the script
    // records. The arguments pass through untouched, including the blank at the end of "/xn ".
    r = RunProcess(t.Path() + "\\tools\\hcrtf.exe", {"/xn ", "C:\\Lib\\Compsd7.hpj"});
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 7);
    EXPECT_EQ(Slurp(t / "wine.txt"), windows + "|/xn |C:\\Lib\\Compsd7.hpj|");

    r = RunProcess(native, {"-x"});  // a native ".exe" runs as it is
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(Slurp(t / "native.txt"), "-x|");

    std::string saved = GetCurrentDir();  // a bare name found in the current folder
    ASSERT_TRUE(SetCurrentDir(t / "Tools"));
    r = RunProcess("hcrtf.exe", {});
    // The current folder belongs to the whole process, so it is restored before the result is
    // checked.
    ASSERT_TRUE(SetCurrentDir(saved));
    EXPECT_TRUE(r.Started) << r.Error;

    r = RunProcess("no-such-program", {});
    EXPECT_FALSE(r.Started);
    EXPECT_NE(r.Error.find("no-such-program"), std::string::npos);
    EXPECT_EQ(FindProgramOnPath("wine"), t / "bin/wine");
  }
  // A missing start folder prevents the start even though the program exists.
  ProcessResult r = RunHidden("/bin/sh", {"-c", "exit 0"}, t / "missing");
  EXPECT_FALSE(r.Started);
}

}  // namespace
}  // namespace qv
