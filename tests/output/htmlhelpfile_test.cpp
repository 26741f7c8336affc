// The HTML export worker against a recording engine: the passes and their
// prefixes, the output folder, and the delete list that an export never
// processes.
#include "output/htmlhelpfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "platform/files.h"
#include "tests/output/generation.h"

namespace qv {
namespace {

using testing::GenerationTest;

struct GenerateCall {
  std::string folder, prefix, templateName;
  int mode;
  bool operator==(const GenerateCall& o) const {
    return std::tie(folder, prefix, templateName, mode) ==
           std::tie(o.folder, o.prefix, o.templateName, o.mode);
  }
};

class RecordingEngine : public THtmlExportEngine {
 public:
  RecordingEngine(std::vector<GenerateCall>& calls, THtmlFile& owner,
                  std::vector<std::string> deletes)
      : calls_(calls), owner_(owner), deletes_(std::move(deletes)) {}
  int Generate(const std::string& folder, const std::string& prefix,
               const std::string& templateName, std::uint8_t mode) override {
    calls_.push_back({folder, prefix, templateName, mode});
    for (const std::string& d : deletes_) owner_.DeleteList.Add(d);
    return 5;  // errors the export does not use
  }

 private:
  std::vector<GenerateCall>& calls_;
  THtmlFile& owner_;
  std::vector<std::string> deletes_;
};

class HtmlExportTest : public GenerationTest {
 protected:
  void Run(THtmlFile& worker, GenerationSetup s, std::vector<std::string> deletes = {}) {
    worker.EngineFactory = [this, deletes](THtmlFile& owner) {
      return std::make_unique<RecordingEngine>(calls_, owner, deletes);
    };
    worker.Setup(s);
    worker.Start();
    worker.WaitFor();
  }
  GenerationSetup ExportSetup(std::uint8_t mode, const std::string& folder) {
    GenerationSetup s = Setup(mode);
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
  const std::string f = folder + "/";
  EXPECT_EQ(calls_, (std::vector<GenerateCall>{{f, f + "Compsd", "Web Export", 0},
                                               {f, f + "Compsb", "Web Export", 1}}));
  EXPECT_EQ(worker.ErrorCount, 0);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "Using template: Web Export",
                "Creating Help for Delphi: ", "Generating html files...", "... created html files",
                "Creating Help for C++: ", "Generating html files...", "... created html files"}));
}

TEST_F(HtmlExportTest, FilesOnTheDeleteListAreNeverDeleted) {
  const std::string kept = home_.Write("x", "keep");
  home_.Write("sentinel", "keep");
  std::filesystem::create_directories(home_ / "cwd");
  const std::string old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(home_ / "cwd"));
  THtmlFile worker;
  Run(worker, ExportSetup(kModeCombined, home_ / "out"), {kept, "..\\*.*"});
  SetCurrentDir(old);
  EXPECT_EQ(worker.DeleteList.Count(), 2);
  EXPECT_TRUE(FileExists(kept));
  EXPECT_TRUE(FileExists(home_ / "sentinel"));
  EXPECT_FALSE(Logged("Deleting: " + kept));
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].prefix, home_ / "out/Comps");
}

TEST_F(HtmlExportTest, WithoutAnEngineThePassReportsTheError) {
  THtmlFile worker;
  worker.EngineFactory = nullptr;
  worker.Setup(ExportSetup(kModeCombined, home_ / "out"));
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(worker.ErrorCount, 1);
  EXPECT_TRUE(Logged("ERROR creating help source file(s)... no HTML template engine"));
}

}  // namespace
}  // namespace qv
