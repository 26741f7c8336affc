// A whole WinHelp run from a saved project: the project reader, every writer
// of both languages and two versions, and the fake help compiler, which
// checks that every jump and contents entry names a context the topic files
// define.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "model/vclhierarchy.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "output/winhelpfile.h"
#include "output/helprtffile.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/output/outputtrees.h"
#include "tests/output/generation.h"

namespace qv {
namespace {

using testing::GenerationTest;

const std::string kFake = QV_BINARY_DIR "/bin/fake_help_compiler";

class WinHelpRunTest : public GenerationTest {
 protected:
  // `project`: a saved project, copied into the run's folder "lib".
  explicit WinHelpRunTest(const std::string& project = std::string(QV_FIXTURES_DIR) +
                                                       "/output/winhelprun/Comps.tpc") {
    const std::string name = std::filesystem::path(project).filename().string();
    std::filesystem::create_directories(home_ / "lib");
    std::filesystem::copy_file(project, home_ / ("lib/" + name));
    SetDataFolder(std::string(QV_FIXTURES_DIR) + "/output/winhelprun/");
    StoreCompilerChoice(kFake);
    savedTree_ = ClassHierarchy.Tree;
    ClassHierarchy.ClearHierarchy();
    ClassHierarchy.Tree = &reference_;
    project_.TopicsTreeView.SetSortType(stBoth);
    project_.HierarchyTree.SetSortType(stBoth);
    THelpTopicFile f;
    AttachProject(f, project_);
    f.ProjectFolder = home_ / "lib/";
    EXPECT_TRUE(f.LoadSourceFromFile(home_ / ("lib/" + name)));
    int highest = 0;
    FontTable.ResetFontTable();
    EXPECT_EQ(f.LoadTopics(&project_.ProgressBar, &highest, true), 0);
    project_.Settings = f.Settings;
  }
  ~WinHelpRunTest() override {
    ClassHierarchy.ClearHierarchy();
    ClassHierarchy.Tree = savedTree_;
    SetDataFolder({});
  }

  int Run(const std::vector<std::string>& deletes = {}) {
    GenerationSetup s = MakeSetup(kModePerLanguage, (1u << 6) | (1u << 7));
    s.WantDelphi = s.WantCpp = true;
    s.TopicsTree = &project_.TopicsTreeView;
    s.ContentsTree = &project_.ContentsTree;
    s.HierarchyTree = &project_.HierarchyTree;
    s.UnitList = &project_.Units;
    s.TopicGroupList = &project_.TopicGroupList;
    s.Title = project_.Settings.HelpTitle;
    s.DefaultTopic = project_.Settings.DefaultTopic;
    s.Footer = project_.Settings.Footer;
    s.WindowDefinitions = project_.Settings.WindowSizes;
    TWinHelpFile worker;
    worker.Setup(s);
    for (const std::string& name : deletes) worker.DeleteList.Add(name);
    worker.Start();
    worker.WaitFor();
    return worker.ErrorCount;
  }

  // A written file with the run's folders as placeholders: the data folder
  // "<DATA>" and the project folder "<LIB>", in every form the writers use.
  std::string Normalised(const std::string& name) const {
    std::string text = testing::Slurp(home_ / ("lib/" + name));
    const auto replace = [&text](const std::string& from, const std::string& to) {
      if (from.empty()) return;
      for (std::size_t p = text.find(from); p != std::string::npos;
           p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    };
    for (const auto& [folder, mark] : {std::pair{DataFolder(), std::string("<DATA>/")},
                                       std::pair{home_ / "lib/", std::string("<LIB>/")}}) {
      const std::string windows = CompilerPath(folder);
      const std::string bare = mark.substr(0, mark.size() - 1);
      replace(THelpRtfFile::EscapeBackslashes(windows), bare);
      replace(windows, bare);
      replace(folder, mark);
    }
    return text;
  }

  std::set<std::string> LibFiles() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home_ / "lib"))
      names.insert(e.path().filename().string());
    return names;
  }

  TProject project_;
  TTreeView reference_{"VclHierarchyTree"};
  TTreeView* savedTree_ = nullptr;
};

// After a clean compile the template delete list is carried out in the
// output folder (the project's), never from the current folder, never out.
TEST_F(WinHelpRunTest, TheDeleteListIsCarriedOutInsideTheOutputFolderOnly) {
  namespace fs = std::filesystem;
  fs::create_directories(home_ / "outside");
  fs::create_directories(home_ / "cwd");
  home_.Write("lib/tmp.txt", "x");
  home_.Write("lib/sub/a.txt", "x");
  home_.Write("sentinel.txt", "keep");
  home_.Write("cwd/cwd.txt", "keep");
  home_.Write("outside/target.txt", "keep");
  fs::create_directory_symlink(home_ / "outside", home_ / "lib/linked");
  const std::string old = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(home_ / "cwd"));
  const int errors =
      Run({"tmp.txt", "sub\\*.*", "cwd.txt", "linked\\*.*", "..\\*.*", home_ / "sentinel.txt"});
  SetCurrentDir(old);
  EXPECT_EQ(errors, 0) << ::testing::PrintToString(LogLines());
  EXPECT_FALSE(FileExists(home_ / "lib/tmp.txt"));
  EXPECT_FALSE(FileExists(home_ / "lib/sub/a.txt"));
  EXPECT_TRUE(FileExists(home_ / "lib/Compsd7.hlp"));
  EXPECT_TRUE(FileExists(home_ / "cwd/cwd.txt"));
  EXPECT_TRUE(FileExists(home_ / "sentinel.txt"));
  EXPECT_TRUE(FileExists(home_ / "outside/target.txt"));
  EXPECT_TRUE(Logged("Deleting: tmp.txt"));
  for (const std::string& refused :
       {std::string("linked\\*.*"), std::string("..\\*.*"), home_ / "sentinel.txt"})
    EXPECT_TRUE(Logged("Refused to delete files outside the export folder: " + refused)) << refused;
}

TEST_F(WinHelpRunTest, BothLanguagesTwoVersionsCompileCleanly) {
  EXPECT_EQ(Run(), 0) << ::testing::PrintToString(LogLines());
  std::set<std::string> expected{"Comps.tpc"};
  for (const char* base : {"Compsd6", "Compsb6", "Compsd7", "Compsb7"})
    for (const char* ext : {".rtf", ".cnt", ".hpj", ".als", ".log", ".hlp"})
      expected.insert(std::string(base) + ext);
  EXPECT_EQ(LibFiles(), expected);
  for (const char* base : {"Compsd6", "Compsb6", "Compsd7", "Compsb7"}) {
    const std::string log = testing::Slurp(home_ / ("lib/" + std::string(base) + ".log"));
    EXPECT_EQ(log.find("Error:"), std::string::npos) << base << "\n" << log;
    EXPECT_EQ(log.find("Warning:"), std::string::npos) << base << "\n" << log;
  }

  for (const char* base : {"Compsd6", "Compsb6", "Compsd7", "Compsb7"})
    for (const char* ext : {".rtf", ".cnt", ".hpj", ".als"})
      testing::ExpectGolden(Normalised(std::string(base) + ext),
                            "winhelprun/" + std::string(base) + ext);
  {
    std::string transcript;
    for (const std::string& line : LogLines()) transcript += line + "\n";
    for (const auto& [from, to] :
         {std::pair{std::string(QV_FIXTURES_DIR) + "/output/winhelprun/", std::string("<DATA>/")},
          std::pair{home_ / "lib/", std::string("<LIB>/")}})
      for (std::size_t p = transcript.find(from); p != std::string::npos;
           p = transcript.find(from, p + to.size()))
        transcript.replace(p, from.size(), to);
    testing::ExpectGolden(transcript, "winhelprun/transcript.txt");
  }

  // A second run keeps each keyword file of the first as its backup.
  const std::string firstAls = testing::Slurp(home_ / "lib/Compsd7.als");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(testing::Slurp(home_ / "lib/Compsd7.~als"), firstAls);
}

class BundledExampleWinHelpTest : public WinHelpRunTest {
 protected:
  BundledExampleWinHelpTest()
      : WinHelpRunTest(std::string(QV_SOURCE_DIR) + "/examples/Example.tpc") {}
};

// The example's TShape documents "Descendants override <see cref="Draw"/>":
// the jump names a member of the class being written, which resolves to that
// member's topic as the HTML export resolves it, so the compiler meets no
// jump to an undefined context.
TEST_F(BundledExampleWinHelpTest, AJumpToAMemberOfTheCurrentClassResolves) {
  EXPECT_EQ(Run(), 0) << ::testing::PrintToString(LogLines());
  // The run writes under the setup's project name.
  for (const char* base : {"Compsd6", "Compsb6", "Compsd7", "Compsb7"}) {
    const std::string log = testing::Slurp(home_ / ("lib/" + std::string(base) + ".log"));
    ASSERT_FALSE(log.empty()) << base;
    EXPECT_EQ(log.find("undefined context"), std::string::npos) << base << "\n" << log;
    const std::string rtf = testing::Slurp(home_ / ("lib/" + std::string(base) + ".rtf"));
    EXPECT_NE(rtf.find("{\\v TShape_Draw\\v0}"), std::string::npos) << base;
  }
}

}  // namespace
}  // namespace qv
