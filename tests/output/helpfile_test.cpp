// The generation worker's run loop, pass names, compiler log filter, the
// search for the compiler and the WinHelp source step.
#include "output/helpfile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include <sys/stat.h>

#include "model/messages.h"
#include "model/project.h"
#include "output/winhelpfile.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "services/globals.h"
#include "model/misc.h"
#include "tests/output/generation.h"
#include "tests/output/outputtrees.h"

namespace qv {
namespace {

using testing::GenerationTest;
using testing::RecordingWriters;
using testing::Slurp;
using testing::TempFolder;

using Pass = std::pair<int, int>;  // language mode, version

// Records the passes instead of running them.
class PassRecorder : public TWinHelpFile {
 public:
  // Holds the language mode as it stands when the pass is called, which shows that the run loop
  // sets LanguageMode before it calls CompileHelp.
  std::vector<Pass> Passes;
  // Zero stops nothing, because the pass is recorded before the comparison and the count is then
  // at least 1.
  int StopAfter = 0;  // asks the run to stop inside this pass (1-based)
  int ErrorsPerPass = 0;
  bool ThrowInPass = false;

  // The pass is recorded before it stops or throws, so a failing pass still shows up in Passes. A
  // stop request does not cut the pass short: it goes on to return its errors.
  int CompileHelp(int version) override {
    Passes.emplace_back(LanguageMode, version);
    if (static_cast<int>(Passes.size()) == StopAfter) Terminate();
    if (ThrowInPass) throw std::runtime_error("pass failed");
    return ErrorsPerPass;
  }
};

// The shift is unsigned so that version 31, the top bit of the mask, can be used. Bit(5) | Bit(7)
// is 32 + 128 = 160. The version must lie in 0 to 31.
constexpr std::uint32_t Bit(int v) { return 1u << v; }

// One row of run settings with the passes expected from them, in order. The mask has one bit for
// each chosen version.
struct ExecuteCase {
  const char* name;
  std::uint8_t mode;
  std::uint32_t mask;
  bool delphi, cpp, cs, single;
  std::vector<Pass> passes;
};

class ExecuteTest : public GenerationTest {};

// Versions form the outer loop and languages the inner one: 6 and 7 with Delphi and C++ give
// {0,6}, {1,6}, {0,7}, {1,7}. An application file gets one pass with the lowest version, or 3 if
// none is chosen; the single-version switch also takes the lowest. Without a version the
// per-language mode runs with version 0. The combined mode runs even with the three language
// switches off.
TEST_F(ExecuteTest, PassesByModeVersionsAndLanguages) {
  const ExecuteCase cases[] = {
      {"no language chosen", kModePerLanguage, Bit(6), false, false, false, false, {}},
      {"application file, 5 and 6",
       kModeApplication,
       Bit(5) | Bit(6),
       true,
       true,
       true,
       false,
       {{2, 5}}},
      {"application file, no version", kModeApplication, 0, false, false, false, false, {{2, 3}}},
      {"per language, 6 and 7",
       kModePerLanguage,
       Bit(6) | Bit(7),
       true,
       true,
       false,
       false,
       {{0, 6}, {1, 6}, {0, 7}, {1, 7}}},
      {"single version, 5 and 7",
       kModePerLanguage,
       Bit(5) | Bit(7),
       true,
       true,
       false,
       true,
       {{0, 5}, {1, 5}}},
      {"per language, no version",
       kModePerLanguage,
       0,
       true,
       true,
       true,
       false,
       {{0, 0}, {1, 0}, {6, 0}}},
      {"combined, 3 and 31",
       kModeCombined,
       Bit(3) | Bit(31),
       false,
       false,
       false,
       false,
       {{4, 3}, {4, 31}}},
  };
  for (const ExecuteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the fixture's log, so it is emptied to keep the check of the log below
    // independent of the rows before it.
    log_.Clear();
    // A fresh worker for each row starts with no recorded passes and no errors.
    PassRecorder worker;
    GenerationSetup s = MakeSetup(c.mode, c.mask);
    s.WantDelphi = c.delphi;
    s.WantCpp = c.cpp;
    s.WantCSharp = c.cs;
    s.SingleVclVersion = c.single;
    worker.Setup(s);
    worker.Start();
    // Passes and ErrorCount are filled by the run, so they are read after it has ended.
    worker.WaitFor();
    EXPECT_EQ(worker.Passes, c.passes);
    EXPECT_EQ(worker.ErrorCount, 0);
    // With no pass to run, the line from Setup is the whole log.
    if (c.passes.empty()) {
      EXPECT_EQ(LogLines(), std::vector<std::string>{"Using template: Normal"});
    }
  }
}

// Two languages and two versions would make four passes. The stop request comes inside the first
// one, which still finishes, and the loop starts no other.
TEST_F(ExecuteTest, CancelInTheFirstPassEndsTheRunAndReleasesTheDialog) {
  // Declared before the worker and the setup so that it is destroyed after them: the setup points
  // at a control of BusyForm.
  GlobalsScope globals;
  PassRecorder worker;
  worker.StopAfter = 1;
  GenerationSetup s = MakeSetup(kModePerLanguage, Bit(6) | Bit(7));
  s.WantDelphi = s.WantCpp = true;
  s.ProgressBar = &BusyForm->FileProgressBar;
  worker.Setup(s);
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(worker.Passes, (std::vector<Pass>{{0, 6}}));
  EXPECT_EQ(LogLines().back(), "... Generate ABORTED!");
  // A cancelled run closes the dialog with mrOk too, so the result does not tell a cancel from a
  // finished run; the log line does.
  EXPECT_EQ(BusyForm->ModalResult(), mrOk);
  EXPECT_FALSE(BusyForm->FileProgressBar.Visible());
}

// Two passes with 2 errors each give 4. An exception that leaves a pass counts as one error and
// ends the run, so version 7 is not tried after version 6 has thrown.
TEST_F(ExecuteTest, ErrorsOfThePassesAddUpAndAnEscapedExceptionCounts) {
  GlobalsScope globals;
  {
    PassRecorder worker;
    worker.ErrorsPerPass = 2;
    worker.Setup(MakeSetup(kModeCombined, Bit(6) | Bit(7)));
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(worker.ErrorCount, 4);
  }
  // Reset because the first run has already sent its end signal; the mrOk checked below must come
  // from the run that throws.
  BusyForm->SetModalResult(mrNone);
  PassRecorder worker;
  worker.ThrowInPass = true;
  worker.Setup(MakeSetup(kModeCombined, Bit(6) | Bit(7)));
  worker.Start();
  worker.WaitFor();
  // The one entry is the pass that threw, since it is recorded before the exception.
  EXPECT_EQ(worker.Passes.size(), 1u);
  EXPECT_EQ(worker.ErrorCount, 1);
  EXPECT_TRUE(Logged(std::string(kMsgInternalError) + "pass failed"));
  EXPECT_EQ(BusyForm->ModalResult(), mrOk) << "the end signal is sent on every way out";
}

// Of the four combinations, the one that may compile and has no errors deletes the listed file. In
// the other three the file stays and no deletion is logged.
TEST_F(ExecuteTest, DeleteListOnlyAfterACleanRunThatMayCompile) {
  for (bool dontRun : {true, false}) {
    for (int errors : {0, 1}) {
      SCOPED_TRACE(std::to_string(dontRun) + "/" + std::to_string(errors));
      log_.Clear();
      // Written anew in every round, because the third round (false/0) deletes it and the fourth
      // must find it in place.
      const std::string victim = home_.Write("lib/generated.tmp", "x");  // beside the project
      PassRecorder worker;
      worker.ErrorsPerPass = errors;
      GenerationSetup s = MakeSetup(kModeCombined, Bit(7));
      s.DontRunCompiler = dontRun;
      worker.Setup(s);
      worker.DeleteList.Add(victim);
      worker.Start();
      worker.WaitFor();
      EXPECT_EQ(FileExists(victim), dontRun || errors != 0);
      EXPECT_EQ(Logged("Deleting: " + victim), !dontRun && errors == 0);
    }
  }
}

TEST_F(ExecuteTest, SetupLogsTheTemplateAndReadsTheVerboseSwitch) {
  {
    TRegistry reg(HKEY_CURRENT_USER);
    // The test's own store starts without this key, so it is opened with the create flag. The
    // later opening can do without the flag.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kestrane\\QuorvelPro\\Debug", true));
    reg.WriteInteger("Compiler", 1);
  }
  TWinHelpFile worker;
  worker.Setup(MakeSetup());
  EXPECT_TRUE(VerboseCompile);
  // Checked before the second Setup, which logs the template line to the same log again.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Using template: Normal"});
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Kestrane\\QuorvelPro\\Debug", false));
  reg.WriteInteger("Compiler", 0);
  // Setup reads the switch on each call, so the same worker follows the change from 1 to 0.
  worker.Setup(MakeSetup());
  EXPECT_FALSE(VerboseCompile);
}

// The two kinds of run take their mode and language switches from different controls of the
// options form: index 1 for WinHelp gives one pass per language, index 2 for HTML gives the
// combined mode. The remaining values come from the project for WinHelp, while HTML leaves several
// of them empty.
TEST_F(ExecuteTest, StarterSetupFromTheWindows) {
  GlobalsScope globals;
  TProject project(*QuorvelForm);
  QuorvelForm->Project = &project;
  project.Settings = TProjectSettings::NewProject();
  QuorvelForm->ProjectFileName = "/p/Comps.tpc";
  // 192 is 64 + 128, the bits of versions 6 and 7.
  project.Settings.VclVersionMask = 192;
  project.Settings.Citation = "cite";
  project.Settings.HelpLanguage = 1031;
  project.Settings.HelpTitle = "Title";
  OptionsForm->WinFilesCreated.ItemIndex = 1;
  OptionsForm->WinCppCheck.Checked = true;
  OptionsForm->HtmlFilesCreated.ItemIndex = 2;
  OptionsForm->HtmlDelphiCheck.Checked = true;

  // The empty template name is replaced by "Normal".
  const GenerationSetup win = MakeGenerationSetup(TGenerationKind::WinHelp, {}, true);
  EXPECT_EQ(win.ProjectFile, "/p/Comps.tpc");
  EXPECT_EQ(win.TemplateName, "Normal");
  EXPECT_EQ(win.TopicGroupList, &project.TopicGroupList);
  EXPECT_EQ(win.LanguageMode, kModePerLanguage);
  EXPECT_EQ(win.VclVersionMask, 192u);
  EXPECT_EQ(win.Citation, "cite");
  EXPECT_EQ(win.HelpLanguage, 1031);
  EXPECT_EQ(win.Title, "Title");
  EXPECT_TRUE(win.DontRunCompiler);
  EXPECT_TRUE(win.WantCpp);
  EXPECT_FALSE(win.WantDelphi);
  EXPECT_EQ(win.ProgressBar, &BusyForm->FileProgressBar);
  EXPECT_EQ(win.Log, &QuorvelForm->ErrorLog);

  // The mask, the citation and the help language stay at their empty values although the project
  // has them set.
  const GenerationSetup html = MakeGenerationSetup(TGenerationKind::Html, "Web", false, "/out");
  EXPECT_EQ(html.TemplateName, "Web");
  EXPECT_EQ(html.LanguageMode, kModeCombined);
  EXPECT_EQ(html.VclVersionMask, 0u);
  // True although the call passed false: an HTML run has no help compiler to start.
  EXPECT_TRUE(html.DontRunCompiler);
  EXPECT_EQ(html.Citation, "");
  EXPECT_EQ(html.HelpLanguage, 0);
  EXPECT_EQ(html.OutputFolder, "/out");
  EXPECT_TRUE(html.WantDelphi);
  // The project is a local that is destroyed before the globals, so the form must not keep
  // pointing at it.
  QuorvelForm->Project = nullptr;
}

// The name is the project path without its extension, then a language letter (d, b or s), then the
// version. The combined mode has no letter, an application file has neither letter nor version,
// and version 0 or the single-version switch leaves the version out. An extension is looked for in
// the last path part alone, so the dot in j.doe is left as it is. Comps.v2.tpc loses just .tpc and
// becomes Comps.v26 for version 6.
TEST(PassBaseNameTest, LanguageVersionAndFolders) {
  struct Case {
    const char* project;
    std::uint8_t mode;
    int version;
    bool single;
    const char* base;
  };
  const Case cases[] = {
      {"C:\\Lib\\Comps.tpc", kModeDelphi, 7, false, "C:\\Lib\\Compsd7"},
      {"C:\\Lib\\Comps.tpc", kModeCpp, 7, false, "C:\\Lib\\Compsb7"},
      {"C:\\Lib\\Comps.tpc", kModeCSharp, 7, false, "C:\\Lib\\Compss7"},
      {"C:\\Lib\\Comps.tpc", kModeCombined, 7, false, "C:\\Lib\\Comps7"},
      {"C:\\Lib\\Comps.tpc", kModeApplication, 7, false, "C:\\Lib\\Comps"},
      {"C:\\Lib\\Comps.tpc", kModeDelphi, 7, true, "C:\\Lib\\Compsd"},
      {"C:\\Lib\\Comps.tpc", kModeDelphi, 0, false, "C:\\Lib\\Compsd"},
      {"C:\\Lib\\Comps.tpc", kModeCombined, 0, false, "C:\\Lib\\Comps"},
      {"C:\\Lib\\Comps", kModeDelphi, 7, false, "C:\\Lib\\Compsd7"},
      {"/home/j.doe/lib/Comps", kModeCpp, 6, false, "/home/j.doe/lib/Compsb6"},
      {"/home/j.doe/lib/Comps.v2.tpc", kModeCombined, 6, false, "/home/j.doe/lib/Comps.v26"},
  };
  for (const Case& c : cases) {
    // The mode is cast to int in the message because a std::uint8_t would be printed as a
    // character.
    EXPECT_EQ(THelpFile::PassBaseName(c.project, c.mode, c.version, c.single), c.base)
        << c.project << " mode " << int(c.mode) << " v" << c.version;
  }
}

// --- The compiler's log filter.

std::vector<std::string> Filtered(const std::vector<std::string>& in) {
  // The filter changes this list in place, so the result is read back from the same list after the
  // call.
  TStringList lines;
  for (const std::string& l : in) lines.Add(l);
  TWinHelpFile worker;
  EXPECT_EQ(worker.FilterCompileLog(lines), 0);
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Strings(i));
  return out;
}

TEST(FilterCompileLogTest, BannerStatisticsRepeatsAndTabs) {
  using V = std::vector<std::string>;
  // Three lines: no banner to drop.
  EXPECT_EQ(Filtered({"a", "b", "c"}), (V{"a", "b", "c"}));
  // Four or more: the first four go, whatever they hold.
  EXPECT_EQ(Filtered({"w", "x", "y", "z"}), V{});
  // Past the four banner lines, the topic count, the second "Warning A" and the compile time are
  // dropped, which leaves one line of four.
  EXPECT_EQ(Filtered({"1", "2", "3", "4", "Warning A", "\t12\tTopics", "Warning A",
                      "Compile time: 0 minutes"}),
            V{"Warning A"});
  // Empty lines, statistics and the created-file notice are dropped. Createdness goes as well, so
  // the match on Created does not ask for the end of a word.
  EXPECT_EQ(Filtered({"1", "2", "3", "4", "", "Created x.hlp", "Hall+Zeck compression 50%",
                      "Bitmaps: 3", "3\tJumps", "9\tKeywords", "1\tBitmaps", "    HC2002: Note",
                      "  HC2002: kept", "Createdness"}),
            (V{"  HC2002: kept"}));
  // A leading tab is eight blanks, a later one a single blank; a line that
  // equals an earlier one after that is a repeat.
  EXPECT_EQ(Filtered({"1", "2", "3", "4", "\tWarning\there", "        Warning here", "Other"}),
            (V{"        Warning here", "Other"}));
  // A tab becomes one blank without regard to tab stops, and a trailing tab leaves a trailing
  // blank.
  EXPECT_EQ(TWinHelpFile::TabsToSpaces("a\tb\t"), "a b ");
}

// --- Finding the compiler.

class FindCompilerTest : public GenerationTest {
 protected:
  FindCompilerTest() {
    std::filesystem::create_directories(home_ / "wine/dosdevices");
    // The link is relative to dosdevices, so drive C: leads to drive_c inside the test's own
    // prefix. It may dangle until Install creates that folder.
    std::filesystem::create_directory_symlink("../drive_c", home_ / "wine/dosdevices/c:");
  }
  // Registers a product version at C:\<folder>, optionally with its compiler.
  void Install(const std::string& product, int version, const std::string& folder,
               bool withCompiler) {
    // Backslashes are doubled once for C++ and once for the registry file, where a pair stands for
    // one. Delphi 7 is thus written as the key Software\\Borland\\Delphi\\7.0.
    reg_ += "[Software\\\\Borland\\\\" + product + "\\\\" + std::to_string(version) +
            ".0] 1234567890\n\"RootDir\"=\"C:\\\\" + folder + "\"\n\n";
    // The folder is made even without a compiler, so that such a product lacks nothing but the
    // program itself.
    std::filesystem::create_directories(home_ / ("wine/drive_c/" + folder));
    if (withCompiler) home_.Write("wine/drive_c/" + folder + "/Help/Tools/hcrtf.exe", "MZ");
    // The whole file is rewritten from the text gathered so far, so products of earlier calls stay
    // registered.
    home_.Write("wine/system.reg", "WINE REGISTRY Version 2\n\n" + reg_);
  }
  // The path goes through drive_c while the search may go through the c: link; the canonical form
  // makes the two comparable.
  std::string Compiler(const std::string& folder) const {
    return std::filesystem::canonical(home_ / ("wine/drive_c/" + folder + "/Help/Tools/hcrtf.exe"));
  }
  // Use this where a compiler is expected: canonical throws for a path that does not exist, and so
  // for the empty result of a failed search.
  std::string Found() { return std::filesystem::canonical(worker_.FindCompiler(false)); }

  std::string reg_;
  TWinHelpFile worker_;
};

// Delphi 7 is found while it stands alone. Once C++Builder 10, 5 and 6 are registered, 10 is
// passed over and 6 wins over 5 and over Delphi, although Delphi has the higher number.
TEST_F(FindCompilerTest, RegisteredCompilersNewestCppBuilderFirstThenDelphi) {
  Install("Delphi", 7, "Delphi7", true);
  EXPECT_EQ(Found(), Compiler("Delphi7"));
  Install("C++Builder", 10, "CB10", false);  // no compiler below it: passed over
  Install("C++Builder", 5, "CB5", true);
  Install("C++Builder", 6, "CB6", true);
  EXPECT_EQ(Found(), Compiler("CB6"));
  EXPECT_TRUE(dialogs_->Asked().empty());
}

TEST_F(FindCompilerTest, CurrentFolderIgnoredStoredChoiceTakenWithoutAQuestion) {
  const std::string cwd = home_ / "cwd";
  home_.Write("cwd/hcrtf.exe", "MZ");
  const std::string old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(cwd));
  const std::string found = worker_.FindCompiler(false);
  // The current folder belongs to the whole process, so it is put back before anything is checked.
  SetCurrentDir(old);
  EXPECT_EQ(found, "");
  EXPECT_TRUE(dialogs_->Asked().empty()) << "ask false never asks";

  StoreCompilerChoice("/opt/help/hc.exe");
  // The stored choice counts when asking is allowed. With false it is left alone and the result
  // stays empty.
  EXPECT_EQ(worker_.FindCompiler(false), "");
  // The stored path is returned as it is; this test creates no such file.
  EXPECT_EQ(worker_.FindCompiler(true), "/opt/help/hc.exe");
  EXPECT_TRUE(dialogs_->Asked().empty());
}

TEST_F(FindCompilerTest, WithoutAChoiceTheUserIsAskedOnceAndTheAnswerKept) {
  // Headless: the chooser answers nothing.
  EXPECT_EQ(worker_.FindCompiler(true), "");
  ASSERT_EQ(dialogs_->Asked().size(), 1u);
  EXPECT_EQ(dialogs_->Asked()[0].Kind, DialogKind::OpenFile);
  EXPECT_EQ(dialogs_->Asked()[0].Text, "Find Help Compiler Workshop");

  const std::string chosen = home_.Write("tools/hcw.exe", "MZ");
  dialogs_->PushFiles({chosen});
  EXPECT_EQ(worker_.FindCompiler(true), chosen);
  // Emptied so that the last check covers the third call alone, which must take the stored answer.
  dialogs_->ClearAsked();
  EXPECT_EQ(worker_.FindCompiler(true), chosen);
  EXPECT_TRUE(dialogs_->Asked().empty());
}

// --- The WinHelp source step.

class GenerateSourceTest : public GenerationTest {
 protected:
  // Links the two both ways: the worker writes through the recorder, and the recorder needs the
  // worker to stop it when CancelIn is set.
  GenerateSourceTest() {
    worker_.Writers = &writers_;
    writers_.Worker = &worker_;
    std::filesystem::create_directories(home_ / "lib");
  }
  // One pass as CompileHelp runs it, without a compiler unless `compile`.
  int Pass(std::uint8_t mode, int version, bool compile = false) {
    GenerationSetup s = MakeSetup(mode);
    s.DontRunCompiler = !compile;
    worker_.Setup(s);
    // Set by hand because the run loop, which does this before a pass, is not started here.
    // CompileHelp runs directly on the test's thread.
    worker_.LanguageMode = mode;
    return worker_.CompileHelp(version);
  }
  std::string Base(const std::string& name) const { return home_ / ("lib/" + name); }

  RecordingWriters writers_;
  TWinHelpFile worker_;
};

// A pass writes the topic, contents, project and keyword files in that order. An existing keyword
// file is first kept as .~als; the first pass finds none and so makes no backup.
TEST_F(GenerateSourceTest, WritersInOrderAndTheKeywordFileBackup) {
  EXPECT_EQ(Pass(kModeDelphi, 7), 0);
  EXPECT_EQ(writers_.Calls, (std::vector<std::string>{"rtf", "cnt", "hpj", "als"}));
  EXPECT_TRUE(FileExists(Base("Compsd7.hpj")));
  EXPECT_TRUE(FileExists(Base("Compsd7.als")));
  EXPECT_FALSE(FileExists(Base("Compsd7.~als")));
  EXPECT_EQ(worker_.HpjFile, Base("Compsd7.hpj"));
  EXPECT_EQ(worker_.LogFile, Base("Compsd7.log"));
  EXPECT_EQ(worker_.CompilerSwitches, "/xn ");
  EXPECT_EQ(worker_.ProjectFile, home_ / "lib/Comps.tpc") << "restored after the pass";

  // Known bytes replace the generated file, so the backup can be told from what the second pass
  // writes.
  WriteFileBytes(Base("Compsd7.als"), "previous\r\n");
  EXPECT_EQ(Pass(kModeDelphi, 7), 0);
  EXPECT_EQ(Slurp(Base("Compsd7.~als")), "previous\r\n");
  EXPECT_TRUE(FileExists(Base("Compsd7.als")));

  // No keyword file before version 6 or for an application file.
  writers_.Calls.clear();
  // Both passes stop after the project file, one for its version and one for its mode, which makes
  // 2 * 3 = 6 calls.
  Pass(kModeDelphi, 5);
  Pass(kModeApplication, 7);
  EXPECT_EQ(writers_.Calls, (std::vector<std::string>{"rtf", "cnt", "hpj", "rtf", "cnt", "hpj"}));
}

// The second name gets the suffix _2, and the topic numbers stay with their own topics: x_flag=1
// and X_flag_2=2.
TEST_F(GenerateSourceTest, TopicsAlikeButForCaseGetContextStringsOfTheirOwn) {
  // The help compiler ignores case: "X_flag" would be a second "x_flag".
  testing::OutputTrees trees;
  trees.Rec(trees.AddClass("x_flag"))->TopicId = 1;
  trees.Rec(trees.AddClass("X_flag"))->TopicId = 2;
  GenerationSetup s = MakeSetup(kModeCpp);
  s.DontRunCompiler = true;
  s.TopicsTree = &trees.topics;
  worker_.Setup(s);
  worker_.LanguageMode = kModeCpp;
  EXPECT_EQ(worker_.CompileHelp(7), 0);
  const std::string hpj = Slurp(Base("Compsb7.hpj"));
  EXPECT_NE(hpj.find("x_flag=1"), std::string::npos) << hpj;
  EXPECT_NE(hpj.find("X_flag_2=2"), std::string::npos) << hpj;
  // Outside the generation the names are encoded as they are.
  EXPECT_EQ(EncodeContextString("X_flag"), "X_flag");
}

// The project has no extension, so the last dot of the path is the one in j.doe. Cutting there
// would put the keyword file at <home>/j.als instead of beside the project.
TEST_F(GenerateSourceTest, AProjectBelowADottedFolderKeepsItsKeywordFileThere) {
  TWinHelpFile worker;
  worker.Writers = &writers_;
  GenerationSetup s = MakeSetup(kModeCpp);
  s.ProjectFile = home_ / "j.doe/lib/Comps";
  s.DontRunCompiler = true;
  std::filesystem::create_directories(home_ / "j.doe/lib");
  worker.Setup(s);
  worker.LanguageMode = kModeCpp;
  EXPECT_EQ(worker.CompileHelp(7), 0);
  EXPECT_TRUE(FileExists(home_ / "j.doe/lib/Compsb7.als"));
  EXPECT_TRUE(FileExists(home_ / "j.doe/lib/Compsb7.hpj"));
}

// The pass counts one error and goes on to the keyword file, but does not compile. No hpj step is
// recorded, so the read-only file is noticed before the writer is called.
TEST_F(GenerateSourceTest, AReadOnlyProjectFileIsOneErrorAndIsNotCompiled) {
  const std::string hpj = home_.Write("lib/Comps7.hpj", "stale");
  ASSERT_EQ(::chmod(hpj.c_str(), 0444), 0);
  // A stored choice keeps the search for a compiler from being the reason that nothing is
  // compiled.
  StoreCompilerChoice(home_ / "nowhere/hc");
  EXPECT_EQ(Pass(kModeCombined, 7, true), 1);
  EXPECT_EQ(Slurp(hpj), "stale");
  EXPECT_TRUE(Logged("Can't write to help project file:" + hpj));
  EXPECT_TRUE(Logged(kMsgErrorsNoHelpFile));
  EXPECT_FALSE(Logged("Compiling file(s)..."));
  EXPECT_EQ(writers_.Calls, (std::vector<std::string>{"rtf", "cnt", "als"}));
}

TEST_F(GenerateSourceTest, AnOldHelpFileInTheWayStopsThePassBeforeAnyFile) {
  // Writing a file below it makes Comps7.hlp a folder with content, which a plain file removal
  // cannot clear away.
  home_.Write("lib/Comps7.hlp/inside", "x");
  EXPECT_EQ(Pass(kModeCombined, 7), 1);
  EXPECT_TRUE(writers_.Calls.empty());
  EXPECT_TRUE(
      Logged("Can't create new WinHelp file - is the File already Open? " + Base("Comps7.hlp")));
}

// The stop request comes during the topic step, which still writes its file. The steps after it
// are skipped, and the pass returns 0 because a cancel is not an error.
TEST_F(GenerateSourceTest, CancelAfterTheTopicFileWritesNothingMore) {
  writers_.CancelIn = "rtf";
  EXPECT_EQ(Pass(kModeCombined, 7, true), 0);
  EXPECT_EQ(writers_.Calls, std::vector<std::string>{"rtf"});
  EXPECT_FALSE(FileExists(Base("Comps7.hpj")));
  EXPECT_FALSE(Logged("Compiling file(s)..."));
}

// The exception does not leave CompileHelp: it becomes one error and a log line made of the file
// name and the reason given to EHelpSourceError.
TEST_F(GenerateSourceTest, AWriterThatThrowsCountsOne) {
  writers_.ThrowIn = "hpj";
  EXPECT_EQ(Pass(kModeCombined, 7), 1);
  EXPECT_TRUE(Logged("ERROR creating help source file(s)... Cannot write " + Base("Comps7.hpj") +
                     ": injected failure"));
  EXPECT_TRUE(Logged(kMsgErrorsNoHelpFile));
}

// The tree is present but has no nodes. MakeSetup sets no tree at all, and the passes of the other
// tests that leave it so do write their files, so a missing tree does not count as an empty
// project.
TEST_F(GenerateSourceTest, AnEmptyProjectSaysSoWritesNoProjectAndIsNotCompiled) {
  TTreeView topics{"TopicsTreeView"};
  GenerationSetup s = MakeSetup(kModeCombined);
  s.TopicsTree = &topics;
  worker_.Setup(s);
  worker_.LanguageMode = kModeCombined;
  StoreCompilerChoice(home_ / "nowhere/hc");
  EXPECT_EQ(worker_.CompileHelp(7), 1);
  EXPECT_EQ(writers_.Calls, std::vector<std::string>{"rtf"});
  EXPECT_FALSE(FileExists(Base("Comps7.hpj")));
  EXPECT_TRUE(Logged(kMsgNothingToGenerate));
  EXPECT_TRUE(Logged(kMsgErrorsNoHelpFile));
  EXPECT_FALSE(Logged("Compiling file(s)..."));
}

// No choice is stored and the headless chooser gives no answer, so the search ends empty even
// though compiling is allowed.
TEST_F(GenerateSourceTest, NoCompilerIsOneErrorAndNoHelpFile) {
  EXPECT_EQ(Pass(kModeCombined, 7, true), 1);
  // Kept in a variable because LogLines returns a new vector each time, and both iterators below
  // must belong to the same one.
  const auto lines = LogLines();
  const std::vector<std::string> tail(lines.end() - 3, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "ERROR: No compiler found", "Help file not created: " + Base("Comps7.hlp"),
                      "Pass ended: Comps7: 3 files written, 1 errors, 0 warnings, compiler not run "
                      "(not started)"}));
}

}  // namespace
}  // namespace qv
