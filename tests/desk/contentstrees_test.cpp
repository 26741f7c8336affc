// The hierarchy and contents trees: selections, chapters, the contents drag
// and drop and its scrolling, sorting, the PME entries, unfinished colours.
#include <gtest/gtest.h>

#include "desk/contentstrees.h"
#include "treefixture.h"

namespace qv {
namespace {

using testing::TreeEditTest;

// Builds small trees in memory, runs the tree commands on them and compares the outcome as text.
// Texts lists the direct children of one entry, while Dump gives a whole tree with two spaces of
// indent per level. The commands read the shared window state behind w(), so a test selects an
// entry or sets the focused tree before it calls one. ProjectModified is set back to false where a
// later check must show which step changed it.
std::vector<std::string> Texts(const TTreeNode* parent) {
  std::vector<std::string> out;
  for (TTreeNode* c = parent->getFirstChild(); c != nullptr; c = c->getNextSibling())
    out.push_back(c->Text());
  return out;
}

TEST_F(TreeEditTest, SelectionsFollowEachOther) {
  TTreeNode* foo = Class("TFoo");
  TTreeNode* color = Member(foo, KindProperty, "Color");
  TTreeNode* chapter = AddChapterClick();
  EXPECT_EQ(chapter->Text(), "NewHeading1");
  EXPECT_EQ(AddChapterClick()->Text(), "NewHeading2");
  Built();
  // The section of a node links its entries in the other two trees, so a selection in the
  // hierarchy has to arrive in both the topics and the contents tree.
  w().HierarchyTree.SetSelected(NodeSection(color)->HierarchyNode);
  EXPECT_EQ(w().TopicsTreeView.Selected(), color);
  EXPECT_EQ(w().ContentsTree.Selected(), NodeSection(color)->ContentsNode);
  w().ContentsTree.SetSelected(NodeSection(foo)->ContentsNode);
  EXPECT_EQ(w().TopicsTreeView.Selected(), foo);
  // A chapter on the Contents tab: the other selections go, the mark stays.
  TreeEdit().ShownPage = TTreePage::Contents;
  // The shown page is set first, because the case is a chapter picked while Contents is in front.
  // A chapter has no topic behind it, so the other two trees end with no selection.
  w().ContentsTree.SetSelected(chapter);
  EXPECT_EQ(w().TopicsTreeView.Selected(), nullptr);
  EXPECT_EQ(w().HierarchyTree.Selected(), nullptr);
  EXPECT_FALSE(w().ProjectModified);
}

class ContentsDropTest : public TreeEditTest {
 protected:
  // Chapter [a, Sub [s1]], leaves x, y, a branch Z [z1] and a class with members.
  void Build() override {
    TTreeNodes& c = w().ContentsTree.Items;
    chapter = c.Add(nullptr, "Chapter");
    c.AddChild(chapter, "a");
    sub = c.AddChild(chapter, "Sub");
    s1 = c.AddChild(sub, "s1");
    x = c.Add(nullptr, "x");
    y = c.Add(nullptr, "y");
    z = c.Add(nullptr, "Z");
    c.AddChild(z, "z1");
    // Cleared last, so that a true value afterwards can only come from the drop under test.
    w().ProjectModified = false;
  }
  // Uninitialised until Build has run. The tests read these without calling Build, so they rely on
  // the base fixture having done it.
  TTreeNode *chapter, *sub, *s1, *x, *y, *z;
};

TEST_F(ContentsDropTest, SeveralEntriesOntoAChapterWithChildren) {
  // The list is x, z, y, but z has a child and counts as a branch. So x and y land ahead of "a",
  // and Z goes behind "Sub".
  EXPECT_TRUE(ContentsTreeDragDrop({x, z, y}, chapter));
  // Leaves first in their previous order, branches at the end in reverse.
  EXPECT_EQ(Texts(chapter), (std::vector<std::string>{"x", "y", "a", "Sub", "Z"}));
  EXPECT_EQ(w().ContentsTree.Selected(), x);
  EXPECT_TRUE(w().ProjectModified);
}

TEST_F(ContentsDropTest, MarginAndOwnSubtree) {
  EXPECT_TRUE(ContentsTreeDragDrop({y}, nullptr));  // the left margin: before the first entry
  EXPECT_EQ(w().ContentsTree.Items.GetFirstNode(), y);
  EXPECT_TRUE(w().ProjectModified);
  w().ProjectModified = false;
  // Taken after y has moved to the front, so both refused drops are compared with that order and
  // not with the one from Build.
  const auto before = Dump(w().ContentsTree);
  // s1 is two levels below Chapter, so looking at the direct parent of the target is not enough.
  // Accepting the move would hang the branch under itself and cut it off from the root.
  EXPECT_FALSE(ContentsTreeDragDrop({chapter}, s1));  // onto its own descendant
  EXPECT_FALSE(ContentsTreeDragDrop({sub}, sub));     // onto itself
  EXPECT_EQ(Dump(w().ContentsTree), before);
  EXPECT_FALSE(w().ProjectModified);
}

TEST_F(TreeEditTest, AMemberEntryDroppedOnAMemberEntryGoesBeforeIt) {
  TTreeNode* foo = Class("TFoo");
  TTreeNode* a = Member(foo, KindMethod, "A");
  TTreeNode* b = Member(foo, KindMethod, "B");
  Built();
  TTreeNode* ea = NodeSection(a)->ContentsNode;
  TTreeNode* eb = NodeSection(b)->ContentsNode;
  // B starts behind A and ends in front of it, as a sibling. A member entry does not take the
  // dropped entry as a child, unlike a chapter.
  EXPECT_TRUE(ContentsTreeDragDrop({eb}, ea));
  EXPECT_EQ(eb->getNextSibling(), ea);
  EXPECT_TRUE(Consistent());
}

TEST(AutoScrollTree, StepsByPointerHeight) {
  struct Case {
    const char* name;
    // In order: pointer x and y, width, height, first row shown, number of rows, rows in view.
    TAutoScrollInput in;
    // In order: the new first row, the row step with negative for up, and the column step. The
    // timer has nothing to do when both steps are zero.
    TAutoScroll out;
  };
  // A tree 200 pixels high and 150 wide showing 10 of 100 rows.
  auto at = [](int x, int y, int top) { return TAutoScrollInput{x, y, 150, 200, top, 100, 10}; };
  // The new row is limited but the step is not: from row 4 a step of -10 gives row 0 and still
  // reports -10. The step becomes 0 only when no row is left that way, at row 0 or at row 90,
  // which is 100 rows less the 10 in view.
  const Case cases[] = {
      {"5 pixels from the top: 10 rows up", at(50, 5, 30), {20, -10, 0}},
      {"15 pixels from the top: 1 row up", at(50, 15, 30), {29, -1, 0}},
      {"near the start: as far as the first row", at(50, 5, 4), {0, -10, 0}},
      {"at the start: the timer stops", at(50, 5, 0), {0, 0, 0}},
      {"5 pixels from the bottom: 10 rows down", at(50, 195, 30), {40, 10, 0}},
      {"15 pixels from the bottom: 1 row down", at(50, 185, 30), {31, 1, 0}},
      {"at the end: the timer stops", at(50, 195, 90), {90, 0, 0}},
      {"in the middle: the timer stops", at(50, 100, 30), {30, 0, 0}},
      {"the left edge: a column left", at(10, 100, 30), {30, 0, -1}},
      {"the right edge: a column right", at(148, 100, 30), {30, 0, 1}},
  };
  for (const Case& k : cases) EXPECT_EQ(AutoScrollTree(k.in), k.out) << k.name;
  // The way back, from a row step to a pointer height. Ten rows map to 5 and 195, the heights used
  // in the table, and one row maps to 10 and 190, mirrored about the middle of the 200 pixels.
  EXPECT_EQ(TreeScrollTimerY(-10, 200), 5);
  EXPECT_EQ(TreeScrollTimerY(-1, 200), 10);
  EXPECT_EQ(TreeScrollTimerY(1, 200), 190);
  EXPECT_EQ(TreeScrollTimerY(10, 200), 195);
}

TEST_F(TreeEditTest, SortSubtreeSortsDepthFirstIgnoringCase) {
  TTreeNodes& c = w().ContentsTree.Items;
  TTreeNode* top = c.Add(nullptr, "Top");
  TTreeNode* b = c.AddChild(top, "beta");
  c.AddChild(b, "z");
  c.AddChild(b, "Y");
  c.AddChild(top, "Alpha");
  c.AddChild(top, "gamma");
  w().ContentsTree.SetSelected(top);
  SortSubNodesActionExecute();
  EXPECT_EQ(Dump(w().ContentsTree),
            (std::vector<std::string>{"Top", "  Alpha", "  beta", "    Y", "    z", "  gamma"}));
  EXPECT_TRUE(w().ProjectModified);
}

TEST_F(TreeEditTest, SortAndExpandAllTakeADeepContentsTree) {
  // A book in a book, 200,000 levels down, each with two entries out of order.
  TTreeNodes& c = w().ContentsTree.Items;
  TTreeNode* top = c.Add(nullptr, "Top");
  TTreeNode* book = top;
  // "z" is added before "b" on each level, and the next level hangs under "b". When the loop ends,
  // book is the deepest entry and has no children.
  for (int i = 0; i < 200000; ++i) {
    c.AddChild(book, "z");
    book = c.AddChild(book, "b");
  }
  w().ContentsTree.SetSelected(top);
  // A sort that called itself for each level would need 200,000 nested calls and could exhaust the
  // stack, so the walk must not recurse. The same holds for ExpandAllClick below.
  SortSubNodesActionExecute();
  int depth = 0;
  bool sorted = true;
  // With "b" sorted to the front, following first children leads through all the books. A "z" left
  // in front has no children and would end the walk early, which the depth would show.
  for (TTreeNode* n = top; n->HasChildren(); n = n->getFirstChild(), ++depth)
    sorted = sorted && n->getFirstChild()->Text() == "b" && n->GetLastChild()->Text() == "z";
  EXPECT_EQ(depth, 200000);
  EXPECT_TRUE(sorted);
  TreeEdit().FocusedTree = &w().ContentsTree;
  ExpandAllClick();
  EXPECT_TRUE(book->Expanded());
}

TEST_F(TreeEditTest, RemoveAndRestorePMEs) {
  TTreeNode* foo = Class("TFoo");
  TTreeNode* color = Member(foo, KindProperty, "Color");
  Member(foo, KindMethod, "Paint");
  TTreeNode* bar = Class("TBar");
  Member(bar, KindEvent, "OnGo");
  TTreeNode* globals = Class("Globals");
  Member(globals, KindMethod, "Run");
  // The author put Color's entry at the top level.
  NodeSection(color)->ContentsNode->MoveTo(nullptr, naAdd);
  Built();
  const auto full = Dump(w().ContentsTree);

  // The answer is queued before the command runs, because the question comes up in the middle of
  // the call.
  dialogs_->PushAnswer(mrNo);
  RemovePMEsfromallClassesClick();
  EXPECT_EQ(Dump(w().ContentsTree), full);
  dialogs_->PushAnswer(mrYes);
  RemovePMEsfromallClassesClick();
  // Color's entry goes too, although it stood outside its class. Globals is no class of its own
  // and keeps its method.
  EXPECT_EQ(Dump(w().ContentsTree),
            (std::vector<std::string>{"TFoo", "TBar", "Globals", "  Methods", "    Run"}));
  EXPECT_TRUE(w().ProjectModified);
  EXPECT_TRUE(Consistent());

  w().ProjectModified = false;
  w().TopicsTreeView.SetSelected(foo);
  // Works on the class selected just before, so TBar stays bare. Color comes back under Properties
  // and not at the top level where it had been moved.
  RestorePMEnodesClick();
  EXPECT_EQ(Dump(w().ContentsTree),
            (std::vector<std::string>{"TFoo", "  Methods", "    Paint", "  Properties", "    Color",
                                      "TBar", "Globals", "  Methods", "    Run"}));
  EXPECT_TRUE(w().ProjectModified);
  RestorePMEsToAllClassesClick();
  EXPECT_EQ(Texts(NodeSection(bar)->ContentsNode), (std::vector<std::string>{"Events"}));
  EXPECT_TRUE(Consistent());
}

TEST_F(TreeEditTest, UnfinishedColours) {
  TTreeNode* cls = Class("TFoo");
  TTreeNode* create = Member(cls, KindMethod, "Create");
  TTreeNode* dtor = Member(cls, KindMethod, "~TFoo");
  TTreeNode* plain = Member(cls, KindMethod, "Run");
  Built();
  // Fills the five texts so that nothing is unfinished until a case blanks one. The result points
  // at the node's own section, so the edits reach the code under test.
  auto filled = [](TTreeNode* n) {
    TSection& r = *NodeSection(n);
    for (TRtfProps* p : {&r.Overview, &r.DelphiSyntax, &r.CppSyntax, &r.CsSyntax, &r.Description})
      p->Text.assign(1, 'x');
    return &r;
  };
  // The second flag asks for Delphi syntax and the third for C++ syntax. The sixth extends the
  // checks to classes, and the seventh then spares a class the syntax checks.
  TUnfinishedChecks delphi{false, true, false, false, false, false, false};
  TUnfinishedChecks cpp{false, false, true, false, false, false, false};
  TUnfinishedChecks all{true, true, true, true, true, false, false};
  TUnfinishedChecks classes{true, true, true, true, true, true, false};
  TUnfinishedChecks classesNoSyntax{false, true, false, false, false, true, true};

  struct Case {
    const char* name;
    TTreeNode* node;
    std::function<void(TSection&)> edit;
    TUnfinishedChecks checks;
    TNodeColour colour;
  };
  // Among methods the name matters: Create may lack C++ syntax and ~TFoo may lack Delphi syntax
  // without being marked.
  const Case cases[] = {
      {"Create without C++ syntax", create, [](TSection& r) { r.CppSyntax.Text.clear(); }, cpp,
       TNodeColour::Default},
      {"Create without Delphi syntax", create, [](TSection& r) { r.DelphiSyntax.Text.clear(); },
       delphi, TNodeColour::Unfinished},
      {"~TFoo without Delphi syntax", dtor, [](TSection& r) { r.DelphiSyntax.Text.clear(); },
       delphi, TNodeColour::Default},
      {"a method without overview", plain, [](TSection& r) { r.Overview.Text.clear(); }, all,
       TNodeColour::Unfinished},
      {"all filled", plain, [](TSection&) {}, all, TNodeColour::Default},
      {"excluded and filled", plain, [](TSection& r) { r.NoHelp = 1; }, all, TNodeColour::Grey},
      {"excluded and unfinished", plain,
       [](TSection& r) {
         // Exclusion wins over the missing description, so the colour is grey and not the
         // unfinished one.
         r.NoHelp = 1;
         r.Description.Text.clear();
       },
       all, TNodeColour::Grey},
      {"inherited", plain,
       [](TSection& r) {
         r.Inherited = 1;
         r.Overview.Text.clear();
       },
       all, TNodeColour::Default},
      {"linked to another topic", plain,
       [](TSection& r) {
         r.LinkTo = std::string(1, 'X');
         r.Overview.Text.clear();
       },
       all, TNodeColour::Default},
      {"a class with the class checks off", cls, [](TSection& r) { r.Overview.Text.clear(); }, all,
       TNodeColour::Default},
      {"a class with them on", cls, [](TSection& r) { r.Overview.Text.clear(); }, classes,
       TNodeColour::Unfinished},
      {"a class without syntax checks", cls, [](TSection& r) { r.DelphiSyntax.Text.clear(); },
       classesNoSyntax, TNodeColour::Default},
  };
  for (const Case& k : cases) {
    // The cases share nodes, so each round refills the texts and resets the flags before its edit.
    // Otherwise NoHelp from one row would turn the following rows grey.
    TSection* r = filled(k.node);
    r->NoHelp = 0;
    r->Inherited = 0;
    r->LinkTo.clear();
    k.edit(*r);
    EXPECT_EQ(ColourUnfinishedNode(k.node, k.checks), k.colour) << k.name;
  }
  EXPECT_EQ(ColourUnfinishedNode(create->Parent(), all), TNodeColour::Default);
  EXPECT_EQ(ColourUnfinishedNode(nullptr, all), TNodeColour::Default);
}

}  // namespace
}  // namespace qv
