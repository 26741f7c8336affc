// The import worker with fake importers and a recording GUI side: what it
// logs per file, which importer gets which file, Cancel, questions, and the
// tidy-up at the end of a run.
#include "import/importthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/helptopic.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/thread.h"
#include "platform/treeview.h"
#include "services/globals.h"
#include "services/options.h"
#include "tests/platform/tempfolder.h"
#include "tests/platform/watchdog.h"

namespace qv {
namespace {

using testing::TempFolder;

const char* KindName(TImporterKind k) { return k == TImporterKind::Pascal ? "Pascal" : "Cpp"; }

// What the fake importers saw, and what they do with a file.
struct Recorder {
  std::vector<std::string> imported;  // "<kind> <file name>"
  // Runs on the worker for each file; returns the importer's failure flag.
  std::function<bool(TImport&, const std::string&)> onFile;
  bool offMainThread = true;
};

// Stands in for a real importer: it parses nothing, notes which file it was given and on which
// thread, logs the opening line and lets the test's hook decide the rest.
class FakeImport : public TImport {
 public:
  // Hands the worker to the base class, so that Terminated() and Thread work in a hook as they do
  // in a real importer.
  FakeImport(TImporterKind kind, TImportThread& thread, Recorder& rec)
      : TImport(&thread), kind_(kind), rec_(rec) {}
  void ProcessToken() override {}
  void ProcessCommentLine() override {}
  int LanguageCode() const override { return kind_ == TImporterKind::Pascal ? 6 : 4; }
  void AppendCommentToTopic(TSection&) override {}
  bool ImportFile(const std::string& path) override {
    // Noted before the hook runs, so a file counts as imported even when the hook fails or the run
    // is cancelled during it.
    rec_.imported.push_back(std::string(KindName(kind_)) + " " + ExtractFileName(path));
    if (MainThreadQueue::Instance().IsMainThread()) rec_.offMainThread = false;
    ImportLog("Importing from file: ", ExtractFileName(path));
    // Without a hook the file succeeds, since the result is a failure flag.
    return rec_.onFile ? rec_.onFile(*this, path) : false;
  }

 private:
  TImporterKind kind_;
  // Belongs to the fixture and outlives every importer of a run.
  Recorder& rec_;
};

// Records what reaches the GUI side during a run and checks the thread of each change. The
// listeners only set a flag, and TearDown judges it once for the whole test.
class ImportThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    // Kept so that a test can queue answers and read the questions that were asked.
    dialogs = &UseHeadlessDialogs();
    // Lines are copied as they are added, so the order in the copy is the order in which they
    // reached the log.
    QuorvelForm->ErrorLog.OnChange.Subscribe([this](TMessageLog::Change change, int index) {
      if (!MainThreadQueue::Instance().IsMainThread()) guiOffMainThread = true;
      if (change == TMessageLog::Change::Added) log.push_back(QuorvelForm->ErrorLog.Line(index));
    });
    BusyForm->OnChange.Subscribe([this](TBusyForm::Part) {
      if (!MainThreadQueue::Instance().IsMainThread()) guiOffMainThread = true;
    });
    QuorvelForm->OnTitleChange.Subscribe([this] {
      if (!MainThreadQueue::Instance().IsMainThread()) guiOffMainThread = true;
      // Every title is kept, not just the last, so a test can tell that a change took place at
      // all.
      titles.push_back(QuorvelForm->ApplicationTitle());
    });
  }
  void TearDown() override {
    EXPECT_FALSE(guiOffMainThread) << "a change of the GUI side ran on the worker";
    EXPECT_TRUE(rec.offMainThread) << "an importer ran on the GUI thread";
  }

  // Runs the files (paths relative to tmp) through a worker like the import command.
  int Run(const std::vector<std::string>& names, TImportThread* keep = nullptr) {
    // Emptied first, so a test may run several times with different files.
    files.Clear();
    // Only builds the path. A name that was not written to the folder beforehand is the way to
    // test a missing file.
    for (const std::string& n : names) files.Add(tmp / n);
    TImportThread own;
    // A caller passes its own worker when it wants to stop it beforehand or look at its flags
    // afterwards. Otherwise one is made for this run alone.
    TImportThread& thread = keep ? *keep : own;
    SetupImportThread(thread, files, false);
    // Puts the fakes in place of the program's importers. Tests that do not go through Run leave
    // the factory alone and get the real ones.
    thread.ImporterFactory = [this](TImporterKind kind, TImportThread& t) {
      return std::make_unique<FakeImport>(kind, t, rec);
    };
    // Made just before the run, to catch one that hangs, for example when the worker and the GUI
    // thread wait for each other.
    test::Watchdog watchdog("import run");
    return RunImport(thread);
  }
  // Compares whole lines, so "... Import completed" does not count a closing line that goes on
  // with errors or replaced sections.
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }

  // Declared first and so destroyed last, after the members below it.
  GlobalsScope globals;
  HeadlessDialogs* dialogs = nullptr;
  TempFolder tmp;
  TStringList files;
  Recorder rec;
  std::vector<std::string> log;
  std::vector<std::string> titles;
  bool guiOffMainThread = false;
};

// Only the last extension counts, and it must match in full: "g.pas.bak", "h.ppu" and a dot in a
// folder name choose no importer. Upper and lower case are the same.
TEST(ImporterKind, ExtensionInLowerCaseChoosesTheImporter) {
  struct Case {
    const char* path;
    std::optional<TImporterKind> kind;
  } cases[] = {
      {"/src/UNIT.PAS", TImporterKind::Pascal},
      {"C:\\Lib\\Comps.pas", TImporterKind::Pascal},
      {"/fpc/fcl-base/src/contnrs.pp", TImporterKind::Pascal},
      {"UNIT.PP", TImporterKind::Pascal},
      {"h.ppu", std::nullopt},
      {"a.Hpp", TImporterKind::Cpp},
      {"b.h", TImporterKind::Cpp},
      {"c.CPP", TImporterKind::Cpp},
      {"d.c", TImporterKind::Cpp},
      {"e.cs", std::nullopt},
      {"f.txt", std::nullopt},
      {"dir.pas/noext", std::nullopt},
      {"g.pas.bak", std::nullopt},
  };
  // An empty optional is the answer for a file that no importer takes, and the run reports such a
  // file instead of failing.
  for (const Case& c : cases) EXPECT_EQ(ImporterKindForFile(c.path), c.kind) << c.path;
}

// Takes one run through the three outcomes of a file: parsed, of an unknown kind, and missing.
TEST_F(ImportThreadTest, EachFileGetsItsOwnLinesAndOnlyParsedFilesComplete) {
  tmp.Write("a.pas", "unit a;");
  tmp.Write("b.txt", "text");
  // The list also names c.h, which is not written, so that the run meets a missing file between
  // two good ones.
  tmp.Write("UNIT.PAS", "unit u;");
  TImportThread thread;
  EXPECT_EQ(Run({"a.pas", "b.txt", "c.h", "UNIT.PAS"}, &thread), mrOk);

  // Files that were not parsed get a single line with the full path and no closing line. Parsed
  // ones get an opening line with the bare name and a closing one.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Importing from file: a.pas",
                     "... Import completed",
                     "Don't know how to import from file: " + (tmp / "b.txt"),
                     "Import ERROR: Can't find file: " + (tmp / "c.h"),
                     "Importing from file: UNIT.PAS",
                     "... Import completed",
                 }));
  EXPECT_EQ(rec.imported, (std::vector<std::string>{"Pascal a.pas", "Pascal UNIT.PAS"}));
  EXPECT_TRUE(thread.DelphiSeen);
  // False although c.h is in the list: a language counts as seen when a file of it was really
  // found.
  EXPECT_FALSE(thread.CppSeen);
  EXPECT_FALSE(thread.CsSeen);

  // Only the Delphi boxes of the outputs still on "Application file" are ticked.
  const TOptionsForm& o = *OptionsForm;
  EXPECT_EQ(o.WinFilesCreated.ItemIndex, fcSingleFilePerLanguage);
  EXPECT_TRUE(o.WinDelphiCheck.Checked);
  EXPECT_FALSE(o.WinCppCheck.Checked);
  EXPECT_FALSE(o.WinCsCheck.Checked);

  // The progress dialog and the title as the run left them.
  EXPECT_EQ(BusyForm->Caption(), "Importing Header File(s)");
  EXPECT_EQ(BusyForm->FileNameText.Caption(), "UNIT.PAS");
  // The count includes the files that could not be imported, so the last of the four is "File 4 of
  // 4".
  EXPECT_EQ(BusyForm->FileCountLabel.Caption(), "File 4 of 4");
  EXPECT_EQ(BusyForm->ModalResult(), mrOk);
  ASSERT_FALSE(titles.empty());
  // The star behind the caption shows that the import changed the project.
  EXPECT_EQ(titles.back(), QuorvelForm->Caption() + " *");
  // Both topic trees are sorted when the run is over, while the contents tree keeps the order it
  // was given.
  EXPECT_EQ(QuorvelForm->TopicsTreeView.SortType(), stBoth);
  EXPECT_EQ(QuorvelForm->HierarchyTree.SortType(), stBoth);
  EXPECT_EQ(QuorvelForm->ContentsTree.SortType(), stNone);
  // An update still open here would leave the tree blocked after the run.
  EXPECT_FALSE(QuorvelForm->TopicsTreeView.Items.Updating());
}

TEST_F(ImportThreadTest, TheClosingLineCountsEarlierTextsReplaced) {
  tmp.Write("a.pas", "unit a;");
  tmp.Write("b.pas", "unit b;");
  rec.onFile = [](TImport& imp, const std::string& path) {
    // The hook sets the count that a real importer would gather while storing comments. With 0 the
    // closing line stays bare, as for b.pas.
    imp.ReplacedSections = path.ends_with("a.pas") ? 2 : 0;
    return false;
  };
  EXPECT_EQ(Run({"a.pas", "b.pas"}), mrOk);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Importing from file: a.pas",
                     "... Import completed: 2 section(s) of earlier text replaced by source "
                     "comments",
                     "Importing from file: b.pas",
                     "... Import completed",
                 }));
}

TEST_F(ImportThreadTest, TheClosingLineCountsTheFilesErrors) {
  tmp.Write("a.pas", "unit a;");
  tmp.Write("b.pas", "unit b;");
  rec.onFile = [](TImport& imp, const std::string& path) {
    // The number of errors comes first in the closing line and the replaced sections follow. With
    // no errors the words "with errors" are left out, as the line for b.pas shows.
    imp.FileErrors = path.ends_with("a.pas") ? 2 : 0;
    imp.ReplacedSections = 1;
    return false;
  };
  EXPECT_EQ(Run({"a.pas", "b.pas"}), mrOk);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Importing from file: a.pas",
                     "... Import completed with errors: 2: 1 section(s) of earlier text replaced "
                     "by source comments",
                     "Importing from file: b.pas",
                     "... Import completed: 1 section(s) of earlier text replaced by source "
                     "comments",
                 }));
}

// An empty list is a run like any other: it logs nothing, returns mrOk and still sorts the trees
// at the end.
TEST_F(ImportThreadTest, EmptyListAndFailedFile) {
  EXPECT_EQ(Run({}), mrOk);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(rec.imported.empty());
  EXPECT_EQ(QuorvelForm->TopicsTreeView.SortType(), stBoth);

  tmp.Write("bad.h", "x");
  // True reports a failure of the importer.
  rec.onFile = [](TImport&, const std::string&) { return true; };
  // A failed file does not make the run fail. It just gets no closing line, so its opening line
  // stands alone.
  EXPECT_EQ(Run({"bad.h"}), mrOk);
  EXPECT_EQ(log, (std::vector<std::string>{"Importing from file: bad.h"}));
  EXPECT_EQ(rec.imported, (std::vector<std::string>{"Cpp bad.h"}));
}

// The worker is inside the second file when the cancel arrives, so the first file is complete, the
// second is aborted and the third is not started.
TEST_F(ImportThreadTest, CancelDuringSecondOfThreeFiles) {
  for (const char* n : {"f1.pas", "f2.pas", "f3.pas"}) tmp.Write(n, "unit x;");
  rec.onFile = [](TImport& importer, const std::string& path) {
    // Only the second file waits for the cancel; the others return at once.
    if (ExtractFileName(path) != "f2.pas") return false;
    // The user presses Cancel while the second file is being read; the
    // importer notices before its next token.
    MainThreadQueue::Instance().Post([] { BusyForm->CancelClick(); });
    while (!importer.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The file itself reports no failure. That it is logged as aborted comes from the terminated
    // worker, not from this result.
    return false;
  };
  // The caller gets mrCancel, while the dialog's own result further down is mrOk from the worker's
  // closing call.
  EXPECT_EQ(Run({"f1.pas", "f2.pas", "f3.pas"}), mrCancel);

  EXPECT_EQ(rec.imported, (std::vector<std::string>{"Pascal f1.pas", "Pascal f2.pas"}));
  EXPECT_EQ(Count("... Import ABORTED!"), 1);
  // Just the first file; the aborted one must not get this line as well.
  EXPECT_EQ(Count("... Import completed"), 1);
  EXPECT_EQ(log.back(), "... Import ABORTED!");
  EXPECT_TRUE(BusyForm->Cancelled());
  EXPECT_EQ(BusyForm->ModalResult(), mrOk) << "the worker's close still arrived";
  EXPECT_EQ(QuorvelForm->TopicsTreeView.SortType(), stBoth) << "the tidy-up still ran";
}

// Stopped before a file was read (a cancel that lands between two files):
// the log says the run was aborted, once.
TEST_F(ImportThreadTest, CancelBetweenFilesIsLoggedAsAborted) {
  for (const char* n : {"f1.pas", "f2.pas"}) tmp.Write(n, "unit x;");
  TImportThread thread;
  // Stopped before it is started, so the worker finds itself terminated before it has taken any
  // file.
  thread.Terminate();
  Run({"f1.pas", "f2.pas"}, &thread);
  EXPECT_TRUE(rec.imported.empty());
  EXPECT_EQ(Count("... Import ABORTED!"), 1);
  EXPECT_EQ(Count("... Import completed"), 0);
}

// A hook on the worker asks six questions and gets each answer back from the dialog on the GUI
// thread. Leaving the dialog with Esc or the close box counts as No.
TEST_F(ImportThreadTest, QuestionsAreAnsweredOnTheGuiThread) {
  struct Case {
    int pressed;
    int returned;
  } cases[] = {
      {mrYes, mrYes}, {mrNoToAll, mrNoToAll}, {mrYesToAll, mrYesToAll},
      {mrNo, mrNo},   {mrCancel, mrNo},  // Esc
      {mrNone, mrNo},                    // the close box
  };
  // Answers are used in the order they were queued, so question i gets the button of row i.
  for (const Case& c : cases) dialogs->PushAnswer(c.pressed);
  std::vector<int> answers;
  tmp.Write("q.pas", "unit q;");
  // Captures the test's locals by reference, which is sound because Run returns after the worker
  // is done with them.
  rec.onFile = [&](TImport& importer, const std::string&) {
    for (std::size_t i = 0; i < std::size(cases); ++i)
      answers.push_back(importer.Thread->SyncMessageDlg("Change state?", mtConfirmation,
                                                        mbYes | mbNo | mbNoToAll | mbYesToAll, 7));
    return false;
  };
  Run({"q.pas"});

  // Stops here if a question was lost, as the loop below indexes both lists.
  ASSERT_EQ(answers.size(), std::size(cases));
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], cases[i].returned) << i;
  // The dialog side kept what it was asked, which shows that text, type, buttons and help context
  // came over unchanged.
  const std::vector<DialogQuestion> asked = dialogs->Asked();
  ASSERT_EQ(asked.size(), std::size(cases));
  EXPECT_EQ(asked[0].Text, "Change state?");
  EXPECT_EQ(asked[0].Type, mtConfirmation);
  EXPECT_EQ(asked[0].Buttons, mbYes | mbNo | mbNoToAll | mbYesToAll);
  EXPECT_EQ(asked[0].HelpCtx, 7);
}

// Stands for a view: counts what it is told and on which thread.
struct ViewProbe : TTreeObserver {
  int notices = 0;
  int resets = 0;
  bool offMainThread = false;
  // Every kind of notice goes through here, so a single counter and a single thread check cover
  // them all.
  void Note() {
    ++notices;
    if (!MainThreadQueue::Instance().IsMainThread()) offMainThread = true;
  }
  void NodeInserted(TTreeNode*) override { Note(); }
  void NodeRemoved(TTreeNode*, int) override { Note(); }
  void NodeMoved(TTreeNode*) override { Note(); }
  void NodeChanged(TTreeNode*) override { Note(); }
  void LayoutChanged() override { Note(); }
  void SelectionChanged(TTreeNode*) override { Note(); }
  // Counted twice on purpose, as a notice and as a reset: one of each means that nothing but the
  // reset arrived.
  void TreeReset() override {
    Note();
    ++resets;
  }
};

// Runs the real importers over one Pascal file and one C++ header while views listen to all three
// trees.
TEST_F(ImportThreadTest, ProgramImportersTakeTheirFiles) {
  const std::string fixtures = std::string(QV_FIXTURES_DIR) + "/import/";
  files.Clear();
  files.Add(fixtures + "unit.pas");
  files.Add(fixtures + "good.h");
  // The real importers change the trees on the worker: the views and the
  // selection handler are detached meanwhile and reset afterwards.
  ViewProbe views[3];
  TTreeView* trees[3] = {&QuorvelForm->TopicsTreeView, &QuorvelForm->HierarchyTree,
                         &QuorvelForm->ContentsTree};
  for (int i = 0; i < 3; ++i) trees[i]->AddObserver(&views[i]);
  int selections = 0;
  bool selectionOffMainThread = false;
  // A handler like the main form's own. It must be silent during the run and in place again
  // afterwards.
  QuorvelForm->TopicsTreeView.OnChange = [&](TTreeNode*) {
    ++selections;
    if (!MainThreadQueue::Instance().IsMainThread()) selectionOffMainThread = true;
  };
  TImportThread thread;
  SetupImportThread(thread, files, false);
  {
    test::Watchdog watchdog("import run");
    EXPECT_EQ(RunImport(thread), mrOk);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(trees[i]->Name);
    EXPECT_FALSE(views[i].offMainThread);
    EXPECT_EQ(views[i].resets, 1) << "a re-attached view starts afresh";
    EXPECT_EQ(views[i].notices, 1) << "nothing but the reset reached the view";
    // The probes are locals while the tree belongs to the globals, so they have to be detached
    // before the test returns.
    trees[i]->RemoveObserver(&views[i]);
  }
  EXPECT_FALSE(selectionOffMainThread);
  EXPECT_EQ(selections, 0);
  EXPECT_TRUE(QuorvelForm->TopicsTreeView.OnChange) << "the handler is back";
  // The handler refers to locals of this test and must not outlive them.
  QuorvelForm->TopicsTreeView.OnChange = nullptr;

  EXPECT_TRUE(thread.DelphiSeen);
  EXPECT_TRUE(thread.CppSeen);
  // Log lines came through the hand-off (see TearDown) in the order written.
  auto at = [&](const std::string& line, std::size_t from) {
    return static_cast<std::size_t>(
        std::find(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), line) - log.begin());
  };
  const std::size_t unit = at("Importing from file: unit.pas", 0);
  // Each search starts where the last one ended, so the four lines must come in this order. A miss
  // gives the end of the log and makes every later search miss too, which is why the last position
  // alone is checked.
  const std::size_t unitDone = at("... Import completed", unit);
  const std::size_t header = at("Importing from file: good.h", unitDone);
  const std::size_t headerDone = at("... Import completed", header);
  EXPECT_LT(headerDone, log.size()) << ::testing::PrintToString(log);
  // The search above would accept further closing lines, so their number is checked as well.
  EXPECT_EQ(Count("... Import completed"), 2);
  EXPECT_GT(QuorvelForm->TopicsTreeView.Items.Count(), 0);
  EXPECT_EQ(thread.CppImporter, nullptr) << "the importers live for one run";
  EXPECT_EQ(thread.PasImporter, nullptr);
}

// A global routine whose overloads several headers declare, each with its
// comment: every file stores its own, so only the run's last text counts.
// Run again unchanged, it names no replacement.
TEST_F(ImportThreadTest, OverloadsOfAGlobalInSeveralFilesAreJudgedOnceTheRunIsDone) {
  // The options are set before any importer exists, because importers copy them when they are
  // made.
  OptionsForm->IgnoreAllComments.Checked = false;
  OptionsForm->DefaultSection.ItemIndex = 1;  // Overview
  OptionsForm->CommentPos.ItemIndex = 0;      // comments before declarations
  tmp.Write("a.h", "// Hashes an int.\nint Hash(int a);\n");
  tmp.Write("b.h", "// Hashes a double.\nint Hash(double d);\n");
  files.Clear();
  files.Add(tmp / "a.h");
  files.Add(tmp / "b.h");
  std::string first;
  // The first run stores the comments and the second meets its own earlier text, which it must
  // recognise as unchanged.
  for (int run = 0; run < 2; ++run) {
    // The messages of each run are judged on their own.
    log.clear();
    // A new worker for each run, so what the second one knows about earlier texts can come only
    // from the topics themselves.
    TImportThread thread;
    SetupImportThread(thread, files, false);
    {
      test::Watchdog watchdog("import run");
      EXPECT_EQ(RunImport(thread), mrOk);
    }
    // Both headers lead to this one topic, since overloads of a global routine share it.
    const TTreeNode* hash = FindTopicByPath(QuorvelForm->TopicsTreeView, "Globals.Methods.Hash");
    ASSERT_NE(hash, nullptr);
    // A copy, because the second run may write the topic's text again.
    const std::string text = hash->RecordAs<TSection>()->Overview.Text.str();
    if (run == 0) first = text;
    EXPECT_EQ(text, first);
    // Neither file may claim to have replaced or kept an earlier text: the other file's comment
    // belongs to the same run.
    for (const std::string& line : log) {
      EXPECT_EQ(line.find("replaced"), std::string::npos) << run << ": " << line;
      EXPECT_EQ(line.find("kept"), std::string::npos) << run << ": " << line;
    }
    EXPECT_EQ(Count("... Import completed"), 2) << ::testing::PrintToString(log);
  }
  rec.offMainThread = true;  // no fake importer ran
}

TEST_F(ImportThreadTest, LinesOfFilesHeldTogetherKeepTheirOrder) {
  // The importers hold each file's lines and its closing line; a change of
  // importer, a line of the run itself and the end of the files hand them on.
  const std::string fixtures = std::string(QV_FIXTURES_DIR) + "/import/";
  tmp.Write("notes.txt", "text");
  files.Clear();
  for (const std::string& f :
       {fixtures + "unit.pas", fixtures + "edge.pas", fixtures + "good.h", tmp / "gone.pas",
        fixtures + "deep.h", fixtures + "doc.h", tmp / "notes.txt"})
    files.Add(f);
  TImportThread thread;
  SetupImportThread(thread, files, false);
  {
    test::Watchdog watchdog("import run");
    EXPECT_EQ(RunImport(thread), mrOk);
  }
  // Keeps the lines that open or close a file or report one that was not read. Other messages of
  // the importers are left out, so the order of the files can be compared exactly.
  std::vector<std::string> outline;
  for (const std::string& line : log)
    if (line.starts_with("Importing from file: ") || line.starts_with("... Import") ||
        line.starts_with("Import ERROR: Can't find") || line.starts_with("Don't know"))
      outline.push_back(line);
  // The line for the missing file must stand between good.h and deep.h, although the C++ importer
  // handles the files on both sides of it.
  EXPECT_EQ(outline, (std::vector<std::string>{
                         "Importing from file: unit.pas",
                         "... Import completed",
                         "Importing from file: edge.pas",
                         "... Import completed",
                         "Importing from file: good.h",
                         "... Import completed",
                         "Import ERROR: Can't find file: " + (tmp / "gone.pas"),
                         "Importing from file: deep.h",
                         "... Import completed",
                         "Importing from file: doc.h",
                         "... Import completed",
                         "Don't know how to import from file: " + (tmp / "notes.txt"),
                     }))
      << ::testing::PrintToString(log);
}

// Top-level contents nodes: "Name" or "Name+" (with a child).
void BuildContents(TTreeView& tree, const std::string& layout) {
  std::istringstream in(layout);
  for (std::string word; in >> word;) {
    // Reading by words skips blanks and yields no empty word, so back() has a character to look
    // at. The "+" is taken off before the node gets its name.
    const bool parent = word.back() == '+';
    if (parent) word.pop_back();
    TTreeNode* node = tree.Items.AddChild(nullptr, word);
    // One child is enough to make the node a parent; its name plays no part in the layout.
    if (parent) tree.Items.AddChild(node, "child");
  }
}

// Writes the top level in the notation BuildContents reads, so "Leaf Types+" goes in and comes out
// as the same text. An empty tree gives an empty string.
std::string Layout(const TTreeView& tree) {
  std::string out;
  for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
    out += (out.empty() ? "" : " ") + n->Text() + (n->HasChildren() ? "+" : "");
  return out;
}

// Leaves go in front of nodes with children, and Types goes behind the other parents when the
// order is put right. In "A+ Types+ Leaf B+" Leaf comes first, A and B keep their order and Types
// ends up last.
TEST_F(ImportThreadTest, ContentsTidyUpMovesTypesAndFixesTheOrder) {
  struct Case {
    const char* before;
    const char* after;
    // Moving Types alone is no correction: "Types+ Leaf" becomes "Leaf Types+" without a message.
    // The message is expected when another parent stood in front of a leaf.
    bool corrected;
  } cases[] = {
      {"Types+ Leaf", "Leaf Types+", false},
      {"Types+ B+", "Types+ B+", false},
      {"A+ Types+ Leaf B+", "Leaf A+ B+ Types+", true},
      {"A+ Leaf", "Leaf A+", true},
  };
  tmp.Write("t.pas", "unit t;");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TTreeView& contents = QuorvelForm->ContentsTree;
    // The tree belongs to the globals and keeps its nodes between rows, so it is emptied before
    // the next layout is built.
    contents.Items.Clear();
    BuildContents(contents, c.before);
    // The fake importer builds no contents, so the hook hands it the Types node of the prepared
    // tree. In the row without such a node the pointer is not set here.
    rec.onFile = [&](TImport& importer, const std::string&) {
      for (TTreeNode* n = contents.Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
        if (n->Text() == "Types") importer.TypesContentsNode = n;
      return false;
    };
    // Cleared so that the count below sees the message of this row alone.
    log.clear();
    Run({"t.pas"});
    EXPECT_EQ(Layout(contents), c.after);
    EXPECT_EQ(Count("Table of Contents has been corrected!"), c.corrected ? 1 : 0);
  }
}

}  // namespace
}  // namespace qv
