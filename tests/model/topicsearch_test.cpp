/*
 * Checks the index that turns dotted topic paths into nodes of a topic tree. A small project is
 * built first, then an index is made from its topic tree, and lookups are compared with the node
 * pointers kept from the build. Two kinds of path are kept apart here: QualifiedPath, which uses a
 * member's own unit and matches the index, and GetTopicPath, which uses the unit of the class that
 * the hierarchy tree gives. In these tests the index is made after the nodes it should hold, and
 * lookups ignore letter case except in FindTopicContaining.
 */
#include "model/topicsearch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "projecttrees.h"

namespace qv {
namespace {

using testing::ProjectTrees;

// Ctrls.TFoo { Color; Paint (own unit Other) }, Globals { Foo (unit Unit) },
// TBar (no unit) { OnBar }.
struct SearchTrees : ProjectTrees {
  // Member initializers run in the order of declaration, after the base class is built, so a class
  // has to stand above the members that are added to it.
  TTreeNode* foo = AddClass("TFoo", "Ctrls");
  TTreeNode* color = AddMember(foo, KindProperty, "Color");
  TTreeNode* paint = AddMember(foo, KindMethod, "Paint", "Other");
  TTreeNode* globals = AddClass("Globals");
  TTreeNode* globalFoo = AddMember(globals, KindMethod, "Foo", "Unit");
  TTreeNode* bar = AddClass("TBar");
  TTreeNode* onBar = AddMember(bar, KindEvent, "OnBar");
};

TEST(TopicSearch, FindsQualifiedAndShortPaths) {
  SearchTrees t;
  TTopicSearchList index(&t.topics);
  struct Case {
    const char* path;
    TTreeNode* found;
  } cases[] = {
      {"Unit.Foo", t.globalFoo},
      {"Foo", t.globalFoo},
      {"Unit.Globals.Foo", nullptr},
      {"Globals.Foo", nullptr},
      {"Ctrls.TFoo.Color", t.color},
      {"ctrls.tfoo.COLOR", t.color},
      {"TFoo.Color", t.color},
      {"Other.TFoo.Paint", t.paint},  // its own unit
      {"Ctrls.TFoo.Paint", nullptr},
      {"TFoo.Paint", t.paint},
      {"Ctrls.TFoo", t.foo},
      {"tfoo", t.foo},
      {"TBar", t.bar},
      {"TBar.OnBar", t.onBar},
      {"TFoo.Properties", nullptr},  // groups are not indexed
      {"", nullptr},
  };
  // The result is compared by node pointer, so a path that leads to a different node of the same
  // name would fail too.
  for (const Case& c : cases) EXPECT_EQ(index.FindTopic(c.path), c.found) << c.path;

  // The qualified paths themselves: empty parts leave no dot behind.
  const std::pair<TTreeNode*, const char*> paths[] = {
      {t.globalFoo, "Unit.Foo"},
      {t.color, "Ctrls.TFoo.Color"},
      {t.paint, "Other.TFoo.Paint"},
      {t.foo, "Ctrls.TFoo"},
      {t.bar, "TBar"},
      {t.onBar, "TBar.OnBar"},
      {t.paint->Parent(), ""},
      {nullptr, ""},
  };
  for (const auto& [node, path] : paths) EXPECT_EQ(TTopicSearchList::QualifiedPath(node), path);

  // TBar's full path has no unit in front, so it is already as short as it can be and stands in
  // the main list only.
  int i = 0;
  EXPECT_FALSE(index.ShortList().Find("TBar", i)) << "a class without unit has no short path";
  EXPECT_TRUE(index.Find("TBar", i));
  // Three classes and four members make 7; the group nodes between them add nothing.
  EXPECT_EQ(index.Count(), 7);
}

TEST(TopicSearch, PathsAndNamesComeFromTheHierarchyClass) {
  SearchTrees t;
  TTopicSearchList index(&t.topics);
  struct Case {
    TTreeNode* node;
    const char* path;
  } cases[] = {
      {t.globalFoo, "Globals.Foo"},   // the pseudo-class is named here
      {t.paint, "Ctrls.TFoo.Paint"},  // the class's unit, not its own
      {t.color, "Ctrls.TFoo.Color"},
      {t.foo, "Ctrls.TFoo"},
      {t.bar, "TBar"},
      {t.onBar, "TBar.OnBar"},
      {t.paint->Parent(), ""},  // a group node
      {nullptr, ""},
  };
  // These paths are not keys for FindTopic: Paint gives "Ctrls.TFoo.Paint" here, while the index
  // knows it only with its own unit, as "Other.TFoo.Paint".
  for (const Case& c : cases) EXPECT_EQ(TTopicSearchList::GetTopicPath(c.node), c.path) << c.path;

  int at = -1;
  ASSERT_TRUE(index.Find("Other.TFoo.Paint", at));
  // Filled with marks so that an output GetTopicNames failed to set would show in the joined
  // string.
  std::string unit = "u", cls = "c", member = "m";
  index.GetTopicNames(at, unit, cls, member);
  EXPECT_EQ(unit + "|" + cls + "|" + member, "Ctrls|TFoo|Paint");
  EXPECT_EQ(index.GetEntryUnit(at), "Other");
  ASSERT_TRUE(index.Find("Ctrls.TFoo.Color", at));
  EXPECT_EQ(index.GetEntryUnit(at), "Ctrls");  // a member without unit takes its class's

  // Out of range: nothing, and the outputs stay.
  EXPECT_EQ(index.GetEntryUnit(index.Count()), "");
  // Both ends are tried: Count() is one past the last entry, -1 lies before the first.
  EXPECT_EQ(index.GetTopicNode(-1), nullptr);
  // The strings still hold the names of the valid call above, so the same joined text afterwards
  // proves that nothing was written.
  index.GetTopicNames(index.Count(), unit, cls, member);
  EXPECT_EQ(unit + "|" + cls + "|" + member, "Ctrls|TFoo|Paint");
}

TEST(TopicSearch, MemberClassFollowsTheHierarchyOrFallsBackToTheTopicTree) {
  ProjectTrees t;
  TTreeNode* base = t.AddClass("TBase", "Base");
  // Without a twin there is no hierarchy node to follow, so the class can only come from the
  // parents in the topic tree.
  TTreeNode* orphan = t.AddMember(base, KindMethod, "Loose", "", /*noTwin=*/true);
  TTreeNode* derived = t.AddClass("TDerived", "Ctrls");
  TTreeNode* m = t.AddMember(derived, KindMethod, "Run");
  // The member's hierarchy twin now sits below another class's group.
  TTreeNode* h = ProjectTrees::Rec(m)->HierarchyNode;
  // Run stays below TDerived in the topic tree, so the two trees now disagree about its class and
  // the path shows which one is followed.
  ASSERT_TRUE(h->MoveTo(ProjectTrees::Rec(base)->HierarchyNode->getFirstChild(), naAddChild));

  EXPECT_EQ(TTopicSearchList::GetTopicPath(orphan), "Base.TBase.Loose");
  EXPECT_EQ(TTopicSearchList::GetTopicPath(m), "Base.TBase.Run");
}

TEST(TopicSearch, EmptyTreeAndFirstNodeWinsForCaseOnlyDifferences) {
  TTopicSearchList none(nullptr);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(none.ShortList().Count(), 0);
  EXPECT_EQ(none.FindTopic("Anything"), nullptr);
  TTreeView emptyTree;
  TTopicSearchList empty(&emptyTree);
  EXPECT_EQ(empty.FindTopic("Anything"), nullptr);

  ProjectTrees t;
  TTreeNode* first = t.AddClass("TFoo");
  TTreeNode* firstMember = t.AddMember(first, KindMethod, "Run", "U");
  TTreeNode* second = t.AddClass("TFOO");
  // Name and unit differ from the first member in letter case alone, so both the full and the
  // short path collide with entries already there.
  t.AddMember(second, KindMethod, "RUN", "u");
  TTopicSearchList index(&t.topics);
  EXPECT_EQ(index.FindTopic("tfoo"), first);
  EXPECT_EQ(index.FindTopic("U.TFOO.RUN"), firstMember);
  EXPECT_EQ(index.FindTopic("tfoo.run"), firstMember);
  // Four nodes give two full paths, "TFoo" and "U.TFoo.Run". The short list gets just "TFoo.Run",
  // since the classes have no unit to leave off.
  EXPECT_EQ(index.Count(), 2);
  EXPECT_EQ(index.ShortList().Count(), 1);
}

TEST(TopicSearch, FindTopicContainingTakesTheFirstSortedPathAndItsUnit) {
  ProjectTrees t;
  TTreeNode* foo = t.AddClass("TFoo", "Ctrls");
  TTreeNode* color = t.AddMember(foo, KindProperty, "Color");
  TTreeNode* box = t.AddClass("TColorBox", "Boxes");
  // Sorted, the paths are Boxes.TColorBox, Ctrls.TFoo, Ctrls.TFoo.Color and NoUnitColorMap, and
  // "Color" occurs in three of them.
  t.AddClass("NoUnitColorMap");
  TTopicSearchList index(&t.topics);

  struct Case {
    const char* name;
    TTreeNode* found;
    const char* after;
  } cases[] = {
      {"Color", box, "Boxes.Color"},  // "Boxes.TColorBox" sorts before "Ctrls.TFoo.Color"
      {"TFoo.Color", color, "Ctrls.TFoo.Color"},
      {"color", nullptr, "color"},                        // letter case counts
      {"Map", index.FindTopic("NoUnitColorMap"), "Map"},  // no unit, no prefix
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    // A fresh copy per row, because the call writes to its argument: on a hit the unit of the
    // found entry and a dot go in front, on a miss or an empty name it stays as it was.
    std::string name = c.name;
    EXPECT_EQ(index.FindTopicContaining(name), c.found) << c.name;
    EXPECT_EQ(name, c.after) << c.name;
  }
}

}  // namespace
}  // namespace qv
