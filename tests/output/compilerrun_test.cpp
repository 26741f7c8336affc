// The help compiler run of a WinHelp pass, against the fake compiler
// (tests/tools/fake_help_compiler): its log in the message log, the outcomes
// that leave no help file, the verbose lines, and Cancel while it runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>

#include "model/messages.h"
#include "output/winhelpfile.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/output/generation.h"

namespace qv {
namespace {

using testing::GenerationTest;
using testing::RecordingWriters;
using testing::Slurp;

const std::string kFake = QV_BINARY_DIR "/bin/fake_help_compiler";

// Each test gets a worker joined to recording writers, with the fake stored as the chosen
// compiler. Tests steer the fake through a side file and then judge the outcome by the error
// count, the message log and the files in lib.
class CompilerRunTest : public GenerationTest {
 protected:
  CompilerRunTest() {
    std::filesystem::create_directories(home_ / "lib");
    StoreCompilerChoice(kFake);
    // The link goes both ways: the worker calls the writers to make the sources, and the writers
    // know the worker they serve.
    worker_.Writers = &writers_;
    writers_.Worker = &worker_;
  }
  // The sidecar that tells the fake what to do in the pass of `base`.
  void Fake(const std::string& base, const std::string& choices) {
    // The file is named after the project file of the pass, so for base Comps7 it is
    // lib/Comps7.hpj.fake. It has to be written before the pass starts.
    home_.Write("lib/" + base + ".hpj.fake", choices);
  }
  // One combined pass of version 7 (base Comps7), compiled.
  int Pass() {
    // Set up anew for each pass, since some tests run several with the same worker. The result is
    // the number of errors.
    worker_.Setup(MakeSetup(kModeCombined));
    return worker_.CompileHelp(7);
  }
  std::string Lib(const std::string& name) const { return home_ / ("lib/" + name); }

  // Declared before the worker, so it is destroyed after it and the worker's pointer to it stays
  // valid to the end.
  RecordingWriters writers_;
  TWinHelpFile worker_;
};

TEST_F(CompilerRunTest, TheFilteredLogFollowsAndTheHelpFileIsMade) {
  // Stops at once if the fake was not built; otherwise the checks below would fail one by one
  // without naming the cause.
  ASSERT_TRUE(FileExists(kFake));
  EXPECT_EQ(Pass(), 0);
  EXPECT_TRUE(Logged("Compiling file(s)..."));
  EXPECT_TRUE(Logged("Arguments: /xn " + Lib("Comps7.hpj")));
  EXPECT_TRUE(Logged("Warning: jump to undefined context: Missing"));
  EXPECT_TRUE(Logged("Help compiler warnings: 1")) << "the warnings counted";
  EXPECT_FALSE(Logged("Fake Help Compiler")) << "banner dropped";
  // The pass ends with one line that sums it up.
  EXPECT_EQ(LogLines().back(),
            "Pass ended: Comps7: 4 files written, 0 errors, 1 warnings, compiler run");
  // Read from the end of the log: the summary is last, an empty line stands before it, and the
  // success message before that.
  EXPECT_EQ(LogLines()[LogLines().size() - 2], "");
  EXPECT_EQ(LogLines()[LogLines().size() - 3], "Generated Help file");
  EXPECT_TRUE(FileExists(Lib("Comps7.hlp")));
  // The name with "~~" must not be left behind next to the finished help file.
  EXPECT_FALSE(FileExists(Lib("Comps7.hlp~~")));
}

// The pass-end line counts the pass's own warnings with the compiler's, and
// none of an earlier pass.
TEST_F(CompilerRunTest, ThePassEndCountsThePassesOwnWarnings) {
  // Logged before the pass starts, so it must not show up in the count at the end.
  LogTo(worker_.Log, "WARNING: Parent class not found: of an earlier pass");
  writers_.TopicLog = {"WARNING: Parent class not found: TA", "Loading Hierarchy File: x",
                       "WARNING: Class hierarchy deeper than 256 levels, ancestors listed up "
                       "to there: TB"};
  EXPECT_EQ(Pass(), 0);
  // Two of the three topic lines begin with "WARNING:", and the compiler adds its one for the
  // missing context: 3. The loading line and the warning of the earlier pass are left out.
  EXPECT_EQ(LogLines().back(),
            "Pass ended: Comps7: 4 files written, 0 errors, 3 warnings, compiler run");
}

TEST_F(CompilerRunTest, TheCompilerReportsFaultsOfTheSources) {
  // The group opened by "{\\rtf1" is never closed, and Main is defined twice because contexts
  // differ only in letter case. The jump to "main" is fine for the same reason, while "Other" and
  // the window "Nowhere" do not exist.
  writers_.TopicRtf =
      "{\\rtf1 #{\\footnote # Main} {\\uldb a}{\\v main>Pme} {\\uldb b}{\\v Other>Nowhere}"
      " {\\uldb m}{\\v !ExecFile(x)}\\page\r\n#{\\footnote # MAIN}\\page {\r\n}";
  EXPECT_EQ(Pass(), 0) << "the compiler's own problems are not counted";
  EXPECT_TRUE(Logged("Error: unbalanced braces in Comps7.rtf"));
  EXPECT_TRUE(Logged("Error: duplicate context string: main"));
  EXPECT_TRUE(Logged("Warning: jump to undefined context: Other"));
  EXPECT_TRUE(Logged("Error: undefined window: Nowhere"));
  EXPECT_FALSE(Logged("Error: undefined window: Pme"));
  EXPECT_EQ(CountLogged("Warning: jump to undefined context: Other"), 1);
}

TEST_F(CompilerRunTest, TheCompilerReadsInlineHiddenRunsAndRefusesBadContexts) {
  // The member list form "\v ... \v0" inside a group, an A-link macro, and
  // a footnote context holding a blank.
  writers_.TopicRtf =
      "{\\rtf1 #{\\footnote # Main}#{\\footnote # A b}"
      "{\\uldb\\cf11 x\\v\\f0\\cf11 Gone>Main \\v0}\\par "
      "{\\uldb\\cf11 y\\v\\f0\\cf11 main>Main \\v0}\\par "
      "{\\uldb z}{\\v\\fs20  !ALink(k,1,,Main) \\v0}\\page}";
  EXPECT_EQ(Pass(), 0);
  EXPECT_TRUE(Logged("Warning: jump to undefined context: Gone"));
  EXPECT_FALSE(Logged("Warning: jump to undefined context: main"));
  EXPECT_TRUE(Logged("Error: invalid context string: a b"));
  // Only Gone is counted: "main" finds the context Main, the macro is not taken for a jump, and
  // the invalid context is an error, not a warning.
  EXPECT_EQ(CountLogged("Help compiler warnings: 1"), 1);
}

TEST_F(CompilerRunTest, TheLogIsReadOnlyOnceTheCompilerHasEnded) {
  // The delay puts the log well behind the start of the compiler, so reading it too early would
  // give the message about a missing log file.
  Fake("Comps7", "sleep=300");
  EXPECT_EQ(Pass(), 0);
  EXPECT_TRUE(Logged("Arguments: /xn " + Lib("Comps7.hpj")));
  EXPECT_TRUE(Logged("Generated Help file"));
}

TEST_F(CompilerRunTest, OutcomesWithoutALogOrWithoutAHelpFile) {
  struct Case {
    const char* choices;
    int errors;
    std::string line;
  };
  const Case cases[] = {
      {"nolog", 0, "compiler has aborted: Log file missing: " + Lib("Comps7.log")},
      {"readonly-log", 0, "compiler aborted: Log file locked: " + Lib("Comps7.log")},
      {"nohlp", 1, "Help file not created: " + Lib("Comps7.hlp")},
      {"nohlp nolog", 1, "Help file not created: " + Lib("Comps7.hlp")},
      // A failure the compiler reports by its exit code counts, even with
      // a help file made.
      {"exit=3", 1, "Help compiler failed, exit code: 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choices);
    // Logged looks through everything in the log, so lines of the row before would make this row
    // pass.
    log_.Clear();
    // Without this the rows with "nolog" would find the log file that an earlier row left behind.
    DeleteFile(Lib("Comps7.log"));
    Fake("Comps7", c.choices);
    EXPECT_EQ(Pass(), c.errors);
    EXPECT_TRUE(Logged(c.line));
    // A missing or locked log costs no error, yet the success line is left out too. A bad exit
    // code is the reverse: counted as an error, with the line still there because the help file
    // was made.
    EXPECT_EQ(Logged("Generated Help file"), std::string(c.choices) == "exit=3");
  }
}

TEST_F(CompilerRunTest, ACompilerThatCannotRunLeavesNoHelpFile) {
  const std::string copy = home_.Write("tools/hc", Slurp(kFake));
  // Takes away the right to execute, so the file exists and is complete but cannot be started.
  ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
  StoreCompilerChoice(copy);
  // Two messages are logged for this failure, but it counts as one error.
  EXPECT_EQ(Pass(), 1);
  EXPECT_TRUE(Logged("Couldn't run compiler/path: " + copy));
  EXPECT_TRUE(Logged("Help file not created: " + Lib("Comps7.hlp")));
}

TEST_F(CompilerRunTest, AWindowsCompilerRunsUnderWineWithTheProjectInWindowsForm) {
  const std::string compiler = home_.Write("tools/hc.exe", "MZ windows program");
  // Executable on purpose, so that the failure below comes from the missing wine and not from the
  // file's permissions.
  ASSERT_EQ(::chmod(compiler.c_str(), 0755), 0);
  StoreCompilerChoice(compiler);
  std::filesystem::create_directories(home_ / "wine/dosdevices");
  // Maps drive D to the output folder, which is why the project is later passed as D:\\Comps7.hpj.
  std::filesystem::create_directory_symlink(home_ / "lib", home_ / "wine/dosdevices/d:");

  // Without wine: the run says what is missing.
  {
    // Points PATH at a folder the test never creates, so wine is not found even where it is
    // installed. The block ends the change before the second half.
    testing::ScopedEnv path("PATH", home_ / "emptybin");
    EXPECT_EQ(Pass(), 1);
  }
  EXPECT_TRUE(Logged("Couldn't run compiler/path: " + compiler));
  EXPECT_TRUE(Logged("A Windows help compiler needs wine: install the package \"wine\""));
  EXPECT_TRUE(Logged("Help file not created: " + Lib("Comps7.hlp")));

  // A stand-in for wine that records its arguments.
  const std::string wine =
      home_.Write("bin/wine", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
  ASSERT_EQ(::chmod(wine.c_str(), 0755), 0);
  testing::ScopedEnv path("PATH", home_ / "bin");
  Pass();
  // The compiler keeps its native path, while the project file is given in Windows form through
  // the drive link.
  EXPECT_EQ(Slurp(wine + ".args"), ToNativePath(compiler) + "\n/xn\nD:\\Comps7.hpj\n");
}

TEST_F(CompilerRunTest, VerboseLinesNameTheCommandAndTheExitCode) {
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kestrane\\QuorvelPro\\Debug", true));
    reg.WriteInteger("Compiler", 1);
  }
  Fake("Comps7", "exit=3");
  EXPECT_EQ(Pass(), 1);
  // The pass itself turned the flag on, from the value stored in the registry above.
  EXPECT_TRUE(VerboseCompile);
  EXPECT_TRUE(Logged("Using: " + kFake));
  EXPECT_TRUE(Logged("Cmd Line: " + kFake + " /xn " + Lib("Comps7.hpj")));
  EXPECT_TRUE(Logged("WAIT_OBJECT_0"));
  EXPECT_TRUE(Logged("Exit code: 3"));
  const auto lines = LogLines();
  // The number of the process differs from run to run. The prefix has 19 characters, so a longer
  // line has at least one character of the number.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("ExecInfo.hProcess: ", 0) == 0 && l.size() > 19;
  }));
  // The flag is a global that outlives the fixture and would make the passes of later tests
  // verbose.
  VerboseCompile = false;
}

TEST_F(CompilerRunTest, CancelStopsAHangingCompilerAndLeavesNoHelpFile) {
  Fake("Comps7", "hang");
  // Versions are given as bits, so 1u << 7 selects version 7 alone.
  worker_.Setup(MakeSetup(kModeCombined, 1u << 7));
  const auto start = std::chrono::steady_clock::now();
  worker_.Start();
  const std::string pidFile = Lib("Comps7.hpj.pid");
  // Wait for the compiler to be running, applying the worker's hand-offs.
  while (!FileExists(pidFile) || Slurp(pidFile).empty()) {
    MainThreadQueue::Instance().Drain();
    // Gives up after 20 seconds instead of waiting forever for a compiler that never starts.
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const pid_t pid = std::stoi(Slurp(pidFile));
  worker_.Terminate();
  worker_.WaitFor();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
  // has waited for would still be found, so ESRCH shows that it was reaped too.
  EXPECT_EQ(::kill(pid, 0), -1) << "the compiler was killed and reaped";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(FileExists(Lib("Comps7.hlp")));
  EXPECT_EQ(LogLines().back(), "... Generate ABORTED!");
  // A cancelled run must not be reported as a failed one, so the messages about a missing help
  // file or log stay out.
  EXPECT_FALSE(Logged("Help file not created: " + Lib("Comps7.hlp")));
  EXPECT_FALSE(Logged("compiler has aborted: Log file missing: " + Lib("Comps7.log")));
}

TEST_F(CompilerRunTest, AfterAFailedPassASoundOneIsStillCompiled) {
  writers_.TopicErrors = {1};  // the Delphi pass's sources have an error
  GenerationSetup s = MakeSetup(kModePerLanguage, 1u << 7);
  // Two languages in this mode mean two passes for version 7, with the bases Compsd7 and Compsb7.
  s.WantDelphi = s.WantCpp = true;
  worker_.Setup(s);
  worker_.Start();
  worker_.WaitFor();
  EXPECT_EQ(worker_.ErrorCount, 1);
  EXPECT_EQ(CountLogged(kMsgErrorsNoHelpFile), 1);
  // The compiler starts only for the pass without errors; the other gets the message that no help
  // file is made instead.
  EXPECT_EQ(CountLogged("Compiling file(s)..."), 1);
  EXPECT_FALSE(FileExists(Lib("Compsd7.hlp")));
  EXPECT_TRUE(FileExists(Lib("Compsb7.hlp")));
}

TEST(CompilerPathTest, DrivesOfThePrefix) {
  testing::TempFolder home;
  testing::ScopedEnv prefix("WINEPREFIX", home / "wine");
  std::filesystem::create_directories(home / "wine/dosdevices");
  std::filesystem::create_directories(home / "wine/drive_c/lib");
  std::filesystem::create_directories(home / "data/deep");
  // A relative link is resolved from the folder that holds it, so this leads from dosdevices to
  // the drive_c beside it.
  std::filesystem::create_directory_symlink("../drive_c", home / "wine/dosdevices/c:");
  std::filesystem::create_directory_symlink(home / "data", home / "wine/dosdevices/d:");
  std::filesystem::create_directory_symlink(home / "data/deep", home / "wine/dosdevices/e:");
  std::filesystem::create_directory_symlink("/", home / "wine/dosdevices/z:");

  EXPECT_EQ(CompilerPath(home / "wine/drive_c/lib/Comps.hpj"), "C:\\lib\\Comps.hpj");
  EXPECT_EQ(CompilerPath(home / "data/x.hpj"), "D:\\x.hpj");
  // D, E and Z all lead to this path. E covers the most of it, which leaves "new\\y.hpj"; that
  // folder does not exist, so the path can be mapped before anything is written there.
  EXPECT_EQ(CompilerPath(home / "data/deep/new/y.hpj"), "E:\\new\\y.hpj") << "longest drive wins";
  const std::string elsewhere = ToNativePath(home / "other.hpj");
  std::string expected = "Z:" + elsewhere;
  // Z stands for the root folder, so the expected text is the whole native path with the slashes
  // turned round and the drive in front.
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(CompilerPath(elsewhere), expected);
}

}  // namespace
}  // namespace qv
