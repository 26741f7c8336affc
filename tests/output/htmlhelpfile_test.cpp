// The HTML export worker against a recording engine: the passes and their
// prefixes, the output folder, the engine's errors as the run's, and the
// delete list carried out inside the export folder only.
#include "output/htmlhelpfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "model/messages.h"
#include "platform/files.h"
#include "tests/output/generation.h"

namespace qv {
namespace {

using testing::GenerationTest;

// One recorded Generate call. Equality covers all four fields, so comparing two vectors of these
// checks the number, order and arguments of the passes at once.
struct GenerateCall {
  std::string folder, prefix, templateName;
  int mode;
  bool operator==(const GenerateCall& o) const {
    return std::tie(folder, prefix, templateName, mode) ==
           std::tie(o.folder, o.prefix, o.templateName, o.mode);
  }
};

// An engine that writes no files: Generate notes its arguments, puts the wanted names in the
// worker's DeleteList and returns a fixed error count. It holds references to the call vector and
// the worker, so both must outlive it.
class RecordingEngine : public THtmlExportEngine {
 public:
  RecordingEngine(std::vector<GenerateCall>& calls, THtmlFile& owner,
                  std::vector<std::string> deletes, int errors)
      : calls_(calls), owner_(owner), deletes_(std::move(deletes)), errors_(errors) {}
  int Generate(const std::string& folder, const std::string& prefix,
               const std::string& templateName, std::uint8_t mode) override {
    calls_.push_back({folder, prefix, templateName, mode});
    for (const std::string& d : deletes_) owner_.DeleteList.Add(d);
    return errors_;
  }

 private:
  std::vector<GenerateCall>& calls_;
  THtmlFile& owner_;
  std::vector<std::string> deletes_;
  int errors_;
};

class HtmlExportTest : public GenerationTest {
 protected:
  // Runs the worker to its end. The factory has to be in place before Start, and it copies deletes
  // and errors because the worker still holds it after this function has returned. WaitFor comes
  // last so that the tests read calls_, ErrorCount and the log only once the run is over.
  void Run(THtmlFile& worker, GenerationSetup s, std::vector<std::string> deletes = {},
           int errors = 0) {
    worker.EngineFactory = [this, deletes, errors](THtmlFile& owner) {
      return std::make_unique<RecordingEngine>(calls_, owner, deletes, errors);
    };
    worker.Setup(s);
    worker.Start();
    worker.WaitFor();
  }
  GenerationSetup ExportSetup(std::uint8_t mode, const std::string& folder) {
    GenerationSetup s = MakeSetup(mode);
    s.TemplateName = "Web Export";
    s.DontRunCompiler = true;
    s.OutputFolder = folder;
    return s;
  }

  std::vector<GenerateCall> calls_;
};

TEST_F(HtmlExportTest, OnePassPerLanguageIntoACreatedFolder) {
  const std::string folder = home_ / "a/b/c";
  GenerationSetup s = ExportSetup(kModePerLanguage, folder);
  s.WantDelphi = s.WantCpp = true;
  THtmlFile worker;
  Run(worker, s);
  EXPECT_TRUE(DirectoryExists(folder));
  // The setup names the folder without a closing slash, while the engine is expected to get it
  // with one. The prefix is that folder plus the base name: Compsd with mode 0 for Delphi, then
  // Compsb with mode 1 for C++.
  const std::string f = folder + "/";
  EXPECT_EQ(calls_, (std::vector<GenerateCall>{{f, f + "Compsd", "Web Export", 0},
                                               {f, f + "Compsb", "Web Export", 1}}));
  EXPECT_EQ(worker.ErrorCount, 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Using template: Web Export", "Creating Help for Delphi: Compsd",
                            "Generating html files...", "... created html files",
                            "Creating Help for C++: Compsb", "Generating html files...",
                            "... created html files"}));
}

TEST_F(HtmlExportTest, TheEnginesErrorsAreTheRunsErrors) {
  GenerationSetup s = ExportSetup(kModePerLanguage, home_ / "out");
  s.WantDelphi = s.WantCpp = true;
  THtmlFile worker;
  Run(worker, s, {}, 3);
  // Two passes of 3 errors each add up to 6, while the log states the 3 of each pass, hence the
  // two matching lines below.
  EXPECT_EQ(worker.ErrorCount, 6);  // what a script's exit code and the window report
  EXPECT_EQ(CountLogged("... html files created with errors: 3"), 2);
  EXPECT_FALSE(Logged("... created html files"));
  EXPECT_FALSE(Logged(kMsgErrorsNoHelpFile));  // an export makes no help file
}

TEST_F(HtmlExportTest, TheDeleteListIsCarriedOutInsideTheExportFolderOnly) {
  namespace fs = std::filesystem;
  const std::string out = home_ / "out";
  fs::create_directories(home_ / "out/sub");
  fs::create_directories(home_ / "outside");
  home_.Write("out/tmp.txt", "x");
  home_.Write("out/sub/a.txt", "x");
  home_.Write("out/page.htm", "keep");
  home_.Write("sentinel", "keep");
  home_.Write("outside/target.txt", "keep");
  // By its name linked lies in the export folder, but its contents lie in outside, so a check of
  // the spelling alone would let target.txt go.
  fs::create_directory_symlink(home_ / "outside", home_ / "out/linked");
  fs::create_symlink(home_ / "sentinel", home_ / "out/sub/link.txt");
  // An empty folder to run from: a name resolved against the current folder would find nothing
  // here, and tmp.txt would still exist at the end.
  std::filesystem::create_directories(home_ / "cwd");
  const std::string old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(home_ / "cwd"));  // names count from the export folder
  THtmlFile worker;
  // Two names that must work, a file and a wildcard in a subfolder, then three ways out: through a
  // link, through the parent folder and by a full path.
  Run(worker, ExportSetup(kModeCombined, out),
      {"tmp.txt", "sub\\*.*", "linked\\*.*", "..\\*.*", home_ / "sentinel"});
  SetCurrentDir(old);
  EXPECT_FALSE(FileExists(home_ / "out/tmp.txt"));
  EXPECT_FALSE(FileExists(home_ / "out/sub/a.txt"));
  EXPECT_FALSE(fs::is_symlink(home_ / "out/sub/link.txt"));  // the link goes, not its target
  EXPECT_TRUE(FileExists(home_ / "out/page.htm"));
  EXPECT_TRUE(FileExists(home_ / "sentinel"));
  EXPECT_TRUE(FileExists(home_ / "outside/target.txt"));
  EXPECT_TRUE(Logged("Refused to delete files outside the export folder: linked\\*.*"));
  EXPECT_TRUE(Logged("Refused to delete files outside the export folder: ..\\*.*"));
  EXPECT_TRUE(Logged("Deleting: tmp.txt"));
  EXPECT_FALSE(Logged("Not deleted: tmp.txt"));
}

// Naming a folder deletes what in it bears the folder's name and the folder
// only once it is empty: the log says what stayed.
TEST_F(HtmlExportTest, AFolderThatStaysIsSaidToStay) {
  namespace fs = std::filesystem;
  const std::string out = home_ / "out";
  fs::create_directories(home_ / "out/sub2");
  fs::create_directories(home_ / "out/empty");
  home_.Write("out/sub2/a.txt", "x");
  THtmlFile worker;
  Run(worker, ExportSetup(kModeCombined, out), {"sub2", "empty"});
  // The name a.txt does not match sub2, so the file stays and keeps its folder, while the folder
  // called empty holds nothing and goes.
  EXPECT_TRUE(DirectoryExists(home_ / "out/sub2"));
  EXPECT_FALSE(DirectoryExists(home_ / "out/empty"));
  EXPECT_TRUE(Logged("Deleting: sub2"));
  EXPECT_TRUE(Logged("Not deleted (a folder that still holds files): sub2"));
  EXPECT_FALSE(Logged("Not deleted (a folder that still holds files): empty"));
}

TEST_F(HtmlExportTest, WithoutAnEngineThePassReportsTheError) {
  THtmlFile worker;
  // Run would install the recording engine, so this test calls Setup, Start and WaitFor itself.
  // The null factory must end as one counted error and a log line.
  worker.EngineFactory = nullptr;
  worker.Setup(ExportSetup(kModeCombined, home_ / "out"));
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(worker.ErrorCount, 1);
  EXPECT_TRUE(Logged("ERROR creating help source file(s)... no HTML template engine"));
}

}  // namespace
}  // namespace qv
