// WinHelp generation, the view of the compiled file, HTML export and Save
// Hierarchy, with the viewers and the desktop handler recorded.
#include "desk/generatecommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "deskcommands_fixture.h"
#include "desk/projectcommands.h"
#include "desk/projectfile.h"
#include "model/vclhierarchy.h"
#include "output/helpfile.h"
#include "output/htmlhelpfile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "services/options.h"

namespace qv {
namespace {

using testing::ShapesUnit;

struct ViewerRun {
  std::string Program;
  std::vector<std::string> Args;
  friend bool operator==(const ViewerRun&, const ViewerRun&) = default;
};

class GenerateCommandsTest : public testing::DeskCommandsTest {
 protected:
  void SetUp() override {
    DeskCommandsTest::SetUp();
    SetDataFolder(tmp.Path() + "/data/");
    ForceDirectories(tmp.Path() + "/data");
    savedRunner = ViewerRunner();
    savedOpener = DesktopOpener();
    ViewerRunner() = [this](const std::string& program, const std::vector<std::string>& args) {
      runs.push_back({program, args});
      return std::string();
    };
    DesktopOpener() = [this](const std::string& target) {
      runs.push_back({"desktop", {target}});
      return std::string();
    };
    GenerateState() = {};
  }
  void TearDown() override {
    ViewerRunner() = savedRunner;
    DesktopOpener() = savedOpener;
    GenerationWorkerHook() = nullptr;
    GenerateState() = {};
    ClassHierarchy.ClearHierarchy();
    ClassHierarchy.Tree = nullptr;
    SetDataFolder("");
    DeskCommandsTest::TearDown();
  }
  void SetViewerSetting(const std::string& value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Kestrane\\QuorvelPro", true));
    reg.WriteString(kWinHelpViewerValue, value);
  }

  std::vector<ViewerRun> runs;
  TViewerRunner savedRunner;
  TDesktopOpener savedOpener;
};

TEST_F(GenerateCommandsTest, TheViewedFileIsTheOneThePassesName) {
  struct Case {
    const char* project;
    const char* view;
    unsigned mask;
    bool single;
    const char* want;
  } cases[] = {
      {"/p/Lib.tpc", kViewHelpCombined, (1u << 5) | (1u << 7), false, "/p/Lib7.hlp"},
      {"/p/Lib.tpc", kViewHelpDelphi, (1u << 6) | (1u << 7), true, "/p/Libd.hlp"},
      {"/p/Lib.tpc", kViewHelpDelphi, 1u, false, "/p/Libd.hlp"},
      {"/p/Lib.tpc", kViewHelpDelphi, 1u << 31, false, "/p/Libd31.hlp"},
      {"/p/Lib.tpc", kViewHelpBcb1, 1u << 7, false, "/p/Libb7.hlp"},
      {"/p/Lib.tpc", kViewHelpCs, 1u << 7, false, "/p/Libs7.hlp"},
      {"/p/Lib.tpc", kViewHelpNormal, 1u << 7, false, "/p/Lib.hlp"},
      {"/home/j.doe/Lib.tpc", kViewHelpDelphi, (1u << 6) | (1u << 7), false,
       "/home/j.doe/Libd7.hlp"},
  };
  TProjectSettings& settings = QuorvelForm->Project->Settings;
  for (const Case& c : cases) {
    QuorvelForm->ProjectFileName = c.project;
    settings.VclVersionMask = static_cast<int>(c.mask);
    settings.NoVclVersion = c.single;
    GenerateState().HelpGenerated = true;
    HelpButtonClick(c.view);  // checks the choice (the file does not exist)
    EXPECT_EQ(HelpFileToView(), c.want) << c.view;
    EXPECT_EQ(log.back(), std::string("Can't find help file: ") + c.want);
  }
  // The twins follow each other, and the button's hint follows the choice.
  EXPECT_TRUE(QuorvelForm->Actions.Checked(kViewHelpDelphi1));
  EXPECT_FALSE(QuorvelForm->Actions.Checked(kViewHelpCs));
  EXPECT_EQ(QuorvelForm->Actions[kHelpButton].Hint, "View WinHelp: Delphi");
}

TEST_F(GenerateCommandsTest, ViewersRunWithoutAShellAndOnlyAfterAGeneration) {
  QuorvelForm->ProjectFileName = tmp / "My \"Lib\" dir/Lib.tpc";
  QuorvelForm->Project->Settings.VclVersionMask = 1 << 7;
  const std::string hlp = tmp.Write("My \"Lib\" dir/Libd7.hlp", "help");
  HelpButtonClick(kViewHelpDelphi);
  EXPECT_TRUE(runs.empty()) << "no generation ran yet";
  GenerateState().HelpGenerated = true;

  // Unset, no wine on the path: the desktop's handler.
  {
    testing::ScopedEnv path("PATH", tmp / "nowhere");
    HelpButtonClick(kViewHelpDelphi);
  }
  // Unset, wine on the path: winhlp32 under wine with the Windows form of the path.
  const std::string bin = tmp.Write("bin/wine", "#!/bin/sh\n");
  ::chmod(bin.c_str(), 0755);
  {
    testing::ScopedEnv path("PATH", tmp / "bin");
    testing::ScopedEnv prefix("WINEPREFIX", tmp / "prefix");
    HelpButtonClick();
    // The user's viewer: the file, blank and quote included, is one argument.
    SetViewerSetting("\"/opt/my viewer/view\" --file=%f %k -contents");
    HelpButtonClick();
    SetViewerSetting("hv");
    HelpButtonClick();
  }
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0], (ViewerRun{"desktop", {hlp}}));
  EXPECT_EQ(runs[1].Program, "wine");
  ASSERT_EQ(runs[1].Args.size(), 2u);
  EXPECT_EQ(runs[1].Args[0], "winhlp32.exe");
  EXPECT_EQ(runs[1].Args[1], CompilerPath(hlp));
  EXPECT_EQ(runs[1].Args[1].substr(0, 3), "Z:\\");
  EXPECT_EQ(runs[2], (ViewerRun{"/opt/my viewer/view", {"--file=" + hlp, "-contents"}}));
  EXPECT_EQ(runs[3], (ViewerRun{"hv", {hlp}}));
}

TEST_F(GenerateCommandsTest, ExportGoesIntoTheProjectFolderAndRestoresTheCurrentFolder) {
  MakeProject();
  std::vector<std::string> exported;
  bool cancel = false;
  struct Engine : THtmlExportEngine {
    std::vector<std::string>& out;
    THtmlFile& owner;
    bool cancel;
    Engine(std::vector<std::string>& o, THtmlFile& w, bool c) : out(o), owner(w), cancel(c) {}
    int Generate(const std::string& folder, const std::string&, const std::string&,
                 std::uint8_t) override {
      out.push_back(folder + " in " + GetCurrentDir());
      if (cancel) {
        MainThreadQueue::Instance().Post([] { BusyForm->CancelClick(); });
        while (!owner.IsTerminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return 0;
    }
  };
  GenerationWorkerHook() = [&](THelpFile& worker) {
    if (auto* html = dynamic_cast<THtmlFile*>(&worker))
      html->EngineFactory = [&](THtmlFile& owner) {
        return std::make_unique<Engine>(exported, owner, cancel);
      };
  };
  const std::string before = GetCurrentDir();
  // A settings folder outside the project's folder is refused with a message.
  testing::TempFolder outside;
  for (const std::string& dir : {outside.Path(), std::string("../elsewhere")}) {
    QuorvelForm->HtmlDirectory = dir;
    dialogs->ClearAsked();
    FileExportHtmlActionExecute();
    EXPECT_TRUE(exported.empty());
    ASSERT_EQ(dialogs->Asked().size(), 1u);
    EXPECT_EQ(dialogs->Asked()[0].Text,
              "ERROR: The export folder of the project's settings is not under the project's "
              "folder: " +
                  dir);
    EXPECT_EQ(QuorvelForm->HtmlDirectory, dir);
  }
  EXPECT_FALSE(DirectoryExists(tmp.Path() + "/../elsewhere"));
  GenerateState().HelpGenerated = true;
  QuorvelForm->HtmlDirectory = "Web";
  FileExportHtmlActionExecute();
  EXPECT_EQ(QuorvelForm->HtmlDirectory, tmp / "Web") << "stored absolute";
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0], tmp / "Web/ in " + tmp.Path());
  EXPECT_EQ(GetCurrentDir(), before);
  EXPECT_FALSE(GenerateState().HelpGenerated);
  HelpButtonClick();
  EXPECT_TRUE(runs.empty()) << "an export leaves no help file to view";

  ViewHtmlActionExecute();
  // The contents page the export wrote: its first pass's main page.
  EXPECT_EQ(runs, (std::vector<ViewerRun>{{"desktop", {tmp / "Web/Shapesd.htm"}}}));

  cancel = true;
  ExportHtml(tmp / "Out");
  EXPECT_EQ(exported.size(), 2u);
  EXPECT_TRUE(BusyForm->Cancelled());
  EXPECT_EQ(GetCurrentDir(), before) << "restored after a cancel";
}

// The text of every page an export wrote into `folder`, one after another.
std::string ExportedPages(const std::string& folder) {
  std::string all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".htm") continue;
    std::string page;
    if (ReadFileBytes(entry.path().string(), page)) all += page;
  }
  return all;
}

// The shipped template sets, whatever an earlier test left in the variable.
const std::string kShippedTemplates = std::string(QV_SOURCE_DIR) + "/data/Templates";

TEST_F(GenerateCommandsTest, ANewPascalProjectPublishesItsDeclarationsWhateverTheLastProjectChose) {
  testing::ScopedEnv templates{"QUORVELTEMPLATES", kShippedTemplates};
  TOptionsForm& o = *OptionsForm;
  // The project open before was a C++ one: its export made C++ pages only.
  const auto cppOnly = [&o] {
    o.HtmlFilesCreated.ItemIndex = fcSingleFilePerLanguage;
    o.HtmlDelphiCheck.Checked = false;
    o.HtmlCppCheck.Checked = true;
  };
  struct Case {
    bool choseCppForThisProject;
    bool declarationShown;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.choseCppForThisProject ? "C++ chosen for the new project" : "carried over");
    cppOnly();
    NewTopicFileClick();
    if (c.choseCppForThisProject) cppOnly();
    MakeProject();
    const std::string web = tmp / (c.choseCppForThisProject ? "WebCpp" : "Web");
    ExportHtml(web);
    const std::string pages = ExportedPages(web);
    ASSERT_FALSE(pages.empty());
    // "FColor" stands only in the property's declaration.
    EXPECT_EQ(pages.find("FColor") != std::string::npos, c.declarationShown);
  }
}

// The bundled example, Pascal and C++, exported for Delphi and for C++ into
// one folder: each pass's contents page leads to its own class pages, the
// Pascal class with its Delphi declaration, the C++ class with its C++ one,
// and no pass overwrites the other's pages.
TEST_F(GenerateCommandsTest, TwoLanguagesPublishTheirOwnPages) {
  testing::ScopedEnv templates{"QUORVELTEMPLATES", kShippedTemplates};
  const std::string examples = std::string(QV_SOURCE_DIR) + "/examples";
  std::filesystem::copy(examples + "/src", tmp / "src");
  std::filesystem::copy(examples + "/Example.tpc", tmp / "Example.tpc");
  ASSERT_TRUE(LoadTopicFile(tmp / "Example.tpc", true));
  const TOptionsForm& o = *OptionsForm;
  ASSERT_EQ(o.HtmlFilesCreated.ItemIndex, fcSingleFilePerLanguage);
  ASSERT_TRUE(o.HtmlDelphiCheck.Checked && o.HtmlCppCheck.Checked);
  const std::string web = tmp / "Web";
  ExportHtml(web);

  // The page a pass's contents page links for the class.
  const auto classPage = [&](const std::string& contents, const std::string& name) {
    std::string page;
    EXPECT_TRUE(ReadFileBytes(web + "/" + contents, page)) << contents;
    const std::size_t text = page.find("\">" + name + "</A>");
    const std::size_t href = page.rfind("href=\"", text);
    if (text == std::string::npos || href == std::string::npos) return std::string();
    std::string linked;
    EXPECT_TRUE(ReadFileBytes(web + "/" + page.substr(href + 6, text - href - 6), linked));
    return linked;
  };
  EXPECT_NE(classPage("Exampled.htm", "TShape").find("TShape=Class("), std::string::npos);
  EXPECT_NE(classPage("Exampleb.htm", "TShapeList").find("<b>class</b> TShapeList: <b>public</b>"),
            std::string::npos);
  for (const std::string& line : log) EXPECT_EQ(line.find("more than once"), std::string::npos);
}

// A class deeper than the ancestor lists go: the export says where it cut
// them, once a class, as the WinHelp pass does.
TEST_F(GenerateCommandsTest, TheExportSaysWhereItCutAnAncestorList) {
  testing::ScopedEnv templates{"QUORVELTEMPLATES", kShippedTemplates};
  constexpr int kLast = kMaxAncestorDepth + 2;
  std::string unit = "unit Deep;\ninterface\ntype\n  TD0 = class(TObject)\n  end;\n";
  for (int k = 1; k <= kLast; ++k)
    unit += "  TD" + std::to_string(k) + " = class(TD" + std::to_string(k - 1) + ")\n  end;\n";
  unit += "implementation\nend.\n";
  ASSERT_NO_FATAL_FAILURE(MakeProject("Deep", unit));
  OptionsForm->HtmlFilesCreated.ItemIndex = fcSingleFilePerLanguage;
  OptionsForm->HtmlDelphiCheck.Checked = true;
  OptionsForm->HtmlCppCheck.Checked = false;
  ExportHtml(tmp / "Web");
  std::vector<std::string> cut;
  for (const std::string& line : log)
    if (line.starts_with(kMsgAncestorsCut))
      cut.push_back(line.substr(std::strlen(kMsgAncestorsCut)));
  // TD256 on have TObject and 256 classes above them.
  EXPECT_EQ(cut, (std::vector<std::string>{"TD" + std::to_string(kLast - 2),
                                           "TD" + std::to_string(kLast - 1),
                                           "TD" + std::to_string(kLast)}));
}

TEST_F(GenerateCommandsTest, AnUnsavedProjectGeneratesAndExportsNothing) {
  GenerationWorkerHook() = [](THelpFile&) { ADD_FAILURE() << "a worker was made"; };
  // Empty and never saved: nothing to save, nothing to do.
  CompileButtonClick();
  FileExportHtmlActionExecute();
  // With topics, and Save As cancelled.
  ASSERT_FALSE(ImportFiles({tmp.Write("Shapes.pas", ShapesUnit())}, false));
  QuorvelForm->ProjectFileName.clear();
  log.clear();
  dialogs->ClearAsked();
  CompileButtonClick();
  FileExportHtmlActionExecute();
  const std::string before = GetCurrentDir();
  ExportHtml(tmp / "Web");
  int saveAs = 0;
  for (const DialogQuestion& q : dialogs->Asked()) saveAs += q.Kind == DialogKind::SaveFile;
  EXPECT_EQ(saveAs, 3);
  EXPECT_EQ(GetCurrentDir(), before);
  EXPECT_TRUE(log.empty());
}

TEST_F(GenerateCommandsTest, SaveHierarchyLeavesTheReferenceTreeBoundAndGenerationKeepsTheTopics) {
  MakeProject();
  ClassHierarchy.Tree = &QuorvelForm->TreeView1;
  CopyFile(std::string(QV_FIXTURES_DIR) + "/output/VclHierarchy7.trv",
           tmp / "data/VclHierarchy7.trv");
  const int topics = QuorvelForm->TopicsTreeView.Items.Count();
  const int hierarchy = QuorvelForm->HierarchyTree.Items.Count();

  // A write that fails shows no "saved as" box.
  {
    FileFaultHooks hooks;
    hooks.FailWrite = [](const std::string&) { return true; };
    ScopedFileFaults faults(hooks);
    EXPECT_FALSE(SaveVCLhierarchyClick());
  }
  EXPECT_EQ(ClassHierarchy.Tree, &QuorvelForm->TreeView1);
  EXPECT_TRUE(dialogs->Asked().empty());

  const std::optional<std::string> saved = SaveVCLhierarchyClick();
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, tmp / "share/Quorvel/HierarchyX.trv");
  EXPECT_EQ(ClassHierarchy.Tree, &QuorvelForm->TreeView1);
  EXPECT_TRUE(ClassHierarchy.FileName().empty());
  ASSERT_EQ(dialogs->Asked().size(), 1u);
  EXPECT_EQ(dialogs->Asked()[0].Text, "Hierarchy File saved as: " + *saved);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(*saved, bytes));
  std::string golden;
  const std::string goldenPath = std::string(QV_FIXTURES_DIR) + "/desk/HierarchyX.trv";
  if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) WriteFileBytes(goldenPath, bytes);
  ASSERT_TRUE(ReadFileBytes(goldenPath, golden));
  EXPECT_EQ(bytes, golden);
  EXPECT_EQ(HierarchyFilePath("HierarchyX.trv"), *saved) << "the user's folder is looked at first";

  // The generation loads the reference hierarchy into the hidden tree only.
  QuorvelForm->Actions.SetChecked(kDontRunCompiler, true);
  QuorvelForm->Project->Settings.VclVersionMask = 1 << 7;
  OptionsForm->WinFilesCreated.ItemIndex = 2;
  CompileButtonClick();
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Items.Count(), topics);
  EXPECT_EQ(QuorvelForm->HierarchyTree.Items.Count(), hierarchy);
  EXPECT_EQ(QuorvelForm->TreeView1.Items.Count(), 4);
  EXPECT_TRUE(FileExists(tmp / "Shapes7.rtf"));
  EXPECT_TRUE(GenerateState().HelpGenerated);
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kHelpButton));
  EXPECT_TRUE(QuorvelForm->Actions.Checked(kViewHelpCombined));
  EXPECT_TRUE(QuorvelForm->Actions.Checked(kViewHelpCombined1));
}

TEST_F(GenerateCommandsTest, VersionItemsChangeTheirBitAndMarkOnlyAProjectWithContents) {
  BuildVersionMenus();
  TAction item;
  item.Name = "VclVersion7";
  item.Group = kVclVersionItems;
  item.Tag = 7;
  QuorvelForm->Actions.Add(item);
  item.Name = "VclVersion40";
  item.Tag = 40;
  QuorvelForm->Actions.Add(item);
  TProjectSettings& s = QuorvelForm->Project->Settings;
  s.VclVersionMask = 64;
  QuorvelForm->ProjectModified = false;

  VCLversionClick(7);
  EXPECT_EQ(s.VclVersionMask, 64 | 128);
  EXPECT_TRUE(QuorvelForm->Actions.Checked("VclVersion7"));
  EXPECT_FALSE(QuorvelForm->ProjectModified) << "no contents, nothing to mark";
  VCLversionClick(40);
  EXPECT_EQ(s.VclVersionMask, 64 | 128) << "no bit for a tag above 31";

  ASSERT_FALSE(ImportFiles({tmp.Write("Shapes.pas", ShapesUnit())}, false));
  QuorvelForm->ProjectModified = false;
  VCLversionClick(7);
  EXPECT_EQ(s.VclVersionMask, 64);
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  s.VclVersionMask = 128;
  VCLversionShowClick();
  EXPECT_TRUE(QuorvelForm->Actions.Checked("VclVersion7"));
}

TEST_F(GenerateCommandsTest, TheReportRunsOnOkAndIntoTheFileChosenInTheProjectFolder) {
  MakeProject();
  // Loading a project makes WinHelp Files and Report usable.
  QuorvelForm->Actions.SetEnabled(kGenWinHelpAction, false);
  QuorvelForm->Actions.SetEnabled(kReport, false);
  ASSERT_TRUE(LoadTopicFile(tmp / "Shapes.tpc", true));
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kGenWinHelpAction));
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kReport));
  std::optional<TReportOptions> answer;  // Cancel
  ReportOptionsDialog() = [&answer] { return answer; };
  log.clear();
  ReportClick();
  EXPECT_TRUE(log.empty()) << "Cancel: no report";

  answer = TReportOptions{};
  answer->NoOverViewText = true;
  answer->SaveReportToFile = true;
  dialogs->PushFiles({});  // the save chooser cancelled: no report either
  ReportClick();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ReportSaveDialog().InitialDir, tmp.Path());

  dialogs->PushFiles({tmp / "Report.txt"});
  ReportClick();
  ReportOptionsDialog() = nullptr;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Generating Report ...");
  EXPECT_EQ(log.back(), "... Report completed");
  std::string text;
  ASSERT_TRUE(ReadFileBytes(tmp / "Report.txt", text));
  EXPECT_NE(text.find("TShape"), std::string::npos);
}

}  // namespace
}  // namespace qv
