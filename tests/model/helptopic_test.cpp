/*
 * Checks the functions that search, link and reorder the topic, hierarchy and contents trees.
 * Trees builds small examples: a topics node owns its TSection record, the record points to the
 * node's counterparts in the other two trees, and each counterpart points back through its twin.
 * The tests then look topics up by name or path, add group nodes, set images, reorder the contents
 * and follow a member to the ancestor that declares it. Destroyed records are counted in a global,
 * to show that deleting or replacing a node frees each one once. The last test covers the words
 * that name groups.
 */
#include "model/helptopic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/section.h"
#include "model/topicwords.h"

namespace qv {
namespace {

// Shared by the whole program run: each test that uses Trees adds to it when its views die, so a
// test that reads it must first set it to 0.
int g_freed = 0;
struct CountedSection : TSection {
  using TSection::TSection;
  // The override matters because nodes may destroy the record through a TSection pointer; only
  // then is this count reached.
  ~CountedSection() override { ++g_freed; }
};

// The three trees with helpers that build topics the way the reader does.
struct Trees {
  // Members are destroyed in reverse order, so the two trees of twins go before the topics tree,
  // whose nodes own the records.
  TTreeView topics{"TopicsTreeView"};
  TTreeView hierarchy{"HierarchyTree"};
  TTreeView contents{"ContentsTree"};

  static TSection* Rec(TTreeNode* n) { return n->RecordAs<TSection>(); }

  // The ancestor is a node of the hierarchy tree, not of the topics tree. In topics every class
  // stands at the top level; descent shows in the hierarchy alone.
  TTreeNode* AddClass(const std::string& name, TTreeNode* ancestor = nullptr,
                      bool withContents = false) {
    TTreeNode* n = topics.Items.AddChild(nullptr, name);
    n->SetRecord(std::make_unique<CountedSection>(KindClass));
    TTreeNode* h = hierarchy.Items.AddChild(ancestor, name);
    // Both directions have to be set: the twin leads from the hierarchy node to the topic, the
    // record's field leads back.
    h->SetTwin(n);
    Rec(n)->HierarchyNode = h;
    if (withContents) {
      TTreeNode* c = contents.Items.AddChild(nullptr, name);
      c->SetTwin(n);
      Rec(n)->ContentsNode = c;
    }
    return n;
  }

  TTreeNode* AddMember(TTreeNode* cls, std::uint8_t kind, const std::string& name,
                       bool inherited = false) {
    // The group is made with the first member of its kind and reused afterwards, so a class never
    // gets two groups of one kind from here.
    TTreeNode* group = FindChildOfKind(cls, kind);
    if (group == nullptr) group = AddPmeGroupNode(cls, kind, false);
    TTreeNode* m = topics.Items.AddChild(group, name);
    m->SetRecord(std::make_unique<CountedSection>(kind));
    Rec(m)->Inherited = inherited ? 1 : 0;
    // The member's counterpart goes below the group's counterpart. Members get none in the
    // contents tree, even if the class has one there.
    if (TTreeNode* hg = Rec(group)->HierarchyNode) {
      TTreeNode* h = hierarchy.Items.AddChild(hg, name);
      h->SetTwin(m);
      Rec(m)->HierarchyNode = h;
    }
    return m;
  }

  TTreeNode* Class(const char* name) {
    return FindTopicNode(name, KindClass, topics.Items.GetFirstNode());
  }
};

TEST(TopicTrees, FindTopicNodeCaseAndKindRules) {
  Trees t;
  // Three names that differ in case alone, in this order, so the results tell an exact match from
  // a caseless one and the first match from the last.
  TTreeNode* mixed = t.AddClass("TMyClass");
  TTreeNode* lower = t.AddClass("tmyclass");
  TTreeNode* upper = t.AddClass("TMYCLASS");
  EXPECT_EQ(FindTopicNode("tmyclass", KindClass, mixed), lower);  // exact beats caseless
  EXPECT_EQ(FindTopicNode("tMyClasS", KindClass, mixed), upper);  // the later caseless match
  EXPECT_EQ(FindTopicNode("tmyclass", KindClass, upper), upper);  // only from the start on
  EXPECT_EQ(FindTopicNode("TMyClass", KindClass, nullptr), nullptr);

  // The same name as property and as method shows which kind wins when none is asked for: the rows
  // with KindNone expect the method.
  TTreeNode* prop = t.AddMember(mixed, KindProperty, "Color");
  TTreeNode* method = t.AddMember(mixed, KindMethod, "Color");
  TTreeNode* event = t.AddMember(mixed, KindEvent, "OnClick");
  struct Case {
    const char* name;
    std::uint8_t kind;
    TTreeNode* start;
    TTreeNode* found;
  } cases[] = {
      {"Color", KindNone, mixed, method},
      {"color", KindNone, mixed, method},
      {"Color", KindProperty, mixed, prop},
      {"onclick", KindNone, mixed, event},
      {"Color", KindProperty, prop->Parent(), prop},  // start at the group
      {"", KindMethod, mixed, method->Parent()},      // empty name: the group
      {"", KindNone, mixed, method->Parent()},
      {"", KindMethod, lower, nullptr},  // no group: null, no further kinds
      {"Color", KindNone, lower, nullptr},
      {"Width", KindNone, mixed, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindTopicNode(c.name, c.kind, c.start), c.found) << c.name << " kind " << int(c.kind);
}

TEST(TopicTrees, FindTopicByPath) {
  Trees t;
  EXPECT_EQ(FindTopicByPath(t.topics, "TFoo"), nullptr);  // empty tree
  TTreeNode* bar = t.AddClass("TBar");
  TTreeNode* foo = t.AddClass("TFoo");
  // The dot belongs to the class name, so a path can't simply be cut at its first dot; the whole
  // text must be able to match a class.
  TTreeNode* dotted = t.AddClass("Ns.TDotted");
  TTreeNode* prop = t.AddMember(foo, KindProperty, "Color");
  TTreeNode* method = t.AddMember(foo, KindMethod, "Color");
  TTreeNode* event = t.AddMember(foo, KindEvent, "OnPaint");
  // A path may name the class, a group, or a member with or without its group. "TFoo.Color" gives
  // the method although the property was added first, and "TFoo.Bar.Baz" gives null because Bar is
  // not a group word.
  struct Case {
    const char* path;
    TTreeNode* found;
  } cases[] = {
      {"TFoo", foo},
      {"TBar", bar},
      {"Ns.TDotted", dotted},
      {"TFoo.Properties", prop->Parent()},
      {"TFoo.Properties.Color", prop},
      {"TFoo.Methods.Color", method},
      {"TFoo.Events.OnPaint", event},
      {"TFoo.Color", method},
      {"TFoo.OnPaint", event},
      {"TFoo.Bar.Baz", nullptr},
      {"TFoo.properties", nullptr},  // group words compare exactly
      {"TBaz", nullptr},
      {"TBaz.Color", nullptr},
      {"TBar.Color", nullptr},
      {"TBar.Properties", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(FindTopicByPath(t.topics, c.path), c.found) << c.path;
}

TEST(TopicTrees, AddPmeGroupNodeMakesTwins) {
  Trees t;
  // The class is given a contents node so that the new group can have a counterpart there as well.
  TTreeNode* cls = t.AddClass("TFoo", nullptr, true);
  TTreeNode* group = AddPmeGroupNode(cls, KindEvent, false);
  ASSERT_NE(group, cls);
  EXPECT_EQ(group->Text(), "Events");
  EXPECT_EQ(group->Parent(), cls);
  TSection* rec = Trees::Rec(group);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Kind, KindEvent);
  ASSERT_NE(rec->HierarchyNode, nullptr);
  ASSERT_NE(rec->ContentsNode, nullptr);
  EXPECT_EQ(rec->HierarchyNode->Parent(), Trees::Rec(cls)->HierarchyNode);
  EXPECT_EQ(rec->ContentsNode->Parent(), Trees::Rec(cls)->ContentsNode);
  EXPECT_EQ(rec->HierarchyNode->Twin(), group);
  EXPECT_EQ(rec->ContentsNode->Twin(), group);
  for (TTreeNode* n : {group, rec->HierarchyNode, rec->ContentsNode}) {
    EXPECT_EQ(n->ImageIndex(), -1);
    EXPECT_EQ(n->SelectedIndex(), -1);
  }
  // The search by kind must also work from the hierarchy side, where it returns the group's
  // counterpart, not the group.
  EXPECT_EQ(FindChildOfKind(Trees::Rec(cls)->HierarchyNode, KindEvent), rec->HierarchyNode);

  // With true as the last argument the group gets no contents node, although its class has one;
  // the hierarchy node is made all the same.
  TTreeNode* noContents = AddPmeGroupNode(cls, KindMethod, true);
  EXPECT_EQ(Trees::Rec(noContents)->ContentsNode, nullptr);
  EXPECT_NE(Trees::Rec(noContents)->HierarchyNode, nullptr);
  EXPECT_EQ(noContents->Text(), GroupWord(KindMethod));

  // A kind without a group word hands back the class itself and adds nothing, so a caller can't
  // take the result for a new group unchecked.
  EXPECT_EQ(AddPmeGroupNode(cls, KindClass, false), cls);
  EXPECT_EQ(AddPmeGroupNode(nullptr, KindMethod, false), nullptr);
  // One group each for events and methods; the two refused calls left nothing behind.
  EXPECT_EQ(cls->Count(), 2);
}

TEST(TopicTrees, SetNodeImagesAndProtectionState) {
  Trees t;
  TTreeNode* cls = t.AddClass("TFoo", nullptr, true);
  TSection* rec = Trees::Rec(cls);
  SetNodeImages(cls, 4, 5, 7);
  for (TTreeNode* n : {cls, rec->HierarchyNode, rec->ContentsNode}) {
    EXPECT_EQ(n->ImageIndex(), 4);
    EXPECT_EQ(n->SelectedIndex(), 5);
    EXPECT_EQ(n->StateIndex(), 7);
  }
  // The nodes are given different states first, so the call with -1 can show what it does to each.
  // The topic and hierarchy nodes keep theirs, while the contents node changes from 7 to the
  // topic's 2.
  cls->SetStateIndex(2);
  rec->HierarchyNode->SetStateIndex(3);
  SetNodeImages(cls, 1, 1, -1);
  EXPECT_EQ(cls->StateIndex(), 2);
  EXPECT_EQ(rec->HierarchyNode->StateIndex(), 3);
  EXPECT_EQ(rec->ContentsNode->StateIndex(), 2);  // takes the node's own

  // The flags rank as follows. Protected gives 1, or 2 if read-only; otherwise published gives 3,
  // or 4 if read-only. With neither set, read-only gives 5, private alone 6, and no flag at all
  // -1. So {1, 0, 0, 1} is 5: read-only hides private.
  struct Row {
    int readOnly, prot, published, priv, image;
  } rows[] = {
      {0, 0, 0, 0, -1}, {0, 0, 0, 1, 6}, {0, 0, 1, 0, 3}, {0, 0, 1, 1, 3},
      {0, 1, 0, 0, 1},  {0, 1, 1, 1, 1}, {1, 1, 0, 0, 2}, {1, 1, 1, 1, 2},
      {1, 0, 1, 0, 4},  {1, 0, 1, 1, 4}, {1, 0, 0, 0, 5}, {1, 0, 0, 1, 5},
  };
  // AddMember also makes the hierarchy node, through which the state is checked; the record alone
  // is passed to the function.
  TTreeNode* m = t.AddMember(cls, KindProperty, "Color");
  TSection* mr = Trees::Rec(m);
  for (const auto& r : rows) {
    mr->ReadOnly = r.readOnly;
    mr->Protected = r.prot;
    mr->Published = r.published;
    mr->Private = r.priv;
    SetProtectionImage(*mr);
    EXPECT_EQ(mr->HierarchyNode->StateIndex(), r.image)
        << r.readOnly << r.prot << r.published << r.priv;
    EXPECT_EQ(m->StateIndex(), r.image);
  }
  TSection loose(KindProperty);
  loose.ReadOnly = 1;
  SetProtectionImage(loose);  // no twin: nothing to set, no fault
  SetNodeImages(nullptr, 1, 1, 1);
}

TEST(TopicTrees, FixContentsOrder) {
  auto build = [](TTreeView& v, const char* names) {
    // Upper-case names get one child.
    for (const char* p = names; *p; ++p) {
      TTreeNode* n = v.Items.AddChild(nullptr, std::string(1, *p));
      if (*p >= 'A' && *p <= 'Z') v.Items.AddChild(n, "child");
    }
  };
  auto order = [](TTreeNode* first) {
    std::string s;
    for (TTreeNode* n = first; n; n = n->getNextSibling()) s += n->Text();
    return s;
  };
  // Leaves that follow a node with children move to the front one after another, which reverses
  // them. In "AbcDe" b goes first, then c before it, then e, giving "ecb" ahead of "AD". Leaves
  // already in front, as in "bcAD", stay as they are and nothing is reported as moved.
  struct Case {
    const char* before;
    const char* after;
    bool moved;
  } cases[] = {
      {"AbcDe", "ecbAD", true},
      {"bcAD", "bcAD", false},
      {"", "", false},
      {"aB", "aB", false},
  };
  for (const auto& c : cases) {
    TTreeView v;
    build(v, c.before);
    EXPECT_EQ(FixContentsOrder(v.Items.GetFirstNode()), c.moved) << c.before;
    EXPECT_EQ(order(v.Items.GetFirstNode()), c.after) << c.before;
  }

  // A deeper level is put right as well.
  TTreeView v;
  TTreeNode* top = v.Items.AddChild(nullptr, "top");
  TTreeNode* folder = v.Items.AddChild(top, "F");
  v.Items.AddChild(folder, "x");
  // The leaf comes after a folder one level down, while the top level has a single node and
  // nothing to move. The true result can thus come from the lower level alone.
  v.Items.AddChild(top, "leaf");
  EXPECT_TRUE(FixContentsOrder(v.Items.GetFirstNode()));
  EXPECT_EQ(order(top->getFirstChild()), "leafF");
}

TEST(TopicTrees, FixContentsOrderOnALongLevelMovesLikeOneLeafAtATime) {
  // A long mixed level against the rule stated one move at a time, with a
  // view attached: one layout change, nothing else.
  struct Observer : TTreeObserver {
    // The observer is declared before the tree, so it outlives it and the tree never holds a
    // pointer to a dead one.
    int layouts = 0, other = 0;
    void LayoutChanged() override { ++layouts; }
    void NodeMoved(TTreeNode*) override { ++other; }
    void TreeReset() override { ++other; }
  } observer;
  TTreeView v;
  TTreeView expected;
  for (TTreeView* t : {&v, &expected}) {
    for (int i = 0; i < 3000; ++i) {
      TTreeNode* n = t->Items.AddChild(nullptr, std::to_string(i));
      // Nodes 3, 10, 17 and so on up to 2999 get a child. The leaves 0, 1 and 2 stand before the
      // first of these and are not moved themselves.
      if (i % 7 == 3) t->Items.AddChild(n, "child");
    }
  }
  bool seenParent = false;
  for (TTreeNode* n = expected.Items.GetFirstNode(); n;) {
    // Must be read before the move, which gives the node a new neighbour; going on from there
    // would walk the front of the list again.
    TTreeNode* next = n->getNextSibling();
    if (n->HasChildren())
      seenParent = true;
    else if (seenParent)
      n->MoveTo(nullptr, naAddFirst);
    n = next;
  }
  // Attached after the tree is built, so that the counts below belong to the reordering alone.
  v.AddObserver(&observer);
  EXPECT_TRUE(FixContentsOrder(v.Items.GetFirstNode()));
  // The indent puts each node's level into the text, so the comparison covers the shape of the
  // tree as well as the order.
  auto dump = [](const TTreeView& t) {
    std::string s;
    for (TTreeNode* n = t.Items.GetFirstNode(); n; n = n->GetNext())
      s += std::string(static_cast<std::size_t>(n->Level()), ' ') + n->Text() + "\n";
    return s;
  };
  EXPECT_EQ(dump(v), dump(expected));
  EXPECT_EQ(observer.layouts, 1);
  EXPECT_EQ(observer.other, 0);
  // Positions must be right after the move as well: the first node reports 0 and the last of the
  // 3000 reports 2999.
  EXPECT_EQ(v.Items.GetFirstNode()->Index(), 0);
  EXPECT_EQ(v.Items.TopLevelItem(2999)->Index(), 2999);
}

TEST(TopicTrees, FindDeclaringMember) {
  // A <- B <- C in the hierarchy; X everywhere, Y only in C, Z in A (inherited) and B.
  Trees t;
  TTreeNode* a = t.AddClass("A");
  TTreeNode* b = t.AddClass("B", Trees::Rec(a)->HierarchyNode);
  TTreeNode* c = t.AddClass("C", Trees::Rec(b)->HierarchyNode);
  // A near miss for Y: the search from C must compare whole names and not accept this one.
  t.AddMember(a, KindMethod, "Y2");
  TTreeNode* ax = t.AddMember(a, KindMethod, "X");
  TTreeNode* bx = t.AddMember(b, KindMethod, "X", true);
  TTreeNode* cx = t.AddMember(c, KindMethod, "X", true);
  TTreeNode* cy = t.AddMember(c, KindProperty, "Y", true);
  t.AddMember(a, KindProperty, "Z", true);
  TTreeNode* bz = t.AddMember(b, KindEvent, "Z");
  TTreeNode* cz = t.AddMember(c, KindEvent, "Z", true);
  TTreeNode* az = Trees::Rec(FindTopicNode("Z", KindProperty, a))->HierarchyNode;

  EXPECT_EQ(FindDeclaringMember(Trees::Rec(cx)),
            Trees::Rec(ax)->HierarchyNode);  // B's X is inherited
  // B's Z is not marked as inherited, so the search ends there and doesn't go on to A.
  EXPECT_EQ(FindDeclaringMember(Trees::Rec(cz)), Trees::Rec(bz)->HierarchyNode);
  EXPECT_EQ(FindDeclaringMember(Trees::Rec(bz)), nullptr);  // A's Z is itself inherited
  EXPECT_NE(az, nullptr);
  EXPECT_EQ(FindDeclaringMember(Trees::Rec(cy)), nullptr);
  // With the mark cleared, B's X counts as declared there, and the nearest such ancestor wins over
  // A.
  Trees::Rec(bx)->Inherited = 0;
  EXPECT_EQ(FindDeclaringMember(Trees::Rec(cx)), Trees::Rec(bx)->HierarchyNode);

  // No hierarchy twin, no class above the group, no record at all.
  TSection orphan(KindMethod);
  EXPECT_EQ(FindDeclaringMember(&orphan), nullptr);
  EXPECT_EQ(FindDeclaringMember(nullptr), nullptr);
  // First a node with no parent at all, then one whose parent has nothing above it; both must end
  // in null instead of following a missing parent.
  TTreeNode* loose = t.hierarchy.Items.AddChild(nullptr, "X");
  orphan.HierarchyNode = loose;
  EXPECT_EQ(FindDeclaringMember(&orphan), nullptr);
  orphan.HierarchyNode = t.hierarchy.Items.AddChild(loose, "X");
  EXPECT_EQ(FindDeclaringMember(&orphan), nullptr);
  // A member node whose twin is gone counts as not declared there.
  bx->Delete();
  EXPECT_EQ(FindDeclaringMember(Trees::Rec(cx)), Trees::Rec(ax)->HierarchyNode);
}

TEST(TopicTrees, DeletingNodesFreesEachRecordOnce) {
  g_freed = 0;
  {
    // The inner scope destroys the trees before the last count is read.
    Trees t;
    TTreeNode* cls = t.AddClass("TFoo", nullptr, true);
    t.AddMember(cls, KindMethod, "Paint");
    t.AddMember(cls, KindMethod, "Resize");
    TTreeNode* h = Trees::Rec(cls)->HierarchyNode;
    TTreeNode* keep = t.AddClass("TKeep");

    // Replacing a record (the editors' commit) frees the old one.
    auto copy = std::make_unique<CountedSection>(KindClass);
    // The node takes ownership of the new record, and the one it held until now is destroyed at
    // once.
    keep->SetRecord(std::move(copy));
    EXPECT_EQ(g_freed, 1);

    cls->Delete();  // the class, its group (a plain TSection) and two members
    // Three and not four: the group's record is made by AddPmeGroupNode as a plain TSection, which
    // this counter doesn't see.
    EXPECT_EQ(g_freed, 1 + 3);
    // The twins stay in their trees and no longer lead anywhere.
    ASSERT_EQ(t.hierarchy.Items.GetFirstNode(), h);
    EXPECT_EQ(NodeSection(h), nullptr);
    // The counterparts of the class and of its group are left; the members had none in this tree.
    EXPECT_EQ(t.contents.Items.Count(), 2);
    EXPECT_EQ(FindDeclaringMember(nullptr), nullptr);
  }
  EXPECT_EQ(g_freed, 1 + 3 + 1);  // the view took TKeep's record with it
}

TEST(TopicWords, AcceptTheWordWithItsCaseRule) {
  EXPECT_TRUE(IsGlobalsWord("Globals"));
  EXPECT_FALSE(IsGlobalsWord("globals"));
  // The second argument turns the exact comparison into one that ignores case. Left out, the case
  // has to match.
  EXPECT_TRUE(IsGlobalsWord("globals", true));
  EXPECT_TRUE(IsLocalsWord("Locals"));
  EXPECT_FALSE(IsLocalsWord("Globals"));
  EXPECT_EQ(GroupKindOfWord("Properties"), KindProperty);
  EXPECT_EQ(GroupKindOfWord("Methods"), KindMethod);
  EXPECT_EQ(GroupKindOfWord("EVENTS", true), KindEvent);
  // A word that fits no group gives 0 rather than a kind.
  EXPECT_EQ(GroupKindOfWord("EVENTS"), 0);
  EXPECT_STREQ(GroupWord(KindClass), "");
}

}  // namespace
}  // namespace qv
