// A whole run: the template set, the page base, the guards, the template
// cache, the symbol cache and the confinement of output files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "model/project.h"
#include "platform/thread.h"
#include "recording.h"
#include "services/globals.h"

namespace qv::testing_templates {
namespace {

// Gives each test a temporary template root holding the set "Set", an environment variable that
// points to it, and an engine wired to a local log and local trees. Tests add their own topics,
// because an empty tree is an error of its own.
class GenerateTest : public ::testing::Test {
 protected:
  // root is built from tmp and env from root, so these members must stay declared in that order.
  GenerateTest() : root(tmp / "Templates"), env("QUORVELTEMPLATES", root + "/") {
    engine.LogList = &log;
    engine.TopicsTree = &topics;
    engine.ContentsTree = &contents;
    engine.BaseFolder = tmp / "Project";
    std::filesystem::create_directories(engine.BaseFolder);
    WriteFile(root + "/Set/main.htm", "<html><#title></html>\r\n");
    WriteFile(root + "/Set/sub.htm", "sub\r\n");
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < log.Count(); ++i) out.push_back(log.Line(i));
    return out;
  }
  // Compares whole lines. A message with a variable ending needs a prefix search over LogLines()
  // instead.
  bool Logged(const std::string& line) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The engine is declared last and so destroyed first, while the log and the trees it holds
  // pointers to still exist. The temporary folder goes after everything that uses it.
  TempFolder tmp;
  std::string root;
  ScopedEnv env;
  TMessageLog log;
  TTreeView topics{"topics"};
  TTreeView contents{"contents"};
  TRecordingTemplate engine;
};

TEST_F(GenerateTest, MissingSetReportsAndWritesNothing) {
  // With a topic in the tree the missing set is the only reason left for the run to fail.
  AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  // Generate returns the number of errors: 0 for a clean run, 1 here, and 2 where two pages are
  // skipped.
  EXPECT_EQ(engine.Generate(out + "\\", out + "\\Lib.tpc", "Nope", 0), 1);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Template file does not exist or is empty: Main",
                            "ERROR: Invalid template. No such path: " + root + "/Nope\\"}));
  EXPECT_TRUE(FilesBelow(out).empty());
}

// A project without topics says so, not that a file could not be opened.
TEST_F(GenerateTest, EmptyTreeSaysItHasNoTopics) {
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  EXPECT_EQ(engine.Generate(out + "\\", out + "\\Lib.tpc", "Set", 0), 1);
  EXPECT_TRUE(Logged("ERROR: Nothing exported: The project has no topics"));
  EXPECT_FALSE(Logged("Can't open output file"));
  EXPECT_TRUE(FilesBelow(out).empty());
}

TEST_F(GenerateTest, MainPageAndPageFolder) {
  AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  engine.ProjectTitle = "Title";
  // The dot in the folder name checks that the page base comes from the file name alone:
  // "My.Docs/Out\Lib.tpc" must give "Lib", not something cut at "My".
  const std::string out = tmp / "My.Docs/Out";
  std::filesystem::create_directories(out);
  EXPECT_EQ(engine.Generate(out + "\\", out + "\\Lib.tpc", "Set", 1), 0);
  EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"Lib.htm"});
  EXPECT_EQ(ReadText(out + "/Lib.htm"), "<html>Title</html>\r\n");
  EXPECT_EQ(engine.PageFolder, out + "\\");
  // The last argument of Generate is the language mode; mode 1 sets "::" between a class and its
  // member.
  EXPECT_EQ(engine.MemberSeparator, "::");
  EXPECT_FALSE(engine.HasOutput());
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"Caching symbols...", "Expanding template: Set"}));
}

TEST_F(GenerateTest, ProjectPathWithoutExtension) {
  AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  // With no extension to remove, "Lib" must stay whole and still give Lib.htm.
  EXPECT_EQ(engine.Generate(out + "/", out + "/Lib", "Set", 0), 0);
  EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"Lib.htm"});
}

TEST_F(GenerateTest, TemplateIsReadOnce) {
  AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  int mainOpens = 0;
  int subOpens = 0;
  FileFaultHooks hooks;
  // The fault hook serves as a counter here: it returns false for each path, so no open is made to
  // fail.
  hooks.FailOpen = [&](const std::string& path) {
    if (path.ends_with("/main.htm")) ++mainOpens;
    if (path.ends_with("/sub.htm")) ++subOpens;
    return false;
  };
  ScopedFileFaults faults(hooks);
  EXPECT_EQ(engine.Generate(out + "\\", out + "\\Lib.tpc", "Set", 0), 0);
  // The run itself expands main.htm, which does not refer to sub.htm. The single open of sub.htm
  // therefore comes from the first of these two requests, and the second is answered from the
  // cache.
  EXPECT_EQ(engine.GetTemplate("Set\\sub").Count(), 1);
  EXPECT_EQ(engine.GetTemplate("Set\\sub").Count(), 1);
  EXPECT_EQ(mainOpens, 1);
  EXPECT_EQ(subOpens, 1);
  // One entry from the run and one from the requests above. The name is stored with the set, a
  // backslash and the extension, although the request left the extension out.
  ASSERT_EQ(engine.Templates.List.size(), 2u);
  EXPECT_EQ(engine.Templates.List[0]->Name, "Set\\main.htm");
  // A missing template is looked for again at each request and never cached.
  EXPECT_TRUE(engine.GetTemplate("Set\\none").Empty());
  EXPECT_TRUE(engine.GetTemplate("Set\\none").Empty());
  EXPECT_EQ(engine.Templates.List.size(), 2u);
}

TEST_F(GenerateTest, FailedWriteFailsThePage) {
  AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  // A page larger than the writer's buffer writes while the template is scanned.
  WriteFile(root + "/Big/main.htm", std::string(70000, 'x') + "\r\n<#title>\r\n");
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  FileFaultHooks hooks;
  // Only writing fails; the file can still be created, so the error arises while the page is being
  // filled.
  hooks.FailWrite = [](const std::string& path) { return path.ends_with("Lib.htm"); };
  ScopedFileFaults faults(hooks);
  EXPECT_EQ(engine.Generate(out + "\\", out + "\\Lib.tpc", "Big", 0), 1);
  const auto lines = LogLines();
  // The two progress lines come first, which puts the error at index 2.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[2].starts_with("ERROR: Page skipped: Cannot write file ")) << lines[2];
  // The page that was begun must not stay behind half written.
  EXPECT_TRUE(FilesBelow(out).empty());
}

TEST_F(GenerateTest, APageThatCannotBeCreatedIsSkippedAndCounted) {
  AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  AddTopic(topics, nullptr, "TBar", KindClass, "Lib");
  // The main template makes one page per class, so this run has three pages to write: Lib.htm,
  // TFoo.htm and TBar.htm.
  WriteFile(root + "/Pages/main.htm", "main<#classlist Template=cls NewFile=true Name=#Class>\r\n");
  WriteFile(root + "/Pages/cls.htm", "<#class>\r\n");
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  FileFaultHooks hooks;
  // Refuses the main page and one class page. TFoo.htm is left as the one page that can succeed,
  // which shows that the class list is still expanded when the main page has no file.
  hooks.FailOpen = [](const std::string& path) {
    return path.ends_with("Lib.htm") || path.ends_with("TBar.htm");
  };
  ScopedFileFaults faults(hooks);
  // Neither the main page nor one class page stops the run.
  EXPECT_EQ(engine.Generate(out + "\\", out + "\\Lib.tpc", "Pages", 0), 2);
  EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"TFoo.htm"}));
  EXPECT_EQ(ReadText(out + "/TFoo.htm"), "TFoo\r\n");
  const auto lines = LogLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.starts_with("ERROR: Page skipped: Cannot create file ");
                          }),
            2);
}

// The units are met in the order B, A, B, V, A, C, so a list in name order cannot come from the
// tree order by chance.
TEST_F(GenerateTest, SymbolCacheOrder) {
  TTreeNode* globals = AddTopic(topics, nullptr, "Globals", KindClass, "G");
  TTreeNode* methods = AddTopic(topics, globals, "Methods", KindMethod);
  TTreeNode* r1 = AddTopic(topics, methods, "R1", KindMethod, "UnitB");
  AddTopic(topics, methods, "R2", KindMethod, "UnitA");
  // Topics marked NoHelp add nothing: neither UnitH here nor UnitN below may appear in the list.
  // TNoUnit is without a unit and gets no entry either.
  Topic(AddTopic(topics, methods, "Hidden", KindMethod, "UnitH"))->NoHelp = 1;
  AddTopic(topics, methods, "R3", KindMethod, "UnitB");
  TTreeNode* props = AddTopic(topics, globals, "Properties", KindProperty);
  AddTopic(topics, props, "V1", KindProperty, "UnitV");
  TTreeNode* c1 = AddTopic(topics, nullptr, "TA", KindClass, "UnitA");
  AddTopic(topics, nullptr, "TC", KindClass, "UnitC");
  Topic(AddTopic(topics, nullptr, "TN", KindClass, "UnitN"))->NoHelp = 1;
  AddTopic(topics, nullptr, "TNoUnit", KindClass);
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  EXPECT_EQ(engine.Generate(out + "\\", out + "\\Lib.tpc", "Set", 0), 0);

  // Units in name order; a unit of constants and variables only (UnitV) has
  // its entry too, so that the page its globals link to is written.
  std::vector<std::string> units;
  // Writes each entry as unit:types/routines/variables. UnitB becomes "UnitB:0/2/0" from R1 and
  // R3, and UnitA "UnitA:1/1/0" from the class TA and the routine R2.
  for (const auto& entry : engine.UnitGroups) {
    units.push_back(UnitNameOf(*entry) + ":" + std::to_string(entry->Types.size()) + "/" +
                    std::to_string(entry->Routines.size()) + "/" +
                    std::to_string(entry->Variables.size()));
  }
  EXPECT_EQ(units,
            (std::vector<std::string>{"UnitA:1/1/0", "UnitB:0/2/0", "UnitC:1/0/0", "UnitV:0/0/1"}));
  // The cache also leads back from a topic to its tree node, for routines and classes alike.
  EXPECT_EQ(engine.CachedNode(Topic(r1)), r1);
  EXPECT_EQ(engine.CachedNode(Topic(c1)), c1);
  EXPECT_EQ(engine.UnitCursor, 0u);
}

// Calls NewOutputFile directly instead of Generate, so both folders have to be set by hand first.
TEST_F(GenerateTest, OutputFilesStayInTheExportFolder) {
  const std::string base = engine.BaseFolder;
  engine.ExportFolder = base + "\\Out\\";
  engine.PageFolder = engine.ExportFolder;
  std::filesystem::create_directories(base + "/Out");
  // Sentinel really exists beside the export folder, so a page led there could be created. A
  // refusal then comes from the check and not from a missing folder.
  std::filesystem::create_directories(base + "/Sentinel");
  // Pairs of name and extension. The path can climb in either part or only once the two are
  // joined: "." with "/../Sentinel/x" leaves Out and enters Sentinel. Both kinds of slash are
  // tried.
  const std::pair<const char*, const char*> refused[] = {
      {".\\x", ""},
      {"..\\..\\x", ""},
      {"", "/../x"},
      {".", "/../Sentinel/x"},
      {"", "\\..\\Sentinel\\x"},
      {"..", ""},
  };
  // A link inside the export folder leads no page out of it.
  std::filesystem::create_directory_symlink(base + "/Sentinel", base + "/Out/linked");
  int errors = 0;
  for (const auto& [name, ext] : refused) {
    SCOPED_TRACE(std::string(name) + " " + ext);
    engine.NewOutputFile(name, ext);  // skipped, counted, the run goes on
    EXPECT_FALSE(engine.HasOutput());
    // The count must rise by exactly one for each refused name, and no exception may end the loop.
    EXPECT_EQ(engine.ErrorCount, ++errors);
  }
  // This path has no ".." in it, so its text alone looks like a place inside the folder. Only
  // resolving the link shows that it ends in Sentinel.
  engine.NewOutputFile("linked", "/x.htm");
  EXPECT_FALSE(engine.HasOutput());
  // Counts below the whole temporary folder, not only below Out, so a page that landed anywhere
  // else in it would show up as a third file.
  EXPECT_TRUE(FilesBelow(tmp.Path()).size() == 2u);  // the two templates only
  EXPECT_TRUE(FilesBelow(base + "/Sentinel").empty());

  // Inside the export folder after normalisation: allowed.
  engine.NewOutputFile("sub", "/../y.htm");
  engine.WriteOutput("y");
  engine.CloseOutputFile();
  EXPECT_EQ(ReadText(base + "/Out/y.htm"), "y");
}

// A page written again replaces the first: one line says so, however often
// it happens in the run's passes; pages of their own names say nothing.
TEST_F(GenerateTest, APageWrittenTwiceIsLoggedOnce) {
  AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  AddTopic(topics, nullptr, "TBar", KindClass, "Lib");
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  const std::string warning =
      "WARNING: A page is written more than once, the earlier one is lost: ";
  // Counts over the whole log, which is not cleared between passes, so the expected values below
  // are running totals.
  const auto warnings = [&] {
    const auto lines = LogLines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.starts_with(warning); });
  };
  // One engine a pass, as the export worker makes them, sharing the record.
  const auto pass = [&](TWrittenPages& run, const std::string& set, const char* base, int mode) {
    TRecordingTemplate e;
    e.LogList = &log;
    e.TopicsTree = &topics;
    e.ContentsTree = &contents;
    e.BaseFolder = engine.BaseFolder;
    e.WrittenPages = &run;
    return e.Generate(out + "/", out + "/" + base, set, static_cast<TLanguageMode>(mode));
  };
  // The project name is part of each class page's name, so the passes give Libd_TFoo.htm and
  // Libb_TFoo.htm and do not meet.
  WriteFile(root + "/Own/main.htm",
            "<#classlist Template=sub NewFile=true Name=\"#projname_#Class\">\r\n");
  WriteFile(root + "/Own/sub.htm", "x\r\n");
  TWrittenPages first;
  EXPECT_EQ(pass(first, "Own", "Libd", 0), 0);
  EXPECT_EQ(pass(first, "Own", "Libb", 1), 0);
  EXPECT_EQ(warnings(), 0);
  // Two main pages and four class pages, two of each class.
  EXPECT_EQ(FilesBelow(out).size(), 6u);

  WriteFile(root + "/Shared/main.htm",
            "<#classlist Template=sub NewFile=true Name=\"#Class\">\r\n");
  WriteFile(root + "/Shared/sub.htm", "x\r\n");
  // A new record starts a new run. Libd.htm is on disk from the first run, yet writing it again
  // gives no warning: the record decides, not the folder.
  TWrittenPages second;
  EXPECT_EQ(pass(second, "Shared", "Libd", 0), 0);
  EXPECT_EQ(warnings(), 0);
  EXPECT_EQ(pass(second, "Shared", "Libb", 1), 0);
  // The second pass replaces both TFoo.htm and TBar.htm, but only the first replacement is logged.
  // The test leaves open which of the two that is.
  EXPECT_EQ(warnings(), 1);
  EXPECT_TRUE(Logged(warning + "TBar.htm") || Logged(warning + "TFoo.htm"));
}

TEST_F(GenerateTest, DebugLevelLogsEveryOpenedFile) {
  engine.ExportFolder = engine.BaseFolder + "/";
  engine.PageFolder = engine.ExportFolder;
  engine.TemplateName = "Main";
  // At the default debug level, opening a file logs nothing.
  engine.NewOutputFile("a", "");
  EXPECT_EQ(log.Count(), 0);
  engine.DebugLevel = 3;
  // Opened while a.htm is still the current page. The last check shows that a.htm is on disk
  // although the test never closes it itself.
  engine.NewOutputFile("b", "");
  engine.CloseOutputFile();
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Creating new file: b.htm in template Main"});
  EXPECT_TRUE(std::filesystem::exists(engine.BaseFolder + "/a.htm"));
}

// The run on a worker thread: log lines reach the GUI thread's log in order.
class GenerateThread : public TThread {
 public:
  explicit GenerateThread(std::function<void(GenerateThread&)> body) : body_(std::move(body)) {}
  // Waits here, in the most derived destructor, because Execute uses body_. Left to the base
  // class, the wait would come after body_ was destroyed.
  ~GenerateThread() override { TerminateAndWait(); }

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(GenerateThread&)> body_;
};

TEST_F(GenerateTest, RunsOnAWorkerThread) {
  GlobalsScope globals;
  TProject project(*QuorvelForm);
  QuorvelForm->Project = &project;
  project.Settings.HelpTitle = "Worker";
  // The topic goes into the main window's tree, not the fixture's, because the inputs are taken
  // from the window.
  AddTopic(QuorvelForm->TopicsTreeView, nullptr, "TFoo", KindClass, "Lib");
  const std::string out = tmp / "Out";
  std::filesystem::create_directories(out);
  // Collected on the main thread before the worker starts, so the worker is handed a ready set of
  // inputs.
  THelpTemplateInputs inputs = TemplateInputsFromMainWindow();
  inputs.BaseFolder = engine.BaseFolder;
  // Starts at a value that is not an error count, so a body that never ran cannot pass for
  // success. The worker writes it and the test reads it only after WaitFor.
  int result = -1;
  GenerateThread worker([&](GenerateThread& self) {
    TRecordingTemplate threadEngine(&self);
    threadEngine.SetInputs(inputs);
    EXPECT_FALSE(threadEngine.IsTerminated());
    result = threadEngine.Generate(out + "\\", out + "\\Lib.tpc", "Set", 0);
  });
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(result, 0);
  // Read before the explicit Drain below, so the log lines must have arrived by the time WaitFor
  // returns.
  const TMessageLog& mainLog = QuorvelForm->ErrorLog;
  ASSERT_EQ(mainLog.Count(), 2);
  EXPECT_EQ(mainLog.Line(0), "Caching symbols...");
  EXPECT_EQ(mainLog.Line(1), "Expanding template: Set");
  EXPECT_EQ(ReadText(out + "/Lib.htm"), "<html>Worker</html>\r\n");
  // Runs what is still queued for the main thread before the label is read.
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(BusyForm->FileCountLabel.Caption(), "Caching symbols");
  // project is destroyed before globals, being declared later, so the window must let go of it
  // first.
  QuorvelForm->Project = nullptr;
}

}  // namespace
}  // namespace qv::testing_templates
