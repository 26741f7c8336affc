// Topic creation and re-import.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "import/cppimport.h"
#include "import/import.h"
#include "import/pasimport.h"
#include "model/messages.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "platform/files.h"
#include "services/globals.h"
#include "tests/platform/tempfolder.h"
#include "testimporter.h"
#include "treecheck.h"

namespace qv {
namespace {

using testing::DumpTree;
using testing::TTestImport;
using Lines = std::vector<std::string>;

// Fixture for the importer tests: each test drives an importer directly or through ImportFile,
// then compares the form's three trees, the topic records, the error log and the questions asked.
// Answers to questions are queued in dialogs beforehand. Tests that call CreateGlobals between
// cases and then look at dialogs fetch it again.
class ImportTopics : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own thread becomes the main thread, so changes handed over by a worker importer
    // are carried out here.
    MainThreadQueue::Instance().SetMainThread();
    dialogs = &UseHeadlessDialogs();
  }
  // Fixture members are destroyed after TearDown, so work still in the queue runs while globals
  // exists.
  void TearDown() override { MainThreadQueue::Instance().Drain(); }

  TTreeView& Topics() { return QuorvelForm->TopicsTreeView; }
  TTreeView& Hierarchy() { return QuorvelForm->HierarchyTree; }
  TTreeView& Contents() { return QuorvelForm->ContentsTree; }
  ::testing::AssertionResult Consistent() {
    // Checks the trees against each other and against the See Also list, so a node missing or left
    // over in one of them shows up even where a test dumps only another.
    return testing::TreesConsistent(Topics(), Hierarchy(), Contents(),
                                    &QuorvelForm->SeeAlsoEdit.Items);
  }
  // The record is dereferenced unchecked: pass only nodes that carry a TSection.
  static TSection& Rec(TTreeNode* node) { return *node->RecordAs<TSection>(); }

  // The importer reads the name from the top of its stack and leaves the topic selected in the
  // topics tree, which is how the node is found. A name that exists already gives the existing
  // node.
  TTreeNode* AddClass(TImport& imp, const std::string& name, bool isType = false) {
    imp.Stack.Top().Name = name;
    imp.AddTypeTopicFromStack(1, isType);
    return Topics().Selected();
  }

  GlobalsScope globals;
  HeadlessDialogs* dialogs = nullptr;
};

TEST_F(ImportTopics, ShapesOfTheThreeTrees) {
  OptionsForm->CommentPos.ItemIndex = 0;  // comments before declarations
  TTestImport imp;
  imp.UnitName = "Lib";
  imp.Namespace = "LibNs";
  imp.Stack.Top().Ancestors = "TComponent";
  // Taken up by the next topic, TA, and stored there with a closing "\r".
  imp.PendingOverview.Text = "A class";
  TTreeNode* ta = AddClass(imp, "TA");
  // Creating the topic uses up the ancestors; otherwise TB, made from the same stack entry, would
  // derive from TComponent too.
  EXPECT_EQ(imp.Stack.Top().Ancestors, "");
  imp.ClearComments();
  imp.AddMemberTopic("Foo", ta, KindMethod);
  AddClass(imp, "TB");
  AddClass(imp, "TC", true);
  AddClass(imp, "TD", true);
  TTreeNode* globalsNode = AddClass(imp, "Globals");
  // Set only after Foo has its contents node. From here on a member of a class gets none, while a
  // member of Globals still does: Bar has no contents node, GFunc has one.
  imp.OptNoPMEContents = true;
  TTreeNode* bar = imp.AddMemberTopic("Bar", Topics().Items.TopLevelItem(1), KindProperty);
  TTreeNode* gfunc = imp.AddMemberTopic("GFunc", globalsNode, KindMethod);
  // KindClass is not a member kind: the result is null and, as the dumps below show, no node is
  // left behind.
  EXPECT_EQ(imp.AddMemberTopic("Bad", ta, KindClass), nullptr);

  // Two spaces of indent stand for one level. The group nodes, such as Methods, come into being
  // with their first member.
  EXPECT_EQ(DumpTree(Topics()),
            (Lines{"TA", "  Methods", "    Foo", "TB", "  Properties", "    Bar", "TC", "TD",
                   "Globals", "  Methods", "    GFunc"}));
  EXPECT_EQ(DumpTree(Hierarchy()), DumpTree(Topics()));
  // Plain types are gathered under Types here, TD ahead of TC although it was added later. TB has
  // no Properties group, since its only member got no contents node.
  EXPECT_EQ(DumpTree(Contents()), (Lines{"TA", "  Methods", "    Foo", "TB", "Types", "  TD",
                                         "  TC", "Globals", "  Methods", "    GFunc"}));
  EXPECT_EQ(Rec(bar).ContentsNode, nullptr);
  EXPECT_NE(Rec(gfunc).ContentsNode, nullptr);
  // The list follows the order of creation, not of the tree: TB.Bar stands after Globals because
  // it was added after it.
  EXPECT_EQ(QuorvelForm->SeeAlsoEdit.Items.CommaText(),
            "LibNs.TA,LibNs.TA.Foo,LibNs.TB,LibNs.TC,LibNs.TD,LibNs.Globals,LibNs.TB.Bar,LibNs."
            "Globals.GFunc");

  const TSection& a = Rec(ta);
  EXPECT_EQ(a.Kind, KindClass);
  EXPECT_TRUE(a.Imported);
  EXPECT_EQ(a.UnitName, "Lib");
  EXPECT_EQ(a.Namespace, "LibNs");
  EXPECT_EQ(a.DerivedFrom, "TComponent");
  EXPECT_EQ(a.Overview.Text, "A class\r");
  EXPECT_EQ(ta->ImageIndex(), -1);
  EXPECT_EQ(a.HierarchyNode->SelectedIndex(), -1);
  EXPECT_TRUE(Consistent());

  // Importing the unit again makes no second topic.
  QuorvelForm->ErrorLog.Clear();
  imp.Stack.Top().Name = "TA";
  imp.AddTypeTopicFromStack(12, false);
  // The existing topic is selected instead, so members read next would go to it.
  EXPECT_EQ(Topics().Selected(), ta);
  // Still TA, TB, TC, TD and Globals.
  EXPECT_EQ(Topics().Items.TopLevelCount(), 5);
  ASSERT_EQ(QuorvelForm->ErrorLog.Count(), 1);
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(0), "Component or type already exists: TA @ Line 12");
}

TEST_F(ImportTopics, AClassTwoUnitsDeclareKeepsTheFirstUnitsDeclaration) {
  // Both importers: the second unit's class is logged and skipped, its
  // members with it; the unit's other classes are imported.
  testing::TempFolder temp;
  const struct {
    const char* a;
    const char* b;
    const char* ext;
    bool pasDoc = false;  // the class after the skipped one is read all the same
  } cases[] = {
      {"unit A;\ninterface\ntype\n  TFoo = class(TObject)\n  public\n    procedure X;\n  end;\n"
       "implementation\nend.\n",
       "unit B;\ninterface\ntype\n  TFoo = class(TBase)\n  public\n    procedure Y;\n  end;\n"
       "  TBar = class(TObject)\n  public\n    procedure W;\n  end;\nimplementation\nend.\n",
       ".pas"},
      {"unit A;\ninterface\ntype\n  TFoo = class(TObject)\n  public\n    procedure X;\n  end;\n"
       "implementation\nend.\n",
       "unit B;\ninterface\ntype\n  TFoo = class(TBase);\n"
       "  TBar = class(TObject)\n  public\n    procedure W;\n  end;\nimplementation\nend.\n",
       ".pas", true},
      {"class TFoo\n{\npublic:\n  void X();\n};\n",
       "\n\n\nclass TFoo : public TBase {\npublic:\n  void Y();\n};\n"
       "class TBar\n{\npublic:\n  void W();\n};\n",
       ".h"},
  };
  for (const auto& c : cases) {
    // Work queued by the previous case must run before its globals are replaced.
    MainThreadQueue::Instance().Drain();
    CreateGlobals();
    OptionsForm->PasDoc.Checked = c.pasDoc;
    const std::string a = temp.Path() + "/A" + c.ext;
    const std::string b = temp.Path() + "/B" + c.ext;
    WriteFileBytes(a, c.a);
    WriteFileBytes(b, c.b);
    std::unique_ptr<TImport> imp;
    // One importer reads both files, so the clash arises within a single run.
    if (std::string(c.ext) == ".pas")
      imp = std::make_unique<TPasImport>(nullptr);
    else
      imp = std::make_unique<TCppImport>(nullptr);
    imp->ImportFile(a);
    imp->ImportFile(b);
    EXPECT_TRUE(Consistent()) << c.ext;
    // Y is missing because it belongs to the skipped declaration, and W shows that reading went on
    // behind it.
    EXPECT_EQ(DumpTree(Topics()),
              (Lines{"TFoo", "  Methods", "    X", "TBar", "  Methods", "    W"}))
        << c.ext;
    TTreeNode* foo = Topics().Items.GetFirstNode();
    // The header has no unit clause, so there the name can only come from the file name.
    EXPECT_EQ(Rec(foo).UnitName, "A") << c.ext;
    EXPECT_NE(Rec(foo).DerivedFrom, "TBase") << c.ext;
    int logged = 0;
    // Each comparison adds 0 or 1. Other log lines are allowed, but this one must appear exactly
    // once.
    for (int i = 0; i < QuorvelForm->ErrorLog.Count(); ++i)
      logged += QuorvelForm->ErrorLog.Line(i) ==
                std::string(kMsgClassDeclaredAgain) +
                    "TFoo @ Line 4: the class of unit A keeps its declaration";
    EXPECT_EQ(logged, 1) << c.ext;
  }
}

TEST_F(ImportTopics, MemberStateQuestions) {
  struct Case {
    const char* name;
    bool isNew;
    std::vector<int> answers;
    // What the records hold in the end: Yes takes the new state, which is not published, and No
    // keeps the old one.
    std::vector<bool> published;  // P1, P2 afterwards
    std::size_t questions;
  };
  // In the third case P1 is answered No and stays published, P2 is answered Yes and loses it. Were
  // the first answer applied to both, the result would be {true, true} with one question.
  const Case cases[] = {
      {"yes to all asks once", false, {mrYesToAll}, {false, false}, 1},
      {"no to all asks once", false, {mrNoToAll}, {true, true}, 1},
      {"each answer for its own member", false, {mrNo, mrYes}, {true, false}, 2},
      {"a new member never asks", true, {}, {false, false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateGlobals();
    dialogs = &UseHeadlessDialogs();
    // The members have to come from another importer, since a run does not ask about members it
    // created itself.
    TTestImport setup;
    TTreeNode* ta = AddClass(setup, "TA");
    TTreeNode* p[] = {setup.AddMemberTopic("P1", ta, KindProperty),
                      setup.AddMemberTopic("P2", ta, KindProperty)};
    // Written straight into the record, past the importer, so the state images checked below have
    // to be set by the second run.
    for (TTreeNode* n : p) Rec(n).Published = 1;

    TTestImport imp;  // a new run
    for (int a : c.answers) dialogs->PushAnswer(a);
    // Differing states are only held at this point; the questions come with SettleHeldStates.
    for (TTreeNode* n : p) imp.SetMemberState(Rec(n), c.isNew, false, false, false, false, false);
    imp.SettleHeldStates();  // as at the end of the file
    EXPECT_EQ(dialogs->Asked().size(), c.questions);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Rec(p[i]).Published != 0, c.published[static_cast<std::size_t>(i)]) << i;
      // Image 3 marks a published member and -1 one without a state. It has to agree with the
      // record in all three trees, also when the answer was No.
      const int image = c.published[static_cast<std::size_t>(i)] ? 3 : -1;
      EXPECT_EQ(p[i]->StateIndex(), image);
      EXPECT_EQ(Rec(p[i]).HierarchyNode->StateIndex(), image);
      EXPECT_EQ(Rec(p[i]).ContentsNode->StateIndex(), image);
    }
  }
}

TEST_F(ImportTopics, StateQuestionTextAndOtherStatesStillAsked) {
  TTestImport earlier;
  TTreeNode* ta = AddClass(earlier, "TA");
  TTreeNode* p1 = earlier.AddMemberTopic("P1", ta, KindProperty);
  Rec(p1).Published = 1;
  TTestImport imp;
  imp.LineNo = 12;
  imp.FileName = "C:\\Lib\\a.h";
  // Only questions about Published are covered by this; the other states are still asked about one
  // by one.
  imp.YesToAllPublished = true;  // answered earlier in this run
  dialogs->PushAnswer(mrYes);
  dialogs->PushAnswer(mrNo);
  // The flags after isNew are protected, published, read-only, inherited and private. Against the
  // stored record this changes Protected, Published, ReadOnly and Private at once.
  imp.SetMemberState(Rec(p1), false, true, false, true, false, true);
  imp.LineNo = 40;  // the end of the file: the question names the declaration's line
  imp.SettleHeldStates();

  // The answers are used up in order: Yes goes to Protected, No to ReadOnly.
  std::vector<DialogQuestion> asked = dialogs->Asked();
  ASSERT_EQ(asked.size(), 2u);  // Protected and ReadOnly; Published goes without a question
  EXPECT_EQ(
      asked[0].Text,
      "Protected state different to existing one for\nTA.P1\non line 12 of file \"C:\\Lib\\a.h\"\n"
      "Ok to overwrite?\n\n  Existing Protected state=false\n  New Protected state=true");
  EXPECT_EQ(asked[0].Type, mtConfirmation);
  EXPECT_EQ(asked[0].Buttons, mbYes | mbNo | mbNoToAll | mbYesToAll);
  EXPECT_EQ(asked[0].HelpCtx, 0);
  EXPECT_NE(asked[1].Text.find("ReadOnly state different"), std::string::npos);
  const TSection& r = Rec(p1);
  EXPECT_TRUE(r.Protected);   // Yes
  EXPECT_FALSE(r.Published);  // Yes to all of the run
  EXPECT_FALSE(r.ReadOnly);   // No
  // Private changes as well, but without a question of its own.
  EXPECT_TRUE(r.Private);
}

// Overloads of one name in different access sections: a run keeps the more
// visible state and asks nothing, whether it creates the member or meets it
// again unchanged; a later run asks before it changes what the earlier one
// stored, once the file is read.
TEST_F(ImportTopics, StateOfAMemberThisRunCreatedIsNotAsked) {
  testing::TempFolder temp;
  // Go is protected first and public later, Run the other way round, so both orders are covered.
  // Keep has one protected declaration and shows that the state is stored at all.
  const struct {
    const char* ext;
    const char* text;
  } cases[] = {
      {".h",
       "class TFoo\n{\nprotected:\n  void Go(int a);\npublic:\n  void Go();\n  void Run();\n"
       "protected:\n  void Run(int a);\n  void Keep();\n};\n"},
      {".pas",
       "unit A;\ninterface\ntype\n  TFoo = class(TObject)\n  protected\n"
       "    procedure Go(A: Integer); overload;\n  public\n    procedure Go; overload;\n"
       "    procedure Run; overload;\n  protected\n    procedure Run(A: Integer); overload;\n"
       "    procedure Keep;\n  end;\nimplementation\nend.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    MainThreadQueue::Instance().Drain();
    CreateGlobals();
    dialogs = &UseHeadlessDialogs();
    const std::string file = temp.Path() + "/A" + c.ext;
    WriteFileBytes(file, c.text);
    // A fresh importer for each call, and so a new run that knows nothing of what the earlier one
    // created.
    auto run = [&c]() -> std::unique_ptr<TImport> {
      if (std::string(c.ext) == ".pas") return std::make_unique<TPasImport>(nullptr);
      return std::make_unique<TCppImport>(nullptr);
    };
    run()->ImportFile(file);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(dialogs->Asked().empty()) << dialogs->Asked().front().Text;
    // Overloads share one topic, placed where the name was first met.
    EXPECT_EQ(DumpTree(Topics()), (Lines{"TFoo", "  Methods", "    Go", "    Run", "    Keep"}));
    const TTreeNode* methods = Topics().Items.GetFirstNode()->getFirstChild();
    // These pointers are used again after two more imports, so the test also relies on a re-import
    // keeping the nodes it finds.
    const TTreeNode* m[] = {methods->getFirstChild(), methods->getFirstChild()->getNextSibling(),
                            methods->getFirstChild()->getNextSibling()->getNextSibling()};
    const bool isProtected[] = {false, false, true};  // Go, Run public; Keep protected only
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Rec(const_cast<TTreeNode*>(m[i])).Protected != 0, isProtected[i]) << m[i]->Text();
      // Image 1 marks a protected member.
      EXPECT_EQ(m[i]->StateIndex(), isProtected[i] ? 1 : -1) << m[i]->Text();
    }

    // A second run of the same file asks nothing and changes nothing.
    run()->ImportFile(file);
    EXPECT_TRUE(dialogs->Asked().empty()) << dialogs->Asked().front().Text;
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(Rec(const_cast<TTreeNode*>(m[i])).Protected != 0, isProtected[i]) << m[i]->Text();

    // Without their public overloads Go and Run are protected: asked.
    std::string changed = c.text;
    // The list holds the lines of both languages; those not found in the current text are passed
    // over. The overloads with a parameter do not match and stay.
    for (const char* gone : {"  void Go();\n", "  void Run();\n", "    procedure Go; overload;\n",
                             "    procedure Run; overload;\n"})
      if (const std::size_t at = changed.find(gone); at != std::string::npos)
        changed.erase(at, std::string_view(gone).size());
    WriteFileBytes(file, changed);
    // One answer for Go, one for Run. Keep is unchanged and must not use one up.
    dialogs->PushAnswer(mrNo);
    dialogs->PushAnswer(mrYes);
    run()->ImportFile(file);
    ASSERT_EQ(dialogs->Asked().size(), 2u);
    // The fixed text up to the line break is 46 characters, "TFoo.Go" makes 53 and "TFoo.Run" 54.
    // What follows is left out, as it may depend on the temporary folder.
    EXPECT_EQ(dialogs->Asked()[0].Text.substr(0, 53),
              "Protected state different to existing one for\nTFoo.Go");
    EXPECT_EQ(dialogs->Asked()[1].Text.substr(0, 54),
              "Protected state different to existing one for\nTFoo.Run");
    EXPECT_EQ(Rec(const_cast<TTreeNode*>(m[0])).Protected, 0);  // No
    EXPECT_EQ(Rec(const_cast<TTreeNode*>(m[1])).Protected, 1);  // Yes
    EXPECT_EQ(m[0]->StateIndex(), -1);
    EXPECT_EQ(m[1]->StateIndex(), 1);
    EXPECT_TRUE(Consistent());
  }
}

// The more visible state wins, whichever comes first; ReadOnly and Inherited
// stay only when every declaration of the run has them.
TEST_F(ImportTopics, RunStateTable) {
  // The flags stand in the order in which SetMemberState takes them.
  struct State {
    bool prot, pub, ro, inh, priv;
  };
  // From least to most visible: private, protected, public, published, where public means that
  // none of the three flags is set. So private then protected gives protected, and published then
  // private stays published.
  const struct {
    const char* name;
    State first, second, result;
  } cases[] = {
      {"protected, then public", {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"public, then protected", {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"private, then protected", {0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
      {"published, then private", {0, 1, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}},
      {"public, then published", {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}},
      {"read-only once", {0, 0, 1, 1, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"read-only twice", {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTestImport imp;
    TTreeNode* ta = AddClass(imp, "TA");
    TTreeNode* p = imp.AddMemberTopic("P", ta, KindProperty);
    const State& f = c.first;
    const State& s = c.second;
    // The first call creates the state, the second meets the member again in the same run. The
    // result is in the record at once, without SettleHeldStates.
    imp.SetMemberState(Rec(p), true, f.prot, f.pub, f.ro, f.inh, f.priv, p);
    imp.SetMemberState(Rec(p), false, s.prot, s.pub, s.ro, s.inh, s.priv, p);
    const TSection& r = Rec(p);
    EXPECT_EQ(r.Protected != 0, c.result.prot);
    EXPECT_EQ(r.Published != 0, c.result.pub);
    EXPECT_EQ(r.ReadOnly != 0, c.result.ro);
    EXPECT_EQ(r.Inherited != 0, c.result.inh);
    EXPECT_EQ(r.Private != 0, c.result.priv);
    EXPECT_TRUE(dialogs->Asked().empty());
  }
}

TEST_F(ImportTopics, ReimportKeepsTheAuthorsText) {
  OptionsForm->IgnoreAllComments.Checked = false;
  TTreeNode* m = nullptr;
  {
    TTestImport first;
    TTreeNode* ta = AddClass(first, "TA");
    m = first.AddMemberTopic("Paint", ta, KindMethod);
    first.PendingOverview.Text = "From the source";
    first.PendingDescription.Text = "Details";
    // Moves the pending texts into the topic's record.
    first.BeginTopic(m);
  }
  EXPECT_EQ(Rec(m).Overview.Text, "From the source\r");
  // Stands for an edit made in the program between two imports.
  Rec(m).Overview.Text = "The author's overview";

  TTestImport again;  // the source's comment is gone now
  again.ClearComments();
  // Only the description has new text. An empty pending overview leaves the stored one alone,
  // while the new description replaces "Details" and is not added to it.
  again.PendingDescription.Text = "New details";
  again.BeginTopic(m);
  EXPECT_EQ(Rec(m).Overview.Text, "The author's overview");
  EXPECT_EQ(Rec(m).Description.Text, "New details\r");
  EXPECT_TRUE(Rec(m).DeclarationComment);
  EXPECT_GE(Rec(m).ParamNames->IndexOf("Return"), 0);
  EXPECT_EQ(again.CurrentTopic.get(), m);
  EXPECT_TRUE(again.PendingTrailing);
}

// Declaration and implementation comments of a routine, imported in two runs:
// the second run gives the same texts as the first.
TEST_F(ImportTopics, AppendModeIsStableAcrossRuns) {
  // The first case is the delicate one: in the second run the declaration brings nothing, so
  // "Impl\r" of the first run is still there when the implementation comes. It has to be replaced,
  // or the text would grow with every import.
  const struct {
    const char* declaration;
    const char* implementation;
    const char* overview;
  } cases[] = {
      {"", "Impl", "Impl\r"},
      {"Decl", "Impl", "Decl\r Impl"},
      {"Decl", "", "Decl\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.declaration) + "/" + c.implementation);
    CreateGlobals();
    TTreeNode* m = nullptr;
    {
      TTestImport setup;
      m = setup.AddMemberTopic("Run", AddClass(setup, "Globals"), KindMethod);
    }
    std::vector<std::string> texts;
    for (int run = 0; run < 2; ++run) {
      // A new importer for each pass: the first text of a run replaces what an earlier run stored,
      // and later text of the same run is appended.
      TTestImport imp;
      imp.ClearComments();
      imp.PendingOverview.Text = c.declaration;
      imp.PendingCppSyntax.Text = std::string(SyntaxBegin) + "void Run()" + SyntaxEnd;
      imp.BeginTopic(m);
      imp.ClearComments();
      // Makes the next BeginTopic append to the declaration's text, as "Decl\r" and "Impl" become
      // "Decl\r Impl".
      imp.InImplementation = true;
      imp.PendingOverview.Text = c.implementation;
      imp.PendingCppSyntax.Text = std::string("\x08") + "x: the count";
      imp.BeginTopic(m);
      // Each run adds two entries, so 0 and 2 are the overviews and 1 and 3 the syntax texts.
      texts.push_back(Rec(m).Overview.Text);
      texts.push_back(Rec(m).CppSyntax.Text);
      // After an append the buffers mirror the topic's texts.
      EXPECT_EQ(imp.PendingOverview.Text, Rec(m).Overview.Text);
    }
    EXPECT_EQ(texts[0], c.overview);
    EXPECT_EQ(texts[0], texts[2]);
    // The "\x08" put in front of the second part does not appear in the stored text.
    EXPECT_EQ(texts[1], "\\f4\\s2 void Run()\\f0\\s0 \r x: the count\\par");
    EXPECT_EQ(texts[1], texts[3]);
  }
}

TEST_F(ImportTopics, NamingAnAnonymousTopic) {
  TTestImport imp;
  TTreeNode* foo = AddClass(imp, "TFoo");
  imp.AddMemberTopic("A", foo, KindMethod);
  TTreeNode* anon = AddClass(imp, "anon1");
  Rec(anon).Overview.Text = "Merged overview";
  // A exists in both classes and must come out once; B and P exist only here and have to move.
  imp.AddMemberTopic("A", anon, KindMethod);
  imp.AddMemberTopic("B", anon, KindMethod);
  imp.AddMemberTopic("P", anon, KindProperty);
  // This topic disappears in the merge, so the importer has to turn its current topic to TFoo.
  imp.CurrentTopic = anon;
  imp.NameAnonymousTopic("TFoo", anon);

  const Lines merged{"TFoo", "  Methods", "    A", "    B", "  Properties", "    P"};
  EXPECT_EQ(DumpTree(Topics()), merged);
  EXPECT_EQ(DumpTree(Hierarchy()), merged);
  EXPECT_EQ(DumpTree(Contents()), merged);
  // TFoo had no overview of its own and takes over the one of the anonymous topic.
  EXPECT_EQ(Rec(foo).Overview.Text, "Merged overview");
  EXPECT_EQ(Topics().Selected(), foo);
  EXPECT_EQ(imp.CurrentTopic.get(), foo);
  EXPECT_TRUE(Consistent());

  TTreeNode* other = AddClass(imp, "anon2");
  // No topic is called TRect yet, so nothing is merged: the node stays and is renamed in all three
  // trees.
  imp.NameAnonymousTopic("TRect", other);
  EXPECT_EQ(other->Text(), "TRect");
  EXPECT_EQ(Rec(other).HierarchyNode->Text(), "TRect");
  EXPECT_EQ(Rec(other).ContentsNode->Text(), "TRect");
  EXPECT_TRUE(Consistent());
}

TEST_F(ImportTopics, AccessorMethodsLeaveTheHierarchy) {
  TTestImport imp;
  TTreeNode* ta = AddClass(imp, "TA");
  for (const char* name : {"GetX", "SetX", "Paint"}) imp.AddMemberTopic(name, ta, KindMethod);
  imp.AccessorNames.Add("GetX");
  imp.DropAccessorMethods();  // the option is off: nothing happens, the list stays
  EXPECT_EQ(imp.AccessorNames.Count(), 1);
  imp.OptIgnorePropFuncs = true;
  imp.AccessorNames.Add("SetX");
  // GetX is still on the list from the call before, so both accessors go, but only from the
  // hierarchy.
  imp.DropAccessorMethods();
  EXPECT_EQ(imp.AccessorNames.Count(), 0);
  EXPECT_EQ(DumpTree(Hierarchy()), (Lines{"TA", "  Methods", "    Paint"}));
  EXPECT_EQ(DumpTree(Topics()), (Lines{"TA", "  Methods", "    GetX", "    SetX", "    Paint"}));
  EXPECT_TRUE(Consistent());

  imp.AccessorNames.Add("Paint");
  imp.DropAccessorMethods();
  // With its last member the Methods group goes too, while the topics tree keeps its own.
  EXPECT_EQ(DumpTree(Hierarchy()), (Lines{"TA"}));
  EXPECT_TRUE(Consistent());

  // A member added to a group without hierarchy twin: state and contents
  // operations cope without it.
  TTreeNode* later = imp.AddMemberTopic("Later", ta, KindMethod);
  ASSERT_NE(later, nullptr);
  Rec(later).Published = 1;
  dialogs->PushAnswer(mrYes);
  // The importer that created Later would not ask about it, so another run is needed.
  TTestImport nextRun;
  nextRun.SetMemberState(Rec(later), false, false, false, false, false, false);
  nextRun.SettleHeldStates();
  // Without a hierarchy node the question names the member by a bare dot. The 46 characters of
  // fixed text and ".\non " make 51.
  EXPECT_EQ(dialogs->Asked().at(0).Text.substr(0, 51),
            "Published state different to existing one for\n.\non ");
  imp.AddMemberContentsNode(Rec(later));
  EXPECT_TRUE(Consistent());
}

TEST_F(ImportTopics, MemberContentsNodeAddedLater) {
  TTestImport noContents;
  noContents.OptNoPMEContents = true;
  TTreeNode* tb = AddClass(noContents, "TB");
  TTreeNode* m = noContents.AddMemberTopic("M", tb, KindEvent);
  EXPECT_EQ(DumpTree(Contents()), (Lines{"TB"}));

  TTestImport imp;
  // This importer has the option off. The Events group is missing as well and is created along
  // with the node.
  imp.AddMemberContentsNode(Rec(m));
  EXPECT_EQ(DumpTree(Contents()), (Lines{"TB", "  Events", "    M"}));
  imp.AddMemberContentsNode(Rec(m));  // has one now
  // TB, Events and M: the second call added nothing.
  EXPECT_EQ(Contents().Items.Count(), 3);
  EXPECT_TRUE(Consistent());
}

// An importer on a worker thread: its tree changes and its question are
// handed to the GUI thread, which waits in WaitFor.
TEST_F(ImportTopics, WorkerHandsChangesToTheGuiThread) {
  // Thread and worker interface in one object, so the importer can be given this and ask it
  // through ImportTerminated whether to stop.
  struct Worker : TThread, TImportWorker {
    void Execute() override {
      TTestImport imp(this);
      imp.Stack.Top().Name = "TW";
      imp.AddTypeTopicFromStack(1, false);
      TTreeNode* p = imp.AddMemberTopic("P", imp.TopicsTreeView->Selected(), KindProperty);
      // Set directly, so that the later run finds a stored state that differs from the declared
      // one.
      p->RecordAs<TSection>()->Protected = 1;
      TTestImport nextRun(this);  // a member of an earlier run is asked about
      nextRun.SetMemberState(*p->RecordAs<TSection>(), false, false, false, false, false, false, p);
      imp.ImportLog("done");
    }
    bool ImportTerminated() const override { return Terminated(); }
  } worker;
  // Queued before the start, since the question may come at any time once the thread runs.
  dialogs->PushAnswer(mrNo);
  worker.Start();
  worker.WaitFor();
  EXPECT_FALSE(worker.FatalException());
  EXPECT_EQ(DumpTree(Topics()), (Lines{"TW", "  Properties", "    P"}));
  ASSERT_EQ(dialogs->Asked().size(), 1u);
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(QuorvelForm->ErrorLog.Count() - 1), "done");
  // The answer No keeps Protected, and its image 1 is set on the node although the state did not
  // change.
  EXPECT_EQ(Topics().Items.TopLevelItem(0)->getFirstChild()->getFirstChild()->StateIndex(), 1);
  EXPECT_TRUE(Consistent());
}

// The marks of a run against a plain map, through many records, forgetting
// some (a freed record's slot is taken back while others share its probe run).
TEST(StoreMarks, FollowAPlainMapThroughStoresAndForgets) {
  // Only the addresses count: the marks never look into a record.
  std::vector<std::uint64_t> storage(3000);
  std::vector<const TSection*> records;
  // The slots lie eight bytes apart, so the addresses are close together. The vector is not
  // resized afterwards, which keeps them valid.
  for (std::uint64_t& slot : storage) records.push_back(reinterpret_cast<const TSection*>(&slot));
  TStoreMarks marks;
  std::map<const TSection*, unsigned> want;
  // A fixed seed gives the same sequence each time, so a failing step can be repeated.
  std::mt19937 rng(7);
  const TStoreMark kinds[] = {smOverview, smDescription, smSeeAlso};
  for (int step = 0; step < 40000; ++step) {
    const TSection* r = records[rng() % records.size()];
    const TStoreMark m = kinds[rng() % 3];
    if (rng() % 5 == 0) {
      marks.Forget(r);
      want.erase(r);
    } else {
      // Read before the mark is added. For a record not yet in the map, want[r] creates an entry
      // of 0, which makes this a first store.
      const bool first = (want[r] & m) == 0;
      want[r] |= m;
      // FirstStore tells whether the mark was missing and sets it in the same call, so it may be
      // called only once per step.
      ASSERT_EQ(marks.FirstStore(r, m), first) << step;
    }
    // Another record than the one just changed, as a rule: this shows whether a Forget has damaged
    // the marks of its neighbours.
    const TSection* q = records[rng() % records.size()];
    for (TStoreMark k : kinds) {
      auto it = want.find(q);
      ASSERT_EQ(marks.Stored(q, k), it != want.end() && (it->second & k) != 0) << step;
    }
  }
  marks.Clear();
  EXPECT_FALSE(marks.Stored(records[0], kinds[0]));
  EXPECT_TRUE(marks.FirstStore(records[0], kinds[0]));
}

}  // namespace
}  // namespace qv
