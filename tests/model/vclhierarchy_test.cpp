// The class hierarchy: hierarchy files in and out, the class index and the
// search for the class that declares an inherited member.
#include "model/vclhierarchy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/helptopic.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::TempFolder;

const std::string kFixtures = std::string(QV_FIXTURES_DIR) + "/hierarchy/";

// Pre-order "level text/flags" of a tree.
std::vector<std::string> Dump(const TTreeView& tree) {
  // Level and order together fix the shape of a tree, so comparing two of these lists compares
  // structure as well as texts and flags.
  std::vector<std::string> out;
  for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    out.push_back(std::to_string(n->Level()) + " " + n->Text() + "/" + std::to_string(n->Flags()));
  return out;
}

// A thread object that is never started, only asked to stop.
class IdleThread : public TThread {
 protected:
  void Execute() override {}
};

// The members are destroyed in reverse order, so h, which holds a pointer into a form, goes before
// the temporary folder and the globals.
class HierarchyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes the test's own thread the GUI thread; the progress test checks that its callbacks
    // arrive there.
    MainThreadQueue::Instance().SetMainThread();
    dialogs = &UseHeadlessDialogs();
    h.Tree = &QuorvelForm->TreeView1;
  }
  // Numbers the files h1.trv, h2.trv and so on. A file that counts as loaded is not read a second
  // time, so a repeated name could keep new text from being read.
  std::string Write(const std::string& text) {
    std::string name = "h";
    name += std::to_string(++files);
    name += ".trv";
    return tmp.Write(name, text);
  }

  GlobalsScope globals;
  HeadlessDialogs* dialogs = nullptr;
  TempFolder tmp;
  int files = 0;
  TClassHierarchy h;
};

TEST_F(HierarchyTest, LoadBuildsTreeAndIndex) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> tree;
    std::vector<std::string> index;
  };
  // In the row with short lines, "1,4" has no name, "no,line,x" no numbers, and "1,0 ,TB" a blank
  // before a comma, so these three are dropped. TC asks for level 2 but the last node is TA at
  // level 0, so it lands at level 1; TD at level 1 then becomes its sibling. In the last row
  // levels 3 and 5 become 0 and 1 in the same way.
  const Case cases[] = {
      {"groups and members are not classes",
       "0,0,TComponent\r\n1,0,Properties\r\n2,64,Name\r\n1,0,TControl\r\n",
       {"0 TComponent/0", "1 Properties/0", "2 Name/64", "1 TControl/0"},
       {"TComponent", "TControl"}},
      {"a dotted name also stands under its short name",
       "0,0,Vcl.TButton\n",
       {"0 Vcl.TButton/0"},
       {"TButton", "Vcl.TButton"}},
      {"a member named like its class is skipped",
       "0,0,Lib.TFoo\n1,0,Methods\n2,128,TFoo\n2,128,Run\n",
       {"0 Lib.TFoo/0", "1 Methods/0", "2 Run/128"},
       {"Lib.TFoo", "TFoo"}},
      {"short lines are skipped, a blank ends the name, levels find their parent",
       "0,0,TA\n1,4\nno,line,x\n1,0 ,TB\n2,0,TC tail\n1,0,TD\n",
       {"0 TA/0", "1 TC/0", "1 TD/0"},
       {"TA", "TC", "TD"}},
      {"a deeper level hangs below the last node; a first line at any level is top-level",
       "3,0,TFirst\n5,0,TDeep\n0,0,TNext\n",
       {"0 TFirst/0", "1 TDeep/0", "0 TNext/0"},
       {"TDeep", "TFirst", "TNext"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing forgets the index and the file but keeps the nodes; that the dump below holds only
    // the nodes of this row shows that a load replaces what was in the tree.
    h.ClearHierarchy();
    // The result is true on failure. False alone does not prove that something was loaded, since a
    // cancelled load and a load without a tree return it too.
    EXPECT_FALSE(h.LoadHierarchy(Write(c.file)));
    EXPECT_EQ(Dump(*h.Tree), c.tree);
    // The names come out sorted and not in file order: TDeep precedes TFirst although its line
    // comes second.
    EXPECT_EQ(h.IndexedNames(), c.index);
  }
}

TEST_F(HierarchyTest, BlankLineScanRules) {
  // "%d,%d,%s": a blank before a number or the name is skipped, one before a
  // comma is not.
  THierarchyLine l;
  // The name ends at the blank, so "rest" is dropped, and the line still counts as valid.
  EXPECT_TRUE(ParseHierarchyLine(" 1, 2,  Name rest", l));
  EXPECT_EQ(l.Level, 1);
  EXPECT_EQ(l.Flags, 2);
  EXPECT_EQ(l.Name, "Name");
  // The blank after 1 stands where the comma must follow at once, so the scan stops there. The
  // next line fails for another reason, an empty name.
  EXPECT_FALSE(ParseHierarchyLine("1 ,2,Name", l));
  EXPECT_FALSE(ParseHierarchyLine("1,2,", l));
  // A long name is cut, not refused: of 1200 characters the first 1000 are kept.
  EXPECT_TRUE(ParseHierarchyLine("0,0," + std::string(1200, 'x'), l));
  EXPECT_EQ(l.Name.size(), 1000u);
}

TEST_F(HierarchyTest, IndexLookupRules) {
  ASSERT_FALSE(
      h.LoadHierarchy(Write("0,0,Vcl.TButton\n0,0,Fmx.TButton\n0,0,TEdit\n1,0,Ns.TEdit\n")));
  // The first three lines are top-level nodes, so they have the positions 0, 1 and 2; Ns.TEdit,
  // the fourth node, hangs below TEdit.
  TTreeNode* vcl = h.Tree->Items.Item(0);
  TTreeNode* edit = h.Tree->Items.Item(2);
  // The lookup ignores letter case and reaches Vcl.TButton through its short entry; Fmx.TButton
  // has the same short name but came later.
  EXPECT_EQ(h.FindHierarchyClass("tbutton"), vcl) << "first short entry in file order";
  EXPECT_EQ(h.FindHierarchyClass("Fmx.TButton"), h.Tree->Items.Item(1));
  // Ns.TEdit also stands under the short name TEdit, so this name has two candidates.
  EXPECT_EQ(h.FindHierarchyClass("TEdit"), edit) << "an exact full name wins over a short entry";
  EXPECT_EQ(h.FindHierarchyClass(".TButton"), nullptr);
  EXPECT_EQ(h.FindHierarchyClass("TMissing"), nullptr);
  h.ClearHierarchy();
  // The node is still in the tree, so this shows that the lookup goes through the index and does
  // not search the nodes.
  EXPECT_EQ(h.FindHierarchyClass("TEdit"), nullptr);
  EXPECT_EQ(h.Tree->Items.Count(), 4) << "clearing keeps the nodes";
}

TEST_F(HierarchyTest, LoadOnceUntilClearedOrCancelled) {
  const std::string file = Write("0,0,TA\n");
  EXPECT_FALSE(h.LoadHierarchy(file));
  EXPECT_TRUE(h.IsLoaded(file));
  // Empties the tree behind the hierarchy's back. The index is not cleared with it, so a lookup
  // has to notice that its node is gone.
  h.Tree->Items.Clear();
  EXPECT_FALSE(h.LoadHierarchy(file));
  EXPECT_EQ(h.Tree->Items.Count(), 0) << "the same file is not read twice";
  EXPECT_EQ(h.FindHierarchyClass("TA"), nullptr) << "a lost node is not handed out";

  // Forgetting the file is what allows the same name to be read again below.
  h.ClearHierarchy();
  EXPECT_FALSE(h.IsLoaded(file));
  EXPECT_FALSE(h.LoadHierarchy(file));
  EXPECT_EQ(h.Tree->Items.Count(), 1);

  IdleThread owner;
  // The thread never runs; its stop request alone is what the load finds through Owner.
  owner.Terminate();
  h.Owner = &owner;
  const std::string other = Write("0,0,TB\n");
  // A cancelled load returns false just like a good one, so callers have to ask IsLoaded to tell
  // them apart.
  EXPECT_FALSE(h.LoadHierarchy(other));
  EXPECT_FALSE(h.IsLoaded(other)) << "a cancelled load counts as not loaded";
  // The earlier file is gone as well: the tree ends up empty, with neither TA nor a part of the
  // new file in it.
  EXPECT_FALSE(h.IsLoaded(file));
  EXPECT_EQ(h.Tree->Items.Count(), 0);
}

TEST_F(HierarchyTest, MissingFileNoTreeAndTopicTreesLeaveEverythingAsItWas) {
  const std::string file = Write("0,0,TA\n");
  ASSERT_FALSE(h.LoadHierarchy(file));
  // The failure comes before anything is torn down, so the file loaded earlier stays loaded and
  // its classes can still be found.
  EXPECT_TRUE(h.LoadHierarchy(tmp / "missing.trv"));
  EXPECT_TRUE(h.IsLoaded(file));
  EXPECT_NE(h.FindHierarchyClass("TA"), nullptr);

  // The project's hierarchy tree: its nodes are twins of topics.
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  TTreeNode* topic = topics.Items.AddChild(nullptr, "TMine");
  topic->SetRecord(std::make_unique<TSection>(KindClass));
  // The twin link marks this node as belonging to a topic. Replacing the nodes of such a tree
  // would cut the project's topics off from their hierarchy nodes.
  QuorvelForm->HierarchyTree.Items.AddChild(nullptr, "TMine")->SetTwin(topic);
  h.Tree = &QuorvelForm->HierarchyTree;
  // The refusal shows only in the error log; the return value is the same as after a good load.
  EXPECT_FALSE(h.LoadHierarchy(Write("0,0,TB\n")));
  EXPECT_EQ(QuorvelForm->HierarchyTree.Items.Count(), 1);
  EXPECT_EQ(topics.Items.Count(), 1);
  // Has to stop the test when the log is empty, because the next line reads at Count() - 1.
  ASSERT_GT(QuorvelForm->ErrorLog.Count(), 0);
  const std::string& line = QuorvelForm->ErrorLog.Line(QuorvelForm->ErrorLog.Count() - 1);
  EXPECT_EQ(line.rfind("INTERNAL: ", 0), 0u) << line;
  EXPECT_NE(line.find("HierarchyTree"), std::string::npos) << line;

  h.Tree = nullptr;
  EXPECT_FALSE(h.LoadHierarchy(Write("0,0,TC\n")));
  EXPECT_FALSE(h.SaveHierarchy(tmp / "out.trv"));
  // One question for the load and one for the save without a tree. The missing file and the
  // refused project tree asked nothing, or the first entry would not be this text.
  ASSERT_EQ(dialogs->Asked().size(), 2u);
  EXPECT_EQ(dialogs->Asked()[0].Text, "No Hierarchy Tree");
  EXPECT_FALSE(FileExists(tmp / "out.trv"));
}

TEST_F(HierarchyTest, ReferenceFileRoundTripsByteForByte) {
  const std::string fixture = kFixtures + "reference.trv";
  std::string original;
  ASSERT_TRUE(ReadFileBytes(fixture, original));
  ASSERT_FALSE(h.LoadHierarchy(fixture));
  // The lookup uses the short name while the node carries the dotted one, so the file's own
  // spelling is kept for the save below.
  EXPECT_EQ(h.FindHierarchyClass("TControl")->Text(), "Vcl.TControl");
  EXPECT_EQ(h.FindHierarchyClass("IDisposable")->Flags(), 32);

  const std::string out = tmp / "copy.trv";
  ASSERT_TRUE(h.SaveHierarchy(out));
  // After a save the hierarchy has to be loaded again before classes can be looked up.
  EXPECT_FALSE(h.HasIndex()) << "saving clears the index";
  EXPECT_FALSE(h.IsLoaded(fixture));
  std::string written;
  ASSERT_TRUE(ReadFileBytes(out, written));
  // Compares raw bytes, so line ends, flags, levels and the order of the lines all have to survive
  // the trip.
  EXPECT_EQ(written, original);
}

// A project's class/topic tree with its class hierarchy tree.
struct ProjectTrees {
  // References to the trees of the global form, so what is added here stays there after this
  // object is gone.
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  TTreeView& hier = QuorvelForm->HierarchyTree;

  // Adds a class to both trees and links the two nodes in both directions. In the topic tree a
  // class is always top-level; ancestry lives in the hierarchy tree and, as a name, in
  // DerivedFrom. The two are set independently, so a caller has to pass an ancestor and a name
  // that agree.
  TTreeNode* AddClass(const std::string& name, TTreeNode* ancestor, const std::string& derivedFrom,
                      const std::string& ns = {}) {
    TTreeNode* node = topics.Items.AddChild(nullptr, name);
    auto rec = std::make_unique<TSection>(KindClass);
    rec->DerivedFrom = derivedFrom;
    rec->Namespace = ns;
    // Taken before the record moves into the node, since rec is empty afterwards.
    TSection* s = rec.get();
    node->SetRecord(std::move(rec));
    // The ancestor is given as a topic node, but the new hierarchy node needs a parent in its own
    // tree. Without an ancestor it becomes top-level.
    TTreeNode* ancestorTwin = ancestor ? NodeSection(ancestor)->HierarchyNode : nullptr;
    s->HierarchyNode = hier.Items.AddChild(ancestorTwin, name);
    s->HierarchyNode->SetTwin(node);
    return node;
  }
  TSection* AddMember(TTreeNode* cls, std::uint8_t kind, const std::string& name, bool inherited) {
    // A class has one group per kind; the first member of a kind creates it and later ones reuse
    // it.
    TTreeNode* group = FindChildOfKind(cls, kind);
    if (group == nullptr) group = AddPmeGroupNode(cls, kind, true);
    TTreeNode* node = topics.Items.AddChild(group, name);
    auto rec = std::make_unique<TSection>(kind);
    rec->Inherited = inherited;
    TSection* s = rec.get();
    node->SetRecord(std::move(rec));
    // Relies on the group having a hierarchy node of its own, so that class, group and member nest
    // the same way in both trees.
    s->HierarchyNode = hier.Items.AddChild(NodeSection(group)->HierarchyNode, name);
    s->HierarchyNode->SetTwin(node);
    return s;
  }
};

TEST_F(HierarchyTest, SaveWritesProjectHierarchy) {
  ProjectTrees p;
  TTreeNode* foo = p.AddClass("TFoo", nullptr, "", "Ns");
  TSection* count = p.AddMember(foo, KindProperty, "Count", false);
  count->Published = 1;
  count->ReadOnly = 1;
  p.AddMember(foo, KindEvent, "OnGo", true)->Protected = 1;
  // TBar is top-level among the topics but below TFoo in the hierarchy, which is why its line is
  // written with level 1.
  TTreeNode* bar = p.AddClass("TBar", foo, "TFoo");
  NodeSection(bar)->MsSdk = 1;
  TTreeNode* globalsNode = p.AddClass("Globals", nullptr, "");
  p.AddMember(globalsNode, KindMethod, "Run", false)->Namespace = "Lib";

  h.Tree = &p.hier;
  const std::string out = tmp / "HierarchyX.trv";
  ASSERT_TRUE(h.SaveHierarchy(out));
  std::string written;
  ASSERT_TRUE(ReadFileBytes(out, written));
  // A plain property has 64, so Published and ReadOnly together add 6 to make 70. In 201 the
  // inherited mark is 8, the same that turns 64 into 72 for an inherited Caption; the other 193
  // stand for event and protected together. Group lines have 0, and a namespace goes in front of a
  // class or member name with a dot.
  EXPECT_EQ(
      written,
      "0,0,Ns.TFoo\r\n1,0,Properties\r\n2,70,Count\r\n1,0,Events\r\n2,201,OnGo\r\n1,32,TBar\r\n"
      "0,0,Globals\r\n1,0,Methods\r\n2,128,Lib.Run\r\n");

  TTreeView empty;
  h.Tree = &empty;
  // With no nodes there is nothing to write, and the save reports false without leaving an empty
  // file.
  EXPECT_FALSE(h.SaveHierarchy(tmp / "none.trv"));
  EXPECT_FALSE(FileExists(tmp / "none.trv"));
}

TEST_F(HierarchyTest, FindDeclaringClassWalksProjectThenReference) {
  // Reference: TControl declares Caption; TWinControl and Vcl.TButton inherit it.
  ASSERT_FALSE(
      h.LoadHierarchy(Write("0,0,TControl\n1,0,Properties\n2,64,Caption\n"
                            "1,0,TWinControl\n2,0,Properties\n3,72,Caption\n"
                            "2,0,Vcl.TButton\n3,0,Properties\n4,72,Caption\n")));
  ProjectTrees p;
  TTreeNode* base = p.AddClass("TMyBase", nullptr, "TButton");
  TSection* baseCaption = p.AddMember(base, KindProperty, "Caption", true);
  TTreeNode* button = p.AddClass("TMyButton", base, "TMyBase");
  TSection* caption = p.AddMember(button, KindProperty, "Caption", true);

  // The walk passes TMyButton and TMyBase, which both only inherit Caption, then takes the name
  // "TButton" from TMyBase into the reference hierarchy. There Vcl.TButton and TWinControl have
  // 72, inherited, and TControl has 64, so it is the one that declares it.
  TTreeNode* declaring = h.FindDeclaringClass(caption);
  ASSERT_NE(declaring, nullptr);
  EXPECT_EQ(declaring->Text(), "TControl");

  baseCaption->Inherited = 0;
  // Once TMyBase declares the member itself the walk ends inside the project, and the result is a
  // node of the project's hierarchy tree instead of the reference tree.
  EXPECT_EQ(h.FindDeclaringClass(caption), NodeSection(base)->HierarchyNode);
  baseCaption->Inherited = 1;

  EXPECT_EQ(h.FindDeclaringClass(baseCaption)->Text(), "TControl")
      << "from the topmost class itself";
  NodeSection(base)->DerivedFrom = "TUnknown";
  // The name leads nowhere in the reference hierarchy, so the answer is null and not the last
  // class reached.
  EXPECT_EQ(h.FindDeclaringClass(caption), nullptr);
  NodeSection(base)->DerivedFrom = "TButton";
  h.ClearHierarchy();
  // The project's classes only inherit the member, so without the reference index there is no
  // class left to name.
  EXPECT_EQ(h.FindDeclaringClass(caption), nullptr) << "nothing loaded";

  // A record that belongs to no node has no class to start from; it gives null, as a null record
  // does.
  TSection loose(KindProperty);
  EXPECT_EQ(h.FindDeclaringClass(&loose), nullptr);
  EXPECT_EQ(h.FindDeclaringClass(nullptr), nullptr);
}

TEST_F(HierarchyTest, FindDeclaringClassStopsWhereTheWalkComesBack) {
  // A hierarchy loaded into a tree that later received the project's classes:
  // the topmost class's ancestor name leads back to the class itself.
  ProjectTrees p;
  h.Tree = &p.hier;
  // Has to come before the classes are added: a tree whose nodes are twins of topics refuses a
  // load.
  ASSERT_FALSE(h.LoadHierarchy(Write("0,0,TLoop\n")));
  TTreeNode* loopTopic = p.AddClass("TLoopTopic", nullptr, "TLoop");
  TSection* rec = NodeSection(loopTopic);
  // Re-point the class at the loaded node so that the index finds it.
  p.hier.Items.Delete(rec->HierarchyNode);
  // The delete leaves the record pointing at a destroyed node, so it is pointed at TLoop before
  // anything uses it. TLoop is the only node left in this tree and hence the first.
  rec->HierarchyNode = p.hier.Items.GetFirstNode();
  rec->HierarchyNode->SetTwin(loopTopic);
  // Without the stop the walk would come back to the member's own class and
  // name it as the declaring ancestor.
  TSection* member = p.AddMember(loopTopic, KindMethod, "Go", false);
  EXPECT_EQ(h.FindDeclaringClass(member), nullptr);
}

TEST_F(HierarchyTest, LoadOnWorkerShowsProgressThroughTheGuiThread) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "0,0,TClass" + std::to_string(i) + "\r\n";
  const std::string file = Write(text);
  TBusyForm& busy = *BusyForm;
  // An odd maximum that the load would not set by itself, so the callback can tell the load's own
  // value from the restored one.
  busy.FileProgressBar.SetMax(777);
  h.ProgressBar = &busy.FileProgressBar;
  h.StatusLabel = &busy.FileCountLabel;
  h.FileLabel = &busy.FileNameText;

  int maxSeen = 0;
  // Progress from the worker arrives here on the GUI thread. The restored 777 is left out, so
  // maxSeen keeps the maximum that the load set.
  busy.FileProgressBar.OnChange.Subscribe([&] {
    EXPECT_TRUE(MainThreadQueue::Instance().IsMainThread());
    if (busy.FileProgressBar.Max() != 777) maxSeen = busy.FileProgressBar.Max();
  });
  class Loader : public TThread {
   public:
    Loader(TClassHierarchy& h, std::string f) : h_(h), f_(std::move(f)) {}
    // Waits in this destructor, while result and f_ still exist; left to the base class, Execute
    // could outlive the members it uses.
    ~Loader() override { TerminateAndWait(); }
    bool result = true;

   protected:
    void Execute() override { result = h_.LoadHierarchy(f_); }

   private:
    TClassHierarchy& h_;
    std::string f_;
  } loader(h, file);
  loader.Start();
  loader.WaitFor();
  // Runs hand-offs still waiting in the queue, until none are left, so that the checks below see
  // the final state of the labels and the bar.
  while (MainThreadQueue::Instance().Drain() > 0) {}
  EXPECT_FALSE(loader.result);
  EXPECT_EQ(h.Tree->Items.Count(), 120);
  // Whole-number division: 120 / 50 gives 2, so the bar moves in steps of fifty lines.
  EXPECT_EQ(maxSeen, 2) << "120 lines / 50";
  EXPECT_EQ(busy.FileProgressBar.Max(), 777) << "the old maximum comes back";
  EXPECT_EQ(busy.FileProgressBar.Position(), 0);
  EXPECT_EQ(busy.FileCountLabel.Caption(), "Loading Class Hierarchy");
  // The label shows the bare file name without its folder.
  EXPECT_EQ(busy.FileNameText.Caption(), ExtractFileName(file));
}

}  // namespace
}  // namespace qv
