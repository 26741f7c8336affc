// Import Files, Re-Import Files and the views of what an import left alone,
// driven through the real import worker and the Pascal importer.
#include "desk/importcommands.h"

#include <gtest/gtest.h>

#include "deskcommands_fixture.h"
#include "desk/commandscript.h"
#include "desk/deletedform.h"
#include "desk/projectcommands.h"
#include "model/section.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ShapesUnit;

class ImportCommandsTest : public testing::DeskCommandsTest {};

TEST_F(ImportCommandsTest, AFileImportedTwiceIsOneEntryAndTheRunRebuildsTheHierarchy) {
  const std::string a = tmp.Write("a.pas", ShapesUnit());
  EXPECT_FALSE(ImportFiles({a}, false));
  EXPECT_FALSE(ImportFiles({a}, false));
  EXPECT_EQ(Texts(QuorvelForm->ImportedFiles), std::vector<std::string>{a});
  EXPECT_EQ(QuorvelForm->ImportedExampleFiles.Count(), 0);
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kReImportFiles));
  EXPECT_TRUE(QuorvelForm->Actions.Enabled("GenWinHelpAction"));
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  EXPECT_EQ(Count("Creating class hierarchy..."), 2);
  EXPECT_EQ(Count("...Done"), 2);
  // The topic-name lists follow the see-also list.
  EXPECT_GT(QuorvelForm->SeeAlsoEdit.Items.Count(), 0);
  EXPECT_EQ(Texts(QuorvelForm->LinkedToComp.Items), Texts(QuorvelForm->SeeAlsoEdit.Items));
  EXPECT_EQ(Texts(OptionsForm->HelpFileDefaultTopic.Items), Texts(QuorvelForm->SeeAlsoEdit.Items));
}

TEST_F(ImportCommandsTest, ReImportRunsBothListsAlwaysAndACancelledFirstRunStillRunsTheSecond) {
  // Empty lists: two empty runs, each with its hierarchy lines.
  ReImportFilesClick();
  EXPECT_EQ(Count("Creating class hierarchy..."), 2);
  EXPECT_EQ(Count("...Done"), 2);

  const std::string a = tmp.Write("a.pas", ShapesUnit());
  const std::string b = tmp.Write("b.pas", ShapesUnit("Other", "TOther"));
  const std::string ex = tmp.Write("ex.pas", "Example text\n");
  ASSERT_FALSE(ImportFiles({a, b}, false));
  ASSERT_FALSE(ImportFiles({ex}, true));
  log.clear();
  std::vector<std::string> seen;
  onFile = [&seen](TImport& importer, const std::string& path) {
    seen.push_back(ExtractFileName(path));
    if (seen.size() != 1) return;
    MainThreadQueue::Instance().Post([] { BusyForm->CancelClick(); });
    while (!importer.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ReImportFilesClick();
  EXPECT_EQ(seen, (std::vector<std::string>{"a.pas", "ex.pas"}));
  EXPECT_EQ(Count("Creating class hierarchy..."), 2) << "steps 7 to 15 after the cancel too";
  // Each run puts its files back, the cancelled one included.
  EXPECT_EQ(Texts(QuorvelForm->ImportedFiles), (std::vector<std::string>{a, b}));
  EXPECT_EQ(Texts(QuorvelForm->ImportedExampleFiles), std::vector<std::string>{ex});
}

TEST_F(ImportCommandsTest, TheShownTopicIsShownAgainOrClearedWhenTheImportDeletedIt) {
  const std::string a = tmp.Write("a.pas", ShapesUnit());
  ASSERT_FALSE(ImportFiles({a}, false));
  TTreeNode* shape = Topic("TShape");
  ASSERT_NE(shape, nullptr);
  QuorvelForm->TopicsTreeView.SetSelected(shape);
  ASSERT_EQ(TopicPanel().CurrentNode, shape);

  ASSERT_FALSE(ImportFiles({a}, false));
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Selected(), Topic("TShape"));
  EXPECT_EQ(TopicPanel().CurrentNode, Topic("TShape"));
  EXPECT_TRUE(editors[kOverviewEditor].Enabled);

  // An importer that deletes the shown topic (on the worker, as importers do).
  onFile = [](TImport&, const std::string&) {
    TTreeNode* node = QuorvelForm->TopicsTreeView.Items.GetFirstNode();
    while (node != nullptr && node->Text() != "TShape") node = node->getNextSibling();
    if (node != nullptr) QuorvelForm->TopicsTreeView.Items.Delete(node);
  };
  const std::string other = tmp.Write("other.pas", ShapesUnit("Other", "TOther"));
  ASSERT_FALSE(ImportFiles({other}, false));
  EXPECT_EQ(Topic("TShape"), nullptr);
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Selected(), nullptr);
  EXPECT_FALSE(TopicPanel().CurrentNode);
  EXPECT_FALSE(editors[kOverviewEditor].Enabled) << "the editors are cleared";
}

TEST_F(ImportCommandsTest, TopicsNotImportedBeforeAndAfterImportingTheSources) {
  const std::string a = tmp.Write("a.pas", ShapesUnit());
  ASSERT_FALSE(ImportFiles({a}, false));
  QuorvelForm->ProjectFileName = tmp / "Shapes.tpc";
  ASSERT_FALSE(SaveTopicFile(false));
  ASSERT_TRUE(LoadTopicFile(tmp / "Shapes.tpc", true));
  EXPECT_TRUE(AnyTopicNotImported());

  log.clear();
  TopicsNotImportedClick();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Following Classes etc. not imported:",
                     "Class not imported:TShape",
                     "Property, Method or Event not imported:TShape.Draw",
                     "Property, Method or Event not imported:TShape.Color",
                 }));

  log.clear();
  ASSERT_FALSE(ImportFiles({a}, false));
  EXPECT_EQ(Count("NOTE: Some Classes, Properties, Methods or Events renamed or deleted! (or not "
                  "re-imported yet)"),
            0);
  EXPECT_FALSE(AnyTopicNotImported());
  log.clear();
  TopicsNotImportedClick();
  EXPECT_EQ(log, std::vector<std::string>{"No topics not imported"});
}

// The note after a re-import of a loaded project: only a class or member of
// the files read that is really gone raises it; a global, the topics of
// files not read this time and the author's own topics do not.
TEST_F(ImportCommandsTest, TheRenamedOrDeletedNoteOnlyForTopicsReallyGone) {
  const std::string note =
      "NOTE: Some Classes, Properties, Methods or Events renamed or deleted! (or not re-imported "
      "yet)";
  std::string withGlobal = ShapesUnit();
  withGlobal.replace(withGlobal.find("implementation"), 0, "procedure Go;\n");
  struct Case {
    const char* what;
    std::string source;  // the re-imported text of a.pas
    bool importB;        // b.pas is read again too
    bool authorTopic;    // a topic the author made, with no unit
    int notes;
    bool anyListed;  // View > Topics Not Imported lists something
  };
  std::string noDraw = withGlobal;
  noDraw.erase(noDraw.find("    procedure Draw;\n"), 20);
  std::string renamed = withGlobal;
  renamed.replace(renamed.find("TShape"), 6, "TShape2");
  const Case cases[] = {
      {"the same sources", withGlobal, true, false, 0, false},
      {"one file of two read", withGlobal, false, false, 0, true},
      {"an author's topic", withGlobal, true, true, 0, true},
      {"a member gone", noDraw, true, false, 1, true},
      {"a class renamed", renamed, true, false, 1, true},
  };
  QuorvelForm->ProjectFileName = tmp / "Empty.tpc";
  ASSERT_FALSE(SaveTopicFile(false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(LoadTopicFile(tmp / "Empty.tpc", true));  // a fresh project each time
    const std::string a = tmp.Write("a.pas", withGlobal);
    const std::string b = tmp.Write("b.pas", ShapesUnit("Other", "TOther"));
    ASSERT_FALSE(ImportFiles({a, b}, false));
    if (c.authorTopic)
      QuorvelForm->TopicsTreeView.Items.Add(nullptr, "Overview")
          ->SetRecord(std::make_unique<TSection>(4));
    QuorvelForm->ProjectFileName = tmp / "Shapes.tpc";
    ASSERT_FALSE(SaveTopicFile(false));
    ASSERT_TRUE(LoadTopicFile(tmp / "Shapes.tpc", true));
    tmp.Write("a.pas", c.source);
    log.clear();
    ASSERT_FALSE(ImportFiles(
        c.importB ? std::vector<std::string>{a, b} : std::vector<std::string>{a}, false));
    EXPECT_EQ(Count(note), c.notes);
    log.clear();
    TopicsNotImportedClick();
    EXPECT_EQ(Count("Class not imported:Globals"), 0);
    EXPECT_EQ(Count("No topics not imported"), c.anyListed ? 0 : 1);
  }
}

TEST_F(ImportCommandsTest, TheHierarchyOnlyTicksFormOneRadioGroup) {
  ImportHierarchyOnlyClick();
  EXPECT_TRUE(QuorvelForm->ImportHierarchyOnly.Checked);
  ImportSDKHierarchyOnlyClick();
  EXPECT_FALSE(QuorvelForm->ImportHierarchyOnly.Checked);
  EXPECT_TRUE(QuorvelForm->ImportSDKHierarchyOnly.Checked);
  EXPECT_TRUE(QuorvelForm->Actions.Checked(kImportSDKHierarchyOnly));
  ImportSDKHierarchyOnlyClick();
  EXPECT_FALSE(QuorvelForm->ImportSDKHierarchyOnly.Checked);
}

TEST_F(ImportCommandsTest, ImportFilesTakesTheChosenFilesAndRemembersTheirFolder) {
  // Free Pascal's own units end in ".pp": the Pascal filter shows them too.
  EXPECT_NE(ImportDialog().Filter.find("|*.pas;*.pp|"), std::string::npos);
  // The chooser opens on a filter that shows every kind the importers read.
  EXPECT_EQ(ImportDialog().FilterIndex, 1);
  const std::string& filter = ImportDialog().Filter;
  const std::size_t from = filter.find('|') + 1;
  const std::string first = filter.substr(from, filter.find('|', from) - from);
  for (const char* kind : {"*.pas", "*.pp", "*.hpp", "*.h", "*.cpp", "*.c", "*.cs"})
    EXPECT_NE((";" + first + ";").find(std::string(";") + kind + ";"), std::string::npos) << kind;
  const std::string a = tmp.Write("src/a.pas", ShapesUnit());
  dialogs->PushFiles({a});
  ImportHeaderMenuClick();
  EXPECT_EQ(Texts(QuorvelForm->ImportedFiles), std::vector<std::string>{a});
  EXPECT_EQ(ImportDialog().InitialDir, tmp / "src");
  EXPECT_EQ(SaveDialog().InitialDir, tmp / "src");
  EXPECT_EQ(QuorvelForm->ImportMRUMgr.Items().front(), tmp / "src");
  // A cancelled chooser imports nothing.
  log.clear();
  dialogs->PushFiles({});
  ImportExampleFilesClick();
  EXPECT_TRUE(log.empty());
}

// --- The deleted-topics dialog.

struct ScriptedDeletedView : TDeletedFormView {
  std::function<void(TDeletedForm&)> script;
  int ShowModal(TDeletedForm& form) override {
    form.FormActivate();
    script(form);
    return form.CloseModalResult();
  }
};

// The topic fields of a member show after an import what they show after the
// project is saved and loaded again: the class's unit, namespace and parent.
TEST_F(ImportCommandsTest, AMembersFieldsShowItsClassRightAfterAnImport) {
  const std::string a = tmp.Write("a.pas", ShapesUnit());
  for (int run = 0; run < 2; ++run) {  // the import, then a re-import
    if (run == 0)
      ASSERT_FALSE(ImportFiles({a}, false));
    else
      ReImportFilesClick();
    for (const char* member : {"Draw", "Color"}) {
      TTreeNode* node = Topic(member);
      ASSERT_NE(node, nullptr) << member;
      QuorvelForm->TopicsTreeView.SetSelected(node);
      ASSERT_EQ(TopicPanel().CurrentNode, node);
      EXPECT_EQ(TopicPanel().ComponentParent.Text, "TObject") << member << " run " << run;
      EXPECT_EQ(TopicPanel().ComponentUnit.Text, "Shapes") << member << " run " << run;
    }
  }
}

// Re-import with comments in the window asks before a source comment
// replaces a section the author wrote; a script replaces without asking and
// logs each section, as before.
TEST_F(ImportCommandsTest, ReImportAsksBeforeAReplacedSectionAndNoKeepsTheAuthorsText) {
  const std::string unit =
      "unit Notes;\ninterface\ntype\n  TNote = class(TObject)\n  public\n"
      "    // Clears the note.\n    procedure Clear;\n"
      "    // Draws the note.\n    procedure Draw;\n  end;\nimplementation\nend.\n";
  const std::string a = tmp.Write("notes.pas", unit);
  OptionsForm->IgnoreAllComments.Checked = false;  // comments are imported,
  OptionsForm->DefaultSection.ItemIndex = 1;       // into the overview,
  OptionsForm->CommentPos.ItemIndex = 0;           // from before the declarations
  const std::string clearText = "Author clears \\b all\\b0 .\\par\r\n";
  const std::string drawText = "Author draws.\\par\r\n";
  auto section = [this](const char* member) -> TRtfText& {
    TTreeNode* n = Topic(member);
    EXPECT_NE(n, nullptr) << member;
    return NodeSection(n)->Overview.Text;
  };
  struct Case {
    const char* name;
    std::vector<int> answers;
    size_t asked;
    bool clearReplaced, drawReplaced;
    const char* closing;
  } cases[] = {
      {"Yes, Yes",
       {mrYes, mrYes},
       2,
       true,
       true,
       "... Import completed: 2 section(s) of earlier text replaced by source comments"},
      {"No, No",
       {mrNo, mrNo},
       2,
       false,
       false,
       "... Import completed: 0 section(s) of earlier text replaced by source comments, 2 kept"},
      {"Yes, No",
       {mrYes, mrNo},
       2,
       true,
       false,
       "... Import completed: 1 section(s) of earlier text replaced by source comments, 1 kept"},
      {"Yes to all",
       {mrYesToAll},
       1,
       true,
       true,
       "... Import completed: 2 section(s) of earlier text replaced by source comments"},
      {"No to all",
       {mrNoToAll},
       1,
       false,
       false,
       "... Import completed: 0 section(s) of earlier text replaced by source comments, 2 kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(ImportFiles({a}, false));
    ASSERT_EQ(section("Clear"), "Clears the note.\r");
    section("Clear") = clearText;
    section("Draw") = drawText;
    dialogs->ClearAsked();
    log.clear();
    for (int answer : c.answers) dialogs->PushAnswer(answer);
    ReImportFilesClick();
    EXPECT_EQ(dialogs->Unanswered(), 0u);
    const std::vector<DialogQuestion> asked = dialogs->Asked();
    ASSERT_EQ(asked.size(), c.asked);
    EXPECT_EQ(asked[0].Text,
              "The source comment differs from the text of\nTNote.Methods.Clear (Overview)\n"
              "on line 7 of file \"" +
                  a + "\"\nOk to replace the text with the comment?");
    EXPECT_EQ(asked[0].Buttons, mbYes | mbNo | mbNoToAll | mbYesToAll);
    if (c.asked > 1) {
      EXPECT_NE(asked[1].Text.find("TNote.Methods.Draw (Overview)"), std::string::npos);
    }
    EXPECT_EQ(section("Clear"), c.clearReplaced ? "Clears the note.\r" : clearText);
    EXPECT_EQ(section("Draw"), c.drawReplaced ? "Draws the note.\r" : drawText);
    EXPECT_EQ(Count(c.closing), 1) << ::testing::PrintToString(log);
  }

  // A script's re-import asks nothing: the comments win, each logged.
  section("Clear") = clearText;
  section("Draw") = drawText;
  dialogs->ClearAsked();
  log.clear();
  ScriptActions() = {};
  ScriptActions().ReImportFiles = [] { ReImportFilesClick(); };
  RunCommandFile(tmp.Write("re.tpcc", "REIMPORT\r\n"), false);
  ScriptActions() = {};
  EXPECT_TRUE(dialogs->Asked().empty());
  EXPECT_EQ(section("Clear"), "Clears the note.\r");
  EXPECT_EQ(section("Draw"), "Draws the note.\r");
  EXPECT_EQ(Count("Import: the source comment replaced the text of TNote.Methods.Clear (Overview)"),
            1)
      << ::testing::PrintToString(log);
}

// A header imported with comments, saved, loaded and imported again
// unchanged saves the same bytes, logs no change and asks nothing: comments
// that go to the syntax (a parameter's, a "Return" token's, a later
// overload's), and declarations the project file stores tightened.
TEST_F(ImportCommandsTest, AnUnchangedHeaderImportedAgainAfterASaveSavesTheSameBytes) {
  const std::string h = tmp.Write(
      "conv.h",
      "class Conv {\npublic:\n  virtual void OnAnchor(const Mark& /*mark*/,\n"
      "                        const std::string& /*name*/) {\n  }\n"
      "  // Return the node used in place of\n  // pNode (pNode by default)\n"
      "  virtual void *Reference(const Mark &mark, void *pNode) {\n    return pNode;\n  }\n"
      "  static bool decode(const Node& n, Node& rhs);\n"
      "  static bool decode(const Node& n, Null& /* rhs */);\n"
      "  auto operator ++() -> Conv&;\n  auto operator ++(int) -> Conv;\n};\n");
  ImportCommandImporters() = nullptr;              // the program's own, C++ for a header
  OptionsForm->IgnoreAllComments.Checked = false;  // comments are imported,
  OptionsForm->DefaultSection.ItemIndex = 1;       // into the overview,
  OptionsForm->CommentPos.ItemIndex = 0;           // from before the declarations,
  OptionsForm->FunctionComments.ItemIndex = 2;     // of declaration and implementation
  ASSERT_FALSE(ImportFiles({h}, false));
  QuorvelForm->ProjectFileName = tmp / "Conv.tpc";
  ASSERT_FALSE(SaveTopicFile(false));
  const auto saved = [this] {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(tmp / "Conv.tpc", bytes));
    return bytes;
  };
  const std::string first = saved();
  for (const char* part : {"Parameters:", "Return:", "Node &rhs)", "Null &)"})
    EXPECT_NE(first.find(part), std::string::npos) << part;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(LoadTopicFile(tmp / "Conv.tpc", true));
    dialogs->ClearAsked();
    log.clear();
    ASSERT_FALSE(ImportFiles({h}, false));
    ASSERT_FALSE(SaveTopicFile(false));
    EXPECT_EQ(saved(), first);
    for (const std::string& line : log) EXPECT_FALSE(line.starts_with("Import: ")) << line;
    EXPECT_TRUE(dialogs->Asked().empty());
  }
}

TEST(DeletedForm, RemoveForgetsTheSelectionAndSelectsTheEntryThatMovedInto) {
  struct Case {
    const char* name;
    std::vector<int> remove;
    std::vector<int> selectedAfter;
  } cases[] = {
      {"5 of 10", {5}, {5}},
      {"the last", {9}, {8}},
      {"all", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {"3 and 7", {3, 7}, {2}},
  };
  for (const Case& c : cases) {
    TStringList deleted;
    deleted.SetSorted(true);
    for (int i = 0; i < 10; ++i) {
      std::string name(1, 'T');  // not "T" + ...: GCC 12 misreads that as an overlapping copy
      deleted.Add(name += std::to_string(i));
    }
    TDeletedForm form(deleted);
    form.FormActivate();
    for (int i : c.remove) form.SetSelected(i, true);
    form.DeletedTopicListClick();
    EXPECT_TRUE(form.UnDeleteEnabled()) << c.name;
    form.UnDeleteClick();
    EXPECT_EQ(deleted.Count(), 10 - static_cast<int>(c.remove.size())) << c.name;
    EXPECT_EQ(static_cast<int>(form.Items().size()), deleted.Count()) << c.name;
    for (int i = 0; i < deleted.Count(); ++i) EXPECT_EQ(form.Items()[i], deleted.Strings(i));
    std::vector<int> selected;
    for (int i = 0; i < deleted.Count(); ++i)
      if (form.Selected(i)) selected.push_back(i);
    EXPECT_EQ(selected, c.selectedAfter) << c.name;
    EXPECT_EQ(form.CloseModalResult(), mrOk) << c.name;
  }
}

TEST(DeletedForm, RemovesTheNameShownWhateverItsByteOrder) {
  // The list's collation puts "_b" before "a" and "B" beside "b"; byte order
  // would not.  The item shown at an index is the entry removed.
  TStringList deleted;
  deleted.SetSorted(true);
  for (const char* n : {"b", "a", "_b", "B2", "Z"}) deleted.Add(n);
  TDeletedForm form(deleted);
  for (int i = 0; i < deleted.Count(); ++i) ASSERT_EQ(form.Items()[i], deleted.Strings(i));
  const std::string shown = form.Items()[1];
  form.SetSelected(1, true);
  form.UnDeleteClick();
  EXPECT_EQ(deleted.IndexOf(shown), -1);
  EXPECT_EQ(deleted.Count(), 4);
}

TEST_F(ImportCommandsTest, DeleteWithNothingSelectedChangesNothingAndTheProjectStaysUnchanged) {
  QuorvelForm->DeletedTopics.Add("TGone");
  ScriptedDeletedView view;
  view.script = [](TDeletedForm& form) {
    EXPECT_TRUE(form.DeletedTopicListKeyDown(kDeleteKey));
    EXPECT_FALSE(form.UnDeleteEnabled());
  };
  SetDeletedFormView(&view);
  QuorvelForm->ProjectModified = false;
  ViewDeletedTopicsClick();
  EXPECT_EQ(QuorvelForm->DeletedTopics.Count(), 1);
  EXPECT_FALSE(QuorvelForm->ProjectModified);

  view.script = [](TDeletedForm& form) {
    form.SetSelected(0, true);
    form.DeletedTopicListClick();
    form.UnDeleteClick();
  };
  ViewDeletedTopicsClick();
  SetDeletedFormView(nullptr);
  EXPECT_EQ(QuorvelForm->DeletedTopics.Count(), 0);
  EXPECT_TRUE(QuorvelForm->ProjectModified);
}

}  // namespace
}  // namespace qv
