/*
 * Builds small trees by hand, changes them through the node and list calls, and compares the
 * outcome with a written-out picture, a plain model or a log. Dump turns a tree into one line of
 * text, and Sample supplies the six-node tree that many tests start from. Record counts live
 * objects through a reference, so a test can tell when a node has freed its data, while Recorder
 * and the handler lambdas append to logs whose order is then compared. Long, random and very deep
 * trees cover sibling lists and depths that a picture cannot show. Each test builds its own views,
 * so tests share no state and may run in any order.
 */
#include "platform/treeview.h"

#include "platform/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qv {
namespace {

// "A(A1,A2),B" for the whole tree.
std::string Dump(const TTreeNode* first) {
  // Siblings are walked in a loop and children by recursion, one call per level, so this suits
  // shallow trees and would exhaust the stack on the 300000-level tree at the end. The walk starts
  // at the given node: passed B of "A,B,C" it gives "B,C", and passed null it gives an empty
  // string.
  std::string out;
  for (const TTreeNode* n = first; n; n = n->getNextSibling()) {
    if (!out.empty()) out += ',';
    out += n->Text();
    if (n->HasChildren()) out += '(' + Dump(n->getFirstChild()) + ')';
  }
  return out;
}
std::string Dump(const TTreeView& tv) { return Dump(tv.Items.GetFirstNode()); }

// Builds "A(A1,A2),B(B1),C" and gives access by name.
struct Sample {
  TTreeView tv{"sample"};
  // Holds plain pointers that are not told about deletions. After a test deletes a node, its entry
  // here dangles and must not be used again; a rename likewise leaves the old key in place.
  std::map<std::string, TTreeNode*> n;
  Sample() {
    // The order of these calls fixes the picture: AddChild appends below its first argument, while
    // Add appends to the list that node is in, so B lands beside A and not below it. Add with null
    // appends at the top level.
    n["A"] = tv.Items.AddChild(nullptr, "A");
    n["A1"] = tv.Items.AddChild(n["A"], "A1");
    n["A2"] = tv.Items.AddChild(n["A"], "A2");
    n["B"] = tv.Items.Add(n["A"], "B");
    n["B1"] = tv.Items.AddChild(n["B"], "B1");
    n["C"] = tv.Items.Add(nullptr, "C");
  }
};

struct Record : TNodeRecord {
  // Keeps a reference to the caller's counter, so the counter must outlive the records. Tests
  // therefore declare it before the trees that own them: locals are destroyed in reverse order,
  // and the last destructor still finds it.
  explicit Record(int& counter, std::string text = "") : alive(counter), name(std::move(text)) {
    ++alive;
  }
  ~Record() override { --alive; }
  int& alive;
  std::string name;
};

TEST(TreeView, AddModesAndStructureQueries) {
  Sample s;
  TTreeNodes& items = s.tv.Items;
  // Starting from "A(A1,A2),B(B1),C", the four calls put A0 at the front of A's children, Top at
  // the front of the list B is in, B0 just before B1, and End last, because Insert before null
  // means append. Six nodes plus four give the count of 10.
  items.AddChildFirst(s.n["A"], "A0");
  items.AddFirst(s.n["B"], "Top");
  items.Insert(s.n["B1"], "B0");
  items.Insert(nullptr, "End");
  EXPECT_EQ(Dump(s.tv), "Top,A(A0,A1,A2),B(B0,B1),C,End");
  EXPECT_EQ(items.Count(), 10);
  EXPECT_EQ(s.n["B1"]->Level(), 1);
  EXPECT_EQ(s.n["B1"]->Index(), 1);
  EXPECT_EQ(s.n["B1"]->Parent(), s.n["B"]);
  EXPECT_EQ(s.n["A"]->Parent(), nullptr);
  EXPECT_EQ(s.n["C"]->Index(), 3);
  EXPECT_EQ(s.n["A2"]->getPrevSibling()->Text(), "A1");
  EXPECT_TRUE(s.n["B1"]->HasAsParent(s.n["B"]));
  EXPECT_FALSE(s.n["B"]->HasAsParent(s.n["B1"]));

  // Pre-order walk, its reverse, and the absolute index.
  std::vector<std::string> walk;
  for (TTreeNode* n = items.GetFirstNode(); n; n = n->GetNext()) walk.push_back(n->Text());
  EXPECT_EQ(walk,
            (std::vector<std::string>{"Top", "A", "A0", "A1", "A2", "B", "B0", "B1", "C", "End"}));
  std::vector<std::string> back;
  // The absolute index counts nodes in pre-order from 0, so the last one is at Count() - 1.
  // GetPrev must step into the deepest last descendant of a previous sibling: from C it goes to
  // B1, not to B.
  for (TTreeNode* n = items.Item(items.Count() - 1); n; n = n->GetPrev()) back.push_back(n->Text());
  EXPECT_EQ(back,
            (std::vector<std::string>{"End", "C", "B1", "B0", "B", "A2", "A1", "A0", "A", "Top"}));
  for (int i = 0; i < static_cast<int>(walk.size()); ++i) {
    EXPECT_EQ(items.Item(i)->Text(), walk[i]);
    EXPECT_EQ(items.Item(i)->AbsoluteIndex(), i);
  }
  // An index past the end gives null.
  EXPECT_EQ(items.Item(99), nullptr);
}

TEST(TreeView, MoveToModes) {
  // The destination means two things depending on the mode: for naAdd, naAddFirst and naInsert it
  // is a sibling of the new place, for the two child modes it is the new parent. A null
  // destination stands for the top level, where naAddChild appends and naAddFirst puts the node in
  // front.
  struct Case {
    const char* node;
    const char* dest;  // nullptr: top level
    TNodeAttachMode mode;
    const char* want;
  };
  const Case cases[] = {
      {"C", "A1", naAdd, "A(A1,A2,C),B(B1)"},
      {"C", "A2", naAddFirst, "A(C,A1,A2),B(B1)"},
      {"C", "B", naAddChild, "A(A1,A2),B(B1,C)"},
      {"C", "B", naAddChildFirst, "A(A1,A2),B(C,B1)"},
      {"C", "A2", naInsert, "A(A1,C,A2),B(B1)"},
      {"A1", "A2", naAdd, "A(A2,A1),B(B1),C"},
      {"A2", "A1", naInsert, "A(A2,A1),B(B1),C"},
      {"A1", "A2", naInsert, "A(A1,A2),B(B1),C"},
      {"A", "C", naAdd, "B(B1),C,A(A1,A2)"},
      {"B1", nullptr, naAddFirst, "B1,A(A1,A2),B,C"},
      {"B1", nullptr, naAddChild, "A(A1,A2),B,C,B1"},
      {"A", "B1", naAddChild, "B(B1(A(A1,A2))),C"},
      {"C", "C", naAddFirst, "C,A(A1,A2),B(B1)"},
      {"C", "C", naInsert, "A(A1,A2),B(B1),C"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, so that every picture in the table starts from
    // "A(A1,A2),B(B1),C" and cases can be added or reordered freely.
    Sample s;
    TTreeNode* node = s.n[c.node];
    // Moves that leave the tree as it was also return true: A1 inserted before A2 is already
    // there, and so is C inserted before itself. A node may be its own destination as long as it
    // is not asked to become its own child.
    EXPECT_TRUE(node->MoveTo(c.dest ? s.n[c.dest] : nullptr, c.mode)) << c.node << " " << c.want;
    EXPECT_EQ(Dump(s.tv), c.want);
    // Levels and indexes follow the move.
    for (TTreeNode* n = s.tv.Items.GetFirstNode(); n; n = n->GetNext()) {
      // A move must renumber the whole subtree, not just the node moved. When A goes below B1 its
      // level becomes 2 and that of A1 becomes 3, and the siblings that A left behind move up by
      // one index.
      EXPECT_EQ(n->Level(), n->Parent() ? n->Parent()->Level() + 1 : 0) << n->Text();
      TTreeNode* p = n->Parent();
      EXPECT_EQ(p ? p->Item(n->Index()) : s.tv.Items.TopLevelItem(n->Index()), n);
    }
  }
}

TEST(TreeView, RefusedMovesChangeNothing) {
  Sample s;
  TTreeView other;
  TTreeNode* foreign = other.Items.AddChild(nullptr, "X");
  // A node made on its own belongs to no view, so MoveTo has no sibling list to take it from and
  // refuses.
  TTreeNode free;
  const struct {
    TTreeNode* node;
    TTreeNode* dest;
    TNodeAttachMode mode;
  } refused[] = {
      {s.n["A"], s.n["A1"], naAddChild},                                    // into its own subtree
      {s.n["A"], s.n["A2"], naInsert},   {s.n["A"], s.n["A"], naAddChild},  // child of itself
      {s.n["A"], foreign, naAdd},                                           // another tree
      {&free, s.n["A"], naAddChild},                                        // in no tree
  };
  for (const auto& r : refused) EXPECT_FALSE(r.node->MoveTo(r.dest, r.mode));
  EXPECT_EQ(Dump(s.tv), "A(A1,A2),B(B1),C");
  EXPECT_EQ(s.n["A1"]->Level(), 1);
}

TEST(TreeView, DataKindsAndRecordOwnership) {
  int alive = 0;
  {
    TTreeView topics, hierarchy;
    TTreeNode* t = topics.Items.AddChild(nullptr, "T");
    TTreeNode* h = hierarchy.Items.AddChild(nullptr, "T");
    EXPECT_TRUE(t->IsEmpty());
    // A node holds one kind of data at a time: a record it owns, a twin it merely points to, or
    // flags. Setting one kind replaces the one before, which is what the live count checks in the
    // steps below.
    t->SetRecord(std::make_unique<Record>(alive, "first"));
    t->SetRecord(std::make_unique<Record>(alive, "second"));  // frees the first
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(t->RecordAs<Record>()->name, "second");
    EXPECT_TRUE(t->HasRecord() && t->HasPointerData() && !t->HasTwin());

    h->SetTwin(t);
    EXPECT_TRUE(h->HasTwin() && h->HasPointerData());
    EXPECT_EQ(h->Twin(), t);

    TTreeNode* f = hierarchy.Items.AddChild(nullptr, "F");
    // Zero is a value like any other here: the node counts as holding flags and is no longer
    // empty.
    f->SetFlags(0);
    EXPECT_TRUE(f->HasFlags() && !f->IsEmpty() && !f->HasPointerData());
    f->SetFlags(255);
    EXPECT_EQ(f->Flags(), 255);

    // Ownership passes to the caller, so the node turns empty while the record lives on and the
    // count stays at 1. Handing it back moves it into the node again.
    std::unique_ptr<TNodeRecord> taken = t->TakeRecord();
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_EQ(alive, 1);
    t->SetRecord(std::move(taken));
    t->SetFlags(7);  // another kind of data frees the record
    EXPECT_EQ(alive, 0);

    // The record is still there while OnDeletion runs and gone afterwards;
    // the twin of a deleted node reads as empty.
    t->SetRecord(std::make_unique<Record>(alive, "r"));
    std::string seen;
    // RecordAs is dereferenced without a check, so this handler suits only nodes that carry a
    // Record.
    topics.OnDeletion = [&](TTreeNode* node) { seen = node->RecordAs<Record>()->name; };
    t->Delete();
    EXPECT_EQ(seen, "r");
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(h->IsEmpty());
    EXPECT_FALSE(h->HasPointerData());
    EXPECT_EQ(h->Twin(), nullptr);

    // Records left in the tree go with it.
    topics.Items.AddChild(nullptr, "U")->SetRecord(std::make_unique<Record>(alive));
    // The string the handler writes to is declared after the views and so is destroyed before
    // them. Detaching the handler here makes sure that nothing run by the views' destructors can
    // reach it.
    topics.OnDeletion = nullptr;
  }
  EXPECT_EQ(alive, 0);
}

// A topic record that knows its twins, as the topic trees link them.
struct Topic : Record {
  using Record::Record;
  // Weak handles: they own no node and read as null once the node is gone, so a topic never keeps
  // its entries in the other two trees alive.
  TNodeRef hierarchyNode, contentsNode;
};

TEST(TreeView, DeletionRunsHandlerOncePerNodeAcrossTwinTrees) {
  // Deleting a hierarchy node deletes its topic and its contents entry: the
  // main window's wiring of its three trees.
  int alive = 0;
  TTreeView topics("topics"), hierarchy("hierarchy"), contents("contents");
  std::map<std::string, int> calls;
  // Links one name in three trees. The topic node owns the record, the record holds handles to the
  // other two nodes, and both of those have the topic as their twin. The record is filled before
  // it is moved into the node, since rec is null afterwards.
  auto add = [&](TTreeNode* tParent, TTreeNode* hParent, TTreeNode* cParent, const char* text) {
    TTreeNode* t = topics.Items.AddChild(tParent, text);
    auto rec = std::make_unique<Topic>(alive);
    rec->hierarchyNode = hierarchy.Items.AddChild(hParent, text);
    rec->contentsNode = contents.Items.AddChild(cParent, text);
    rec->hierarchyNode->SetTwin(t);
    rec->contentsNode->SetTwin(t);
    t->SetRecord(std::move(rec));
    return t;
  };
  auto* cls = add(nullptr, nullptr, nullptr, "TFoo");
  auto* rCls = cls->RecordAs<Topic>();
  auto* grp = add(cls, rCls->hierarchyNode.get(), rCls->contentsNode.get(), "Methods");
  auto* rGrp = grp->RecordAs<Topic>();
  add(grp, rGrp->hierarchyNode.get(), rGrp->contentsNode.get(), "Run");
  add(grp, rGrp->hierarchyNode.get(), rGrp->contentsNode.get(), "Stop");
  // TBar sits below TFoo in the hierarchy but at the top level of the other two trees. Deleting
  // TFoo there must therefore reach a topic and a contents entry that lie outside TFoo's own
  // subtrees.
  add(nullptr, rCls->hierarchyNode.get(), nullptr, "TBar");  // derived class

  hierarchy.OnDeletion = [&](TTreeNode* h) {
    ++calls["h:" + h->Text()];
    TTreeNode* t = h->Twin();
    if (!t) return;
    // The steps below depend on their order. The link to the topic is dropped while the topic
    // still exists. The contents entry goes next, because its handle is read from the record,
    // which dies with the topic. The hierarchy handle is then emptied so that the topic's handler
    // does not come back to h, whose deletion is under way. The topic goes last, and rec must not
    // be used after that.
    h->ClearData();
    auto* rec = t->RecordAs<Topic>();
    if (rec->contentsNode) contents.Items.Delete(rec->contentsNode.get());
    rec->hierarchyNode.reset();
    topics.Items.Delete(t);
  };
  topics.OnDeletion = [&](TTreeNode* t) {
    ++calls["t:" + t->Text()];
    auto* rec = t->RecordAs<Topic>();
    // On this test's path both handles are already empty here, since the hierarchy handler and the
    // contents handler have reset them. The two checks matter when a topic is deleted directly:
    // its partners then lose their link to it but stay in their trees.
    if (rec->contentsNode) rec->contentsNode->ClearData();
    if (rec->hierarchyNode) rec->hierarchyNode->ClearData();
  };
  contents.OnDeletion = [&](TTreeNode* c) {
    ++calls["c:" + c->Text()];
    if (TTreeNode* t = c->Twin()) t->RecordAs<Topic>()->contentsNode.reset();
  };

  hierarchy.Items.Delete(rCls->hierarchyNode.get());
  EXPECT_EQ(hierarchy.Items.Count() + topics.Items.Count() + contents.Items.Count(), 0);
  EXPECT_EQ(alive, 0);
  // Five names in three trees make 15 keys, and the loop below requires a count of 1 for each, so
  // a second handler call for a node fails as surely as a missing one.
  EXPECT_EQ(calls.size(), 15u);
  for (const auto& [name, n] : calls) EXPECT_EQ(n, 1) << name;
}

TEST(TreeView, HandlerMayDeleteAgainAnAncestorOrAnotherNode) {
  Sample s;
  std::map<std::string, int> calls;
  s.tv.OnDeletion = [&](TTreeNode* n) {
    ++calls[n->Text()];
    n->Delete();                             // already being deleted: ignored
    // For A1 the parent A is not yet being deleted, so the request waits until A1 is gone. A2 then
    // goes as part of A, and its own request for A is ignored because A is already on its way out.
    if (n->Parent()) n->Parent()->Delete();  // being deleted, or put off until this deletion ends
    if (n->Text() == "B1")
      s.tv.Items.Delete(s.tv.Items.TopLevelItem(s.tv.Items.TopLevelCount() - 1));
  };
  s.n["A1"]->Delete();  // takes A along once A1 is gone
  EXPECT_EQ(Dump(s.tv), "B(B1),C");
  s.n["B1"]->Delete();  // deletes C from inside, then B through the ancestor rule
  EXPECT_EQ(Dump(s.tv), "");
  EXPECT_EQ(calls, (std::map<std::string, int>{
                       {"A", 1}, {"A1", 1}, {"A2", 1}, {"B", 1}, {"B1", 1}, {"C", 1}}));

  Sample t;
  int n = 0;
  t.tv.OnDeletion = [&](TTreeNode*) { ++n; };
  t.tv.Items.Clear();
  EXPECT_EQ(n, 6);
  EXPECT_EQ(t.tv.Items.Count(), 0);
  EXPECT_EQ(t.tv.Items.GetFirstNode(), nullptr);
}

TEST(TreeView, HandlerErrorsReachTheCallerAfterTheWholeDeletion) {
  Sample s;
  std::vector<std::string> deleted;
  s.tv.OnDeletion = [&](TTreeNode* n) {
    deleted.push_back(n->Text());
    // Two nodes throw in one deletion, which shows that a later error does not replace the first
    // one.
    if (n->Text() == "A2" || n->Text() == "A1")
      throw std::runtime_error("cannot free " + n->Text());
  };
  try {
    s.n["A"]->Delete();
    ADD_FAILURE() << "the handler's error vanished";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot free A2");  // the first one
  }
  // Children go before their parent and the last child first. Neither throw cuts the sequence
  // short, so A1 and A are still handled and freed after A2 has failed.
  EXPECT_EQ(deleted, (std::vector<std::string>{"A2", "A1", "A"}));
  EXPECT_EQ(Dump(s.tv), "B(B1),C");

  // Clear goes on past a failing node and ends its update bracket.
  s.tv.OnDeletion = [&](TTreeNode* n) {
    if (n->Text() == "C") throw std::runtime_error("C");
  };
  EXPECT_THROW(s.tv.Items.Clear(), std::runtime_error);
  EXPECT_EQ(s.tv.Items.Count(), 0);
  EXPECT_FALSE(s.tv.Items.Updating());
  s.tv.OnDeletion = nullptr;
  s.tv.Items.AddChild(nullptr, "D");
  EXPECT_NO_THROW(s.tv.Items.Clear());  // the old error is not reported again
}

TEST(TreeView, SortUsesLocaleOrderStablyAndRecursively) {
  TTreeView tv;
  for (const char* t : {"b", "A", "a", "_x", "10"}) tv.Items.AddChild(nullptr, t);
  // Taken before the sort, while "b" is still first. Sorting relinks nodes and does not recreate
  // them, so b stays valid and its children y and x can be seen to change places as well.
  TTreeNode* b = tv.Items.GetFirstNode();
  tv.Items.AddChild(b, "y");
  tv.Items.AddChild(b, "x");
  tv.SetSortType(stText);  // sorts at once, the whole tree
  EXPECT_EQ(Dump(tv), "_x,10,a,A,b(x,y)");

  // OnCompare replaces the text order; the sort is stable.
  TTreeView byLength;
  for (const char* t : {"bb", "a", "cc", "d", "eee"}) byLength.Items.AddChild(nullptr, t);
  byLength.OnCompare = [](TTreeNode* x, TTreeNode* y) {
    return static_cast<int>(x->Text().size()) - static_cast<int>(y->Text().size());
  };
  // Equal lengths keep their order of insertion: a stays before d, and bb before cc.
  byLength.AlphaSort();
  EXPECT_EQ(Dump(byLength), "a,d,bb,cc,eee");
  // The sign is turned, so the result is descending by bytes. CustomSort uses the function it is
  // given and leaves OnCompare unused for this call.
  byLength.CustomSort([](TTreeNode* x, TTreeNode* y) { return -x->Text().compare(y->Text()); });
  EXPECT_EQ(Dump(byLength), "eee,d,cc,bb,a");
  // stData without OnCompare sorts nothing.
  TTreeView data;
  for (const char* t : {"b", "a"}) data.Items.AddChild(nullptr, t);
  data.SetSortType(stData);
  EXPECT_EQ(Dump(data), "b,a");
}

TEST(TreeView, TextSortOfLongListsMatchesAStableLocaleSort) {
  // Names alike in their first eight bytes, equal names (stability shows in
  // the records' order) and case or accent differences late in the name.
  std::vector<std::string> names;
  // Stems just under, exactly at and beyond eight bytes: "TCustom" has seven and "TCustomW" eight,
  // so some names differ only after the eighth byte or end there. A hex escape takes in all hex
  // digits that follow it, so a text that goes on with a letter from a to f needs a separate
  // literal.
  const char* stems[] = {
      "TCustomWidget", "TCUSTOMWIDGET", "tcustomwidget\xE9", "TCustom", "TCustomW", "_Init", "10",
      "\xC9tat"};
  const char* tails[] = {"", "s", "S", "\xE9", "Item", "item", "1"};
  // Three rounds of 7 tails and 8 stems give 168 names, each present at least three times. Equal
  // names need this, because the order among them is what stability decides.
  for (int round = 0; round < 3; ++round)
    for (const char* t : tails)
      for (const char* s : stems) names.push_back(std::string(s) + t);
  TTreeView tv;
  std::vector<std::pair<std::string, TTreeNode*>> want;
  // Each name is paired with its node, so the comparison below is by pointer. Two equal names in
  // the wrong order would look right as text but fail here.
  for (const std::string& n : names) want.emplace_back(n, tv.Items.AddChild(nullptr, n));
  std::stable_sort(want.begin(), want.end(), [](const auto& x, const auto& y) {
    return AnsiCompareStr(x.first, y.first) < 0;
  });
  tv.SetSortType(stText);
  int i = 0;
  for (TTreeNode* n = tv.Items.GetFirstNode(); n; n = n->getNextSibling(), ++i)
    ASSERT_EQ(n, want[static_cast<std::size_t>(i)].second) << i << " " << n->Text();
  // The loop ends with the list, so a list that is too short would pass it; the count catches
  // that.
  EXPECT_EQ(i, static_cast<int>(want.size()));
}

TEST(TreeView, SortedTreeKeepsInsertedRenamedAndMovedNodesInPlace) {
  TTreeView tv;
  // Set before the first insertion, so each node goes to its sorted place as it arrives and no
  // full sort of a filled tree is involved.
  tv.SetSortType(stBoth);
  TTreeNodes& items = tv.Items;
  TTreeNode* m = items.AddChild(nullptr, "m");
  TTreeNode* c = items.Add(nullptr, "c");
  TTreeNode* x = items.AddChildFirst(nullptr, "x");  // the mode does not matter
  // Asked to stand before c, n still goes between m and x, because sorting overrides the position
  // requested.
  items.Insert(c, "n");
  EXPECT_EQ(Dump(tv), "c,m,n,x");
  c->SetText("z");
  EXPECT_EQ(Dump(tv), "m,n,x,z");
  x->MoveTo(m, naInsert);
  EXPECT_EQ(Dump(tv), "m,n,x,z");
  TTreeNode* k = items.AddChild(m, "k");
  k->MoveTo(nullptr, naAddFirst);
  EXPECT_EQ(Dump(tv), "k,m,n,x,z");

  // Equal siblings: an insert goes after them, a rename keeps its place among them.
  tv.OnCompare = [](TTreeNode* a, TTreeNode* b) {
    return static_cast<int>(a->Text().size()) - static_cast<int>(b->Text().size());
  };
  items.Clear();
  TTreeNode* aa = items.AddChild(nullptr, "aa");
  items.AddChild(nullptr, "bb");
  items.AddFirst(aa, "cc");
  items.AddFirst(aa, "d");
  EXPECT_EQ(Dump(tv), "d,aa,bb,cc");
  aa->SetText("ee");
  EXPECT_EQ(Dump(tv), "d,ee,bb,cc");
  // The length drops from 2 to 1, so the node leaves the group of bb and cc, where it stood first,
  // and joins d. It is placed after its new equal.
  aa->SetText("e");
  EXPECT_EQ(Dump(tv), "d,e,bb,cc");
}

// A sorted tree filled in any order ends the same, and positions and indexes
// stay right while long lists (thousands of siblings) grow and shrink in the
// middle.
TEST(TreeView, SortedListIsTheSameWhateverTheOrderOfInsertion) {
  constexpr int kCount = 5000;
  std::vector<std::string> creation;
  for (int i = 0; i < kCount; ++i) creation.push_back("T" + std::to_string(i));
  std::vector<std::string> sorted = creation;
  // An unstable sort is enough, as the 5000 names are distinct. Text order is not number order:
  // T10 comes before T2, so filling in order of creation keeps inserting into the middle of the
  // list.
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; });
  std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());

  auto build = [&](const std::vector<std::string>& names, TTreeView& tv) {
    tv.SetSortType(stText);
    TTreeNode* root = tv.Items.AddChild(nullptr, "root");
    for (const std::string& s : names) tv.Items.AddChild(root, s);
    return root;
  };
  TTreeView inOrder, inCreation, inReverse;
  TTreeNode* a = build(sorted, inOrder);
  TTreeNode* b = build(creation, inCreation);
  TTreeNode* c = build(reversed, inReverse);
  EXPECT_EQ(Dump(inCreation), Dump(inOrder));
  EXPECT_EQ(Dump(inReverse), Dump(inOrder));

  // Every position read from the table, after removals and insertions in the
  // middle of a list whose table exists.
  auto positions = [](TTreeNode* parent) {
    std::string viaItem, viaWalk;
    for (int i = 0; i < parent->Count(); ++i) viaItem += parent->Item(i)->Text() + ',';
    for (TTreeNode* n = parent->getFirstChild(); n; n = n->getNextSibling()) {
      viaWalk += n->Text() + ',';
      if (parent->Item(n->Index()) != n) return std::string("index of ") + n->Text();
    }
    return viaItem == viaWalk ? std::string("same") : viaItem;
  };
  for (TTreeNode* parent : {a, b, c}) {
    ASSERT_EQ(positions(parent), "same");
    // Count() is read anew each time, so the place deleted from moves down with the list, from
    // 1666 at 5000 children to 1433 at 4301. After 700 removals and 1200 insertions there are 5500
    // children.
    for (int i = 0; i < 700; ++i) parent->Item(parent->Count() / 3)->Delete();
    for (int i = 0; i < 1200; ++i) parent->Owner()->AddChild(parent, "U" + std::to_string(i * 7));
    ASSERT_EQ(positions(parent), "same");
    // "zz" sorts after the T and U names, so the renamed node must travel from near the front to
    // the very end of the list.
    parent->Item(10)->SetText("zz");
    EXPECT_EQ(parent->GetLastChild()->Text(), "zz");
    ASSERT_EQ(positions(parent), "same");
  }
}

TEST(TreeView, WeakHandlesReadNoneOnceTheNodeIsGone) {
  TNodeRef lost;
  {
    Sample s;
    TNodeRef a = s.n["A"], a1 = s.n["A1"], b1 = s.n["B1"];
    TNodeRef copy = a1;
    EXPECT_EQ(a1.get(), s.n["A1"]);
    s.n["A"]->Delete();
    EXPECT_FALSE(a);
    EXPECT_TRUE(copy == nullptr);
    EXPECT_EQ(a1.get(), nullptr);
    EXPECT_TRUE(b1);
    // The handle outlives the block on purpose. It is emptied by Clear, pointed at a new node, and
    // must then be emptied again by the destruction of the view.
    lost = s.n["C"];
    s.tv.Items.Clear();
    EXPECT_FALSE(b1);
    lost = s.tv.Items.AddChild(nullptr, "D");
  }
  EXPECT_FALSE(lost);  // the view itself went
  // A node without a view can be watched by a handle too, and its destructor empties that handle.
  auto placeholder = std::make_unique<TTreeNode>();
  TNodeRef p = placeholder.get();
  EXPECT_EQ(placeholder->Parent(), nullptr);
  EXPECT_EQ(placeholder->TreeView(), nullptr);
  placeholder.reset();
  EXPECT_FALSE(p);
}

TEST(TreeView, HandlesAndTwinsShareOneCountedAnchor) {
  auto tv = std::make_unique<TTreeView>();
  TTreeView other;
  TTreeNode* a = tv->Items.AddChild(nullptr, "A");
  TTreeNode* twin = other.Items.AddChild(nullptr, "A");
  twin->SetTwin(a);
  TNodeRef r1 = a;
  TNodeRef r2 = r1;             // copy
  TNodeRef r3 = std::move(r2);  // move leaves the source null
  EXPECT_FALSE(r2);
  TNodeRef& r3again = r3;  // (an alias: the compiler warns of a plain self-assignment)
  r3 = r3again;            // self-assignment keeps the hold
  TNodeRef& r1again = r1;
  r1 = std::move(r1again);
  EXPECT_EQ(r1.get(), a);
  EXPECT_EQ(r3.get(), a);
  // Handles copied and dropped on another thread (the import worker's way).
  std::thread worker([copy = r1]() mutable {
    std::vector<TNodeRef> more(100, copy);
    copy.reset();
  });
  worker.join();
  // A twin that becomes a twin of itself, then a record, drops its hold.
  twin->SetTwin(twin);
  EXPECT_EQ(twin->Twin(), twin);
  twin->SetTwin(a);
  tv.reset();  // the node goes while handles and the twin still hold its anchor
  EXPECT_FALSE(r1);
  EXPECT_FALSE(r3);
  EXPECT_TRUE(twin->IsEmpty());
  EXPECT_EQ(twin->Twin(), nullptr);
  twin->SetFlags(3);
  EXPECT_EQ(twin->Flags(), 3);
}

TEST(TreeView, ImageIndexesKeepSixteenBitValues) {
  TTreeView tv;
  TTreeNode* n = tv.Items.AddChild(nullptr, "N");
  // 32767 and -32768 are the ends of the signed 16-bit range, and 255 would come back as -1 from a
  // signed byte.
  for (int v : {-1, 0, 6, 255, 32767, -32768}) {
    n->SetImageIndex(v);
    n->SetSelectedIndex(v);
    n->SetStateIndex(v);
    EXPECT_EQ(n->ImageIndex(), v);
    EXPECT_EQ(n->SelectedIndex(), v);
    EXPECT_EQ(n->StateIndex(), v);
  }
}

TEST(TreeView, SelectionHandlersAndDeletingTheSelectedNode) {
  Sample s;
  std::vector<std::string> log;
  bool allow = true;
  s.tv.OnChanging = [&](TTreeNode* n, bool& ok) {
    log.push_back("changing " + (n ? n->Text() : "-"));
    ok = allow;
  };
  s.tv.OnChange = [&](TTreeNode* n) {
    log.push_back("change " + (n ? n->Text() : "-") + " count " +
                  std::to_string(s.tv.Items.Count()));
  };
  EXPECT_TRUE(s.tv.SetSelected(s.n["A1"]));
  allow = false;
  EXPECT_FALSE(s.tv.SetSelected(s.n["B"]));
  EXPECT_EQ(s.tv.Selected(), s.n["A1"]);
  EXPECT_TRUE(s.n["A1"]->Selected());

  // Detached handlers stay silent; restoring them brings them back.
  auto saved = std::exchange(s.tv.OnChanging, nullptr);
  EXPECT_TRUE(s.tv.SetSelected(s.n["A2"]));
  s.tv.OnChanging = saved;
  // Returns true although the restored handler would refuse: selecting what is already selected
  // does not ask it.
  EXPECT_TRUE(s.tv.SetSelected(s.n["A2"]));  // already selected: nothing runs

  // Losing the selection through deletion cannot be refused, so OnChanging is not called even with
  // allow false. The count of 3 in the log shows that A, A1 and A2 had all left before OnChange
  // ran.
  s.n["A"]->Delete();  // takes the selected A2 along; OnChange once the deletion is over
  EXPECT_EQ(s.tv.Selected(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"changing A1", "change A1 count 6", "changing B",
                                           "change A2 count 6", "change - count 3"}));
}

struct Recorder : TTreeObserver {
  std::vector<std::string> log;
  // A null node is written as "-", which stands for the top level where a parent is reported and
  // for no selection in a "sel" entry. A question mark in an entry marks the call made before the
  // change.
  static std::string Name(TTreeNode* n) { return n ? n->Text() : "-"; }
  void NodeAboutToBeInserted(TTreeNode* p, int row) override {
    log.push_back("ins? " + Name(p) + " " + std::to_string(row));
  }
  void NodeInserted(TTreeNode* n) override { log.push_back("ins " + Name(n)); }
  void NodeAboutToBeRemoved(TTreeNode* n) override { log.push_back("rm? " + Name(n)); }
  void NodeRemoved(TTreeNode* p, int row) override {
    log.push_back("rm " + Name(p) + " " + std::to_string(row));
  }
  void NodeAboutToBeMoved(TTreeNode* n, TTreeNode* p, int row) override {
    log.push_back("mv? " + Name(n) + " " + Name(p) + " " + std::to_string(row));
  }
  void NodeMoved(TTreeNode* n) override { log.push_back("mv " + Name(n)); }
  void NodeChanged(TTreeNode* n) override { log.push_back("chg " + Name(n)); }
  void LayoutAboutToBeChanged() override { log.push_back("layout?"); }
  void LayoutChanged() override { log.push_back("layout"); }
  void TreeAboutToBeReset() override { log.push_back("reset?"); }
  void TreeReset() override { log.push_back("reset"); }
  void SelectionChanged(TTreeNode* n) override { log.push_back("sel " + Name(n)); }
  // Empties the log as it is read, so each check sees just the calls made since the one before.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

TEST(TreeView, ObserversSeeEveryChangeInOrder) {
  using L = std::vector<std::string>;
  Sample s;
  Recorder r;
  s.tv.AddObserver(&r);
  s.tv.Items.AddChild(s.n["A"], "A3");
  EXPECT_EQ(r.Take(), (L{"ins? A 2", "ins A3"}));
  s.tv.Items.TopLevelItem(0)->Item(2)->MoveTo(s.n["B"], naAddChildFirst);
  EXPECT_EQ(r.Take(), (L{"mv? A3 B 0", "mv A3"}));
  // A1 is at row 0 and A2 at row 1. The place after A2 is row 2 while A1 is still counted,
  // although A1 ends up at row 1.
  s.n["A1"]->MoveTo(s.n["A2"], naAdd);  // same parent: the row counts the node itself
  EXPECT_EQ(r.Take(), (L{"mv? A1 A 2", "mv A1"}));
  s.n["A1"]->MoveTo(s.n["A2"], naAdd);  // already there: nothing
  s.tv.SetSelected(s.n["B1"]);
  // Each node gets its own pair of calls, and rows are those at the time of removal: B holds A3
  // and B1, so B1 leaves row 1 and then A3 leaves row 0. The selection is reported last, once B is
  // gone.
  s.n["B"]->Delete();
  EXPECT_EQ(r.Take(),
            (L{"sel B1", "rm? B1", "rm B 1", "rm? A3", "rm B 0", "rm? B", "rm - 1", "sel -"}));
  s.n["C"]->SetText("D");
  s.n["C"]->SetStateIndex(3);
  EXPECT_EQ(r.Take(), (L{"chg D", "chg D"}));
  s.tv.SetSortType(stText);  // "A(A2,A1),D" is out of order below A
  EXPECT_EQ(r.Take(), (L{"layout?", "layout"}));

  // Inside an update bracket: one reset, and only when something changed.
  s.tv.Items.BeginUpdate();
  s.tv.Items.BeginUpdate();
  s.tv.Items.EndUpdate();
  s.tv.Items.EndUpdate();
  EXPECT_EQ(r.Take(), L{});
  s.tv.Items.BeginUpdate();
  s.tv.Items.AddChild(nullptr, "E");
  s.n["A"]->Delete();
  s.tv.Items.EndUpdate();
  EXPECT_EQ(r.Take(), (L{"reset?", "reset"}));

  // Detached observers miss the changes and get a reset when they come back.
  auto detached = s.tv.DetachObservers();
  s.tv.Items.AddChild(nullptr, "F");
  EXPECT_EQ(r.Take(), L{});
  s.tv.AttachObservers(detached);
  EXPECT_EQ(r.Take(), (L{"reset?", "reset"}));
  // The view keeps a bare pointer to the recorder. As r is declared after s it is destroyed first,
  // so it has to be taken off before the view goes.
  s.tv.RemoveObserver(&r);
}

// Random edits on a few sibling lists, checked after each step against plain
// vectors: indexes, Item, sibling links, counts and name look-ups stay right
// whatever order removals, insertions, moves and queries come in.
TEST(TreeView, RandomEditsKeepIndexesAndLinksRight) {
  TTreeView tv;
  TTreeNodes& items = tv.Items;
  std::vector<TTreeNode*> parents{nullptr};
  for (int i = 0; i < 3; ++i) parents.push_back(items.AddChild(nullptr, "P" + std::to_string(i)));
  std::map<TTreeNode*, std::vector<TTreeNode*>> model;
  // The null key stands for the top level. It gets a copy of parents, whose first element is the
  // null entry itself; the erase below removes that and leaves P0, P1 and P2.
  for (TTreeNode* p : parents) model[p] = p ? std::vector<TTreeNode*>{} : parents;
  model[nullptr].erase(model[nullptr].begin());
  auto kids = [&](TTreeNode* p) -> std::vector<TTreeNode*>& { return model[p]; };
  // Looks the list up by the node's current parent, so it has to be called before MoveTo changes
  // that parent.
  auto listOf = [&](TTreeNode* n) { return &kids(n->Parent()); };
  unsigned seed = 12345;
  auto rnd = [&](unsigned n) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on each run. The low
    // bits of such a generator repeat quickly, hence the shift. The checks draw from the same
    // sequence as the edits, so adding or removing a draw in check changes the edits that follow.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  auto check = [&](int step) {
    for (TTreeNode* p : parents) {
      const auto& want = kids(p);
      const int count = p ? p->Count() : items.TopLevelCount();
      ASSERT_EQ(count, static_cast<int>(want.size())) << step;
      TTreeNode* walk = p ? p->getFirstChild() : items.GetFirstNode();
      for (std::size_t i = 0; i < want.size(); ++i, walk = walk->getNextSibling())
        ASSERT_EQ(walk, want[i]) << step;
      ASSERT_EQ(walk, nullptr) << step;
      // Ask in a random order, so renumbering starts at any point.
      for (std::size_t k = 0; k < want.size(); ++k) {
        const std::size_t i = rnd(static_cast<unsigned>(want.size()));
        ASSERT_EQ(want[i]->Index(), static_cast<int>(i)) << step;
        ASSERT_EQ(p ? p->Item(static_cast<int>(i)) : items.TopLevelItem(static_cast<int>(i)),
                  want[i])
            << step;
        ASSERT_EQ(want[i]->getPrevSibling(), i ? want[i - 1] : nullptr) << step;
      }
      if (!want.empty()) {
        // Each node in a list has a text of its own, so a look-up by text must give back exactly
        // this node.
        TTreeNode* n = want[rnd(static_cast<unsigned>(want.size()))];
        ASSERT_EQ(p ? p->FindChild(n->Text()) : items.FindTopLevel(n->Text()), n) << step;
        ASSERT_EQ(n->FindFromHere(n->Text()), n) << step;
      }
    }
  };
  int made = 0;
  for (int step = 0; step < 3000; ++step) {
    // Entry 0, the top level, is skipped: P0 to P2 stay in place throughout, while check still
    // verifies their list.
    TTreeNode* p = parents[1 + rnd(3)];
    auto& list = kids(p);
    const unsigned op = rnd(10);
    // Ops 0 to 3 insert, 4 to 6 delete and 7 to 9 move. A list with fewer than two nodes gets an
    // insertion whatever was drawn, so deletions and moves find a node to take and lists do not
    // run dry.
    if (op < 4 || list.size() < 2) {
      // Insert somewhere: end, front or before a sibling.
      std::string text = std::to_string(made++);
      text.insert(text.begin(), 'n');
      // One more than the size is drawn from, so the result can equal the size, which means
      // append. An empty list gives 0 and takes the append branch as well.
      const std::size_t at = list.empty() ? 0 : rnd(static_cast<unsigned>(list.size() + 1));
      TTreeNode* n = at == list.size() ? items.AddChild(p, text)
                     : at == 0         ? items.AddChildFirst(p, text)
                                       : items.Insert(list[at], text);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), n);
    } else if (op < 7) {
      const std::size_t at = rnd(static_cast<unsigned>(list.size()));
      TTreeNode* n = list[at];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      n->Delete();
    } else {
      // Move before another node, possibly of another list, or to an end.
      TTreeNode* n = list[rnd(static_cast<unsigned>(list.size()))];
      TTreeNode* q = parents[1 + rnd(3)];
      auto& to = kids(q);
      auto& from = *listOf(n);
      // Removed from the model before the destination is picked, because from and to are the same
      // vector when q is already the parent. This way dest can never be n itself.
      from.erase(std::find(from.begin(), from.end(), n));
      if (op == 9 || to.empty()) {
        ASSERT_TRUE(n->MoveTo(q, naAddChild));
        to.push_back(n);
      } else {
        TTreeNode* dest = to[rnd(static_cast<unsigned>(to.size()))];
        ASSERT_TRUE(n->MoveTo(dest, naInsert));
        to.insert(std::find(to.begin(), to.end(), dest), n);
      }
    }
    // Checked on about one step in four, so that several edits can pile up between queries and
    // stale positions have a chance to show.
    if (rnd(4) == 0) check(step);
  }
  check(-1);
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
}

TEST(TreeView, ReorderTakesOnlyAPermutationOfTheChildren) {
  TTreeView tv;
  TTreeNode* a = tv.Items.AddChild(nullptr, "A");
  TTreeNode* b = tv.Items.AddChild(nullptr, "B");
  TTreeNode* c = tv.Items.AddChild(a, "C");
  TTreeNode* d = tv.Items.AddChild(a, "D");
  using V = std::vector<TTreeNode*>;
  // In turn: a child missing, one given twice, one from another parent, a null entry, and one too
  // many. The second, third and fourth have the right length of 2, so comparing sizes would not be
  // enough to refuse them.
  for (const V& bad : {V{b}, V{b, b}, V{b, c}, V{b, nullptr}, V{a, b, c}}) {
    EXPECT_FALSE(tv.Items.Reorder(nullptr, bad));
    EXPECT_EQ(tv.Items.GetFirstNode(), a);
  }
  EXPECT_TRUE(tv.Items.Reorder(nullptr, {b, a}));
  EXPECT_EQ(tv.Items.GetFirstNode(), b);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_TRUE(tv.Items.Reorder(a, {d, c}));
  EXPECT_EQ(a->getFirstChild(), d);
  EXPECT_EQ(c->Level(), 1);
  // Absolute indexes follow both reorderings: the walk is now B, A, D, C, which puts A at 1 and D
  // at 2.
  EXPECT_EQ(tv.Items.Item(1), a);
  EXPECT_EQ(tv.Items.Item(2), d);
  EXPECT_EQ(tv.Items.FindTopLevel("a"), a);
}

TEST(TreeView, MoveAllUnderPlacesAsMoveToAndRefusesALoop) {
  for (TSortType sort : {stNone, stText}) {
    SCOPED_TRACE(static_cast<int>(sort));
    TTreeView tv;
    tv.SetSortType(sort);
    TTreeNode* a = tv.Items.AddChild(nullptr, "A");
    TTreeNode* z = tv.Items.AddChild(nullptr, "Z");
    TTreeNode* b = tv.Items.AddChild(nullptr, "B");
    TTreeNode* c = tv.Items.AddChild(nullptr, "C");
    TTreeNode* m = tv.Items.AddChild(a, "M");
    const std::string before = Dump(tv);
    using Moves = std::vector<std::pair<TTreeNode*, TTreeNode*>>;
    // A loop after the last move, a node under itself, a missing parent:
    // nothing changes.
    for (const Moves& bad : {Moves{{a, c}, {c, b}, {b, a}}, Moves{{b, b}}, Moves{{b, nullptr}}}) {
      EXPECT_FALSE(tv.Items.MoveAllUnder(bad));
      EXPECT_EQ(Dump(tv), before);
    }
    // In order, each placed as MoveTo places it.
    ASSERT_TRUE(tv.Items.MoveAllUnder({{z, a}, {c, z}, {b, z}, {z, a}}));
    EXPECT_EQ(Dump(tv), sort == stNone ? "A(M,Z(C,B))" : "A(M,Z(B,C))");
    EXPECT_EQ(b->Level(), 2);
    EXPECT_EQ(m->Level(), 1);
  }
}

TEST(TreeView, DeepTreeIsExpandedCollapsedAndFreed) {
  // Deeper than any call stack would take a call per level.
  constexpr int kDepth = 300000;
  // Held by pointer so that the tree is freed at a chosen line, the last of the test, where a
  // destructor calling itself once per level would overflow the stack.
  auto tv = std::make_unique<TTreeView>();
  TTreeNode* top = tv->Items.AddChild(nullptr, "top");
  TTreeNode* deepest = top;
  for (int i = 0; i < kDepth; ++i) deepest = tv->Items.AddChild(deepest, "n");
  EXPECT_EQ(deepest->Level(), kDepth);
  top->Expand(true);
  EXPECT_TRUE(deepest->Expanded());
  // Without recursion just the top node changes, and the nodes below keep their own expanded state
  // for when it is opened again. The state is kept even by the deepest node, which has no
  // children.
  top->Collapse(false);
  EXPECT_FALSE(top->Expanded());
  EXPECT_TRUE(deepest->Expanded());
  top->Collapse(true);
  EXPECT_FALSE(deepest->Expanded());
  tv.reset();
}

}  // namespace
}  // namespace qv
