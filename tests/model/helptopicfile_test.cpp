/*
 * Checks the reading and writing of the files-created settings, the unit list that owns its
 * section records, and the project object's work on its topic, hierarchy and contents trees. The
 * tree tests fill a Project with classes and members, call a method of its THelpTopicFile, and
 * read the result back through the topic records, which point at the matching hierarchy and
 * contents nodes. The nesting of classes is tested on named cases, against a plain
 * one-move-at-a-time model on random projects, and on one very long chain.
 */
#include "model/helptopicfile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "projecttrees.h"
#include "platform/stringlist.h"
#include "services/quorvelform.h"

namespace qv {
namespace {

using testing::ProjectTrees;

// Global because the records die inside the list, where the test has no other way to see it.
int g_freed = 0;
// The list holds TSection pointers, so the count rises only because the base destructor is
// virtual.
struct CountedSection : TSection {
  using TSection::TSection;
  ~CountedSection() override { ++g_freed; }
};

// A project object pointed at the trees of `t`.
struct Project : ProjectTrees {
  // Members are destroyed in reverse order, so the log, the progress bar and the base's trees
  // outlive the file that points at them.
  TMessageLog log;
  TProgressBar progress;
  THelpTopicFile file;
  // The file keeps plain pointers into this very object, so a Project must stay where it was built
  // and not be copied.
  Project() {
    file.TopicsTreeView = &topics;
    file.HierarchyTree = &hierarchy;
    file.ContentsTree = &contents;
    file.ErrorLog = &log;
    file.ProgressBar = &progress;
  }
  // Follows the record to the hierarchy node, so the topic must have one; null means the class
  // stands at top level.
  static TTreeNode* HierarchyParent(TTreeNode* topic) {
    return Rec(topic)->HierarchyNode->Parent();
  }
};

TEST(FilesCreated, DefaultsReadAndWrite) {
  THelpTopicFile file;
  EXPECT_EQ(file.Settings.WinFilesCreated, (TFilesCreated{1, 1, 0, 0}));
  EXPECT_EQ(file.Settings.HtmlHlpFilesCreated, (TFilesCreated{1, 1, 0, 0}));
  EXPECT_EQ(file.Settings.HtmlFilesCreated, (TFilesCreated{1, 1, 0, 0}));
  EXPECT_EQ(file.Settings.ManFilesCreated, (TFilesCreated{2, 1, 0, 0}));

  // Starting from all ones makes a half-done read visible: "1,1,0" would leave a 0 in the third
  // place if numbers were stored before all four had been read.
  const TFilesCreated start{1, 1, 1, 1};
  // The first number is kept as it is, while the other three shrink to 0 or 1, so "2,5,0,7" gives
  // 2,1,0,1. Blanks and a sign may stand before a number and text may follow the fourth, but a
  // blank before a comma makes the read fail.
  struct Case {
    const char* line;
    bool read;
    TFilesCreated result;
  } cases[] = {
      {"0,0,0,0", true, {0, 0, 0, 0}},
      {"2,5,0,7", true, {2, 1, 0, 1}},
      {" 2, -1,+0,1 and more", true, {2, 1, 0, 1}},
      {"-1,0,0,0", true, {-1, 0, 0, 0}},
      {"1,1,0", false, start},
      {"1,1,0,", false, start},
      {"1 ,1,0,0", false, start},
      {"1;1;0;0", false, start},
      {"x,1,0,0", false, start},
      {"", false, start},
  };
  for (const Case& c : cases) {
    TFilesCreated r = start;
    EXPECT_EQ(ReadFilesCreated(r, c.line), c.read) << c.line;
    EXPECT_EQ(r, c.result) << c.line;
  }

  // The writer appends, so two calls on one string give two records, each a tag line followed by
  // its four numbers.
  std::string out;
  WriteFilesCreated(TFilesCreated{-1, 0, 1, 0}, "%MAN_FILE_TYPE%", out);
  WriteFilesCreated(file.Settings.ManFilesCreated, "%WIN_HELP_FILE_TYPE%", out);
  EXPECT_EQ(out, "%MAN_FILE_TYPE%\n-1,0,1,0\n%WIN_HELP_FILE_TYPE%\n2,1,0,0\n");
}

TEST(UnitList, OneEntryPerNameAndOwnsItsRecords) {
  // Reset here so the counts also hold when the test is repeated in one process.
  g_freed = 0;
  {
    // The inner block ends the list's life before the last count is read.
    TUnitList units;
    EXPECT_EQ(units.AddUnit("Foo", std::make_unique<CountedSection>(KindUnit)), nullptr);
    // Null means the list took the record. A name already present in any letter case gives the
    // record back, and the caller owns it again.
    auto back = units.AddUnit("FOO", std::make_unique<CountedSection>(KindUnit));
    ASSERT_NE(back, nullptr);  // handed back, the first record stays
    back.reset();
    EXPECT_EQ(g_freed, 1);
    // This form takes a raw pointer and hands no record back, so a refused duplicate would leak if
    // the list did not free it.
    units.AddObject("foo", new CountedSection(KindUnit));  // freed at once
    EXPECT_EQ(g_freed, 2);
    units.AddObject("Bar", new CountedSection(KindUnit));
    units.Add("Empty");
    // Sorted order is Bar, Empty, Foo, so Foo has index 2, and index 3 lies past the end, where
    // GetUnit gives null.
    ASSERT_EQ(units.Count(), 3);
    EXPECT_EQ(units.Strings(2), "Foo");
    EXPECT_EQ(units.FindUnit("fOO"), units.GetUnit(2));
    EXPECT_EQ(units.GetUnit(1), nullptr);  // "Empty" has no record
    EXPECT_EQ(units.GetUnit(3), nullptr);

    units.Delete(0);  // Bar
    EXPECT_EQ(g_freed, 3);
    // Only Foo still has a record at this point, so the count rises by one although two entries
    // go.
    units.ClearUnits();
    EXPECT_EQ(g_freed, 4);
    EXPECT_EQ(units.Count(), 0);
    units.AddUnit("Last", std::make_unique<CountedSection>(KindUnit));
  }
  EXPECT_EQ(g_freed, 5);  // the destructor frees what is left
}

TEST(ProjectObject, BuildClassHierarchyNestsByAncestorName) {
  // A class goes below the one its DerivedFrom names, ignoring case. An ancestor with a unit must
  // match unit and name: "Controls.TWinControl" is found, while "Graphics.TWinControl" does not
  // fall back to the bare name and its class stays at top level.
  Project p;
  TTreeNode* win = p.AddClass("TWinControl", "Controls");
  TTreeNode* byUnit = p.AddClass("TByUnit", "", "Controls.TWinControl");
  TTreeNode* byName = p.AddClass("TByName", "Mine", "TWinControl");
  TTreeNode* byCase = p.AddClass("TByCase", "", "twincontrol");
  TTreeNode* wrongUnit = p.AddClass("TWrongUnit", "", "Graphics.TWinControl");
  TTreeNode* grandChild = p.AddClass("TGrandChild", "", "Mine.TByName");
  TTreeNode* self = p.AddClass("TSelf", "", "TSelf");
  TTreeNode* x = p.AddClass("TX", "", "TY");
  TTreeNode* y = p.AddClass("TY", "", "TX");
  TTreeNode* orphan = p.AddClass("TOrphan", "", "TUnknown");
  p.AddMember(byName, KindMethod, "Run");
  // This class has a topic but no hierarchy node, so the build must pass over it and log it
  // instead of following a null pointer.
  p.AddClass("TNoTwin", "", "TWinControl", /*noTwin=*/true);
  // Counted before the build, since nesting may only move nodes, never add or lose one.
  const int nodes = p.hierarchy.Items.Count();
  // Opened first, so that the later check shows the build itself closes the nodes.
  p.hierarchy.FullExpand();

  p.file.BuildClassHierarchy();

  struct Case {
    TTreeNode* topic;
    TTreeNode* parent;
  } cases[] = {
      {win, nullptr},       {byUnit, win},        {byName, win},   {byCase, win},
      {wrongUnit, nullptr}, {grandChild, byName}, {self, nullptr}, {orphan, nullptr},
  };
  for (const Case& c : cases) {
    TTreeNode* expected = c.parent != nullptr ? Project::Rec(c.parent)->HierarchyNode : nullptr;
    EXPECT_EQ(Project::HierarchyParent(c.topic), expected) << c.topic->Text();
  }
  // Two classes derived from each other: one ends below the other, nothing is lost.
  TTreeNode* hx = Project::Rec(x)->HierarchyNode;
  TTreeNode* hy = Project::Rec(y)->HierarchyNode;
  // Either class may end on top, but the upper one must be a root. Two nodes that were each
  // other's parent would be cut off from the tree.
  EXPECT_TRUE((hx->Parent() == hy && hy->Parent() == nullptr) ||
              (hy->Parent() == hx && hx->Parent() == nullptr));
  EXPECT_EQ(p.hierarchy.Items.Count(), nodes);

  for (int i = 0; i < p.hierarchy.Items.Count(); ++i)
    EXPECT_FALSE(p.hierarchy.Items.Item(i)->Expanded()) << p.hierarchy.Items.Item(i)->Text();
  ASSERT_GE(p.log.Count(), 1);
  EXPECT_EQ(p.log.Line(p.log.Count() - 1), "ERROR: NULL hierarchy ptr for:TNoTwin");
  EXPECT_FALSE(p.progress.Visible());
  // Members do not count as steps, so "Run" adds nothing; the two extra names are
  // Controls.TWinControl and Mine.TByName.
  EXPECT_EQ(p.progress.Max(), 13);  // 11 classes, 2 of them also unit-qualified
}

// The nesting as a series of single moves, one per name in sorted order.
void NestOneByOne(ProjectTrees& p) {
  // Find and the duplicate rule both need a sorted list. With duplicates ignored, one entry stays
  // for each name.
  TStringList names;
  names.SetSorted(true);
  names.SetDuplicates(TDuplicates::dupIgnore);
  // Classes are the top-level topics, so stepping by sibling leaves their members out.
  for (TTreeNode* n = p.topics.Items.GetFirstNode(); n != nullptr; n = n->getNextSibling()) {
    const TSection* rec = n->RecordAs<TSection>();
    names.AddObject(n->Text(), rec->HierarchyNode);
    // A class with a unit is entered under two names for the same node: TFoo in unit A gives
    // "TFoo" and "A.TFoo". The loop below can therefore move it twice, which may change its place
    // among its siblings.
    if (!rec->UnitName.empty())
      names.AddObject(rec->UnitName + "." + n->Text(), rec->HierarchyNode);
  }
  for (int i = 0; i < names.Count(); ++i) {
    TTreeNode* node = names.ObjectAs<TTreeNode>(i);
    const TSection* rec = node != nullptr ? NodeSection(node) : nullptr;
    int ancestor = 0;
    // The index is valid only after Find succeeds, and the entry found may still hold no node,
    // hence the second test.
    if (rec != nullptr && !rec->DerivedFrom.empty() && names.Find(rec->DerivedFrom, ancestor))
      if (TTreeNode* parent = names.ObjectAs<TTreeNode>(ancestor)) node->MoveTo(parent, naAddChild);
  }
}

// Text and level of every node in order, with each twin's identity.
std::string Shape(const TTreeView& tree) {
  // One blank per level, then the text, then "@" and the unit if the node has a section: TFoo of
  // unit A at level 1 gives " TFoo@A". The unit tells classes of the same name apart.
  std::string out;
  for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    out += std::string(static_cast<std::size_t>(n->Level()), ' ') + n->Text();
    if (const TSection* rec = NodeSection(n)) out += "@" + rec->UnitName;
    out += "\n";
  }
  return out;
}

// Builds each random project twice, nests one with BuildClassHierarchy and the other with single
// moves, and requires the same tree, including the order of siblings.
TEST(ProjectObject, BuildClassHierarchyMatchesSingleMoves) {
  // A fixed seed repeats the same rounds on each run, so the round number in a failure message can
  // be reproduced.
  std::mt19937 rng(47);
  // Gives 0 to n - 1, so n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* units[] = {"", "A", "B"};
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    const int count = 1 + pick(14);
    const bool sorted = pick(2) == 0;
    const int nestFirst = pick(4) == 0 ? 1 + pick(3) : 0;  // an earlier build's nesting
    struct Spec {
      std::string name, unit, derived;
      bool member;
    };
    std::vector<Spec> specs;
    for (int i = 0; i < count; ++i) {
      Spec c;
      // Names come from count + 2 numbers, so equal names turn up and some ancestors do not exist:
      // with 3 classes, T0 to T4 are possible and at least two stay unused.
      c.name = std::to_string(pick(count + 2));
      c.name.insert(c.name.begin(), 'T');
      if (pick(5) == 0) c.name[0] = 't';  // the same name in another case
      c.unit = units[pick(3)];
      // 0 leaves the class without an ancestor, 1 names one with its unit, and 2 to 5 name one by
      // its bare name.
      const int kind = pick(6);
      if (kind > 0) {
        c.derived = std::to_string(pick(count + 2));
        c.derived.insert(c.derived.begin(), 'T');
        if (kind == 1) c.derived = std::string(units[1 + pick(2)]) + "." + c.derived;
      }
      c.member = pick(3) == 0;
      specs.push_back(c);
    }
    // Drawn once, before either project is made, because drawing inside make would give the two
    // projects different moves. A pair may name the same class twice.
    std::vector<std::pair<int, int>> nests;
    for (int k = 0; k < nestFirst; ++k) nests.emplace_back(pick(count), pick(count));

    auto make = [&](Project& p) {
      // The sort type is set before the first node is added, so both hierarchies take in their
      // nodes under the same rule.
      p.hierarchy.SetSortType(sorted ? stBoth : stNone);
      p.topics.SetSortType(stNone);
      std::vector<TTreeNode*> classes;
      for (const Spec& c : specs) {
        classes.push_back(p.AddClass(c.name, c.unit, c.derived));
        if (c.member) p.AddMember(classes.back(), KindMethod, "Run");
      }
      for (auto [a, b] : nests)
        Project::Rec(classes[a])
            ->HierarchyNode->MoveTo(Project::Rec(classes[b])->HierarchyNode, naAddChild);
    };
    Project fast, single;
    make(fast);
    make(single);
    fast.file.BuildClassHierarchy();
    NestOneByOne(single);
    ASSERT_EQ(Shape(fast.hierarchy), Shape(single.hierarchy));
    // Shape relies on Level alone; this ties the level to the parent links, 0 for a root and
    // otherwise one more than the parent.
    for (TTreeNode* n = fast.hierarchy.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      ASSERT_EQ(n->Level(), n->Parent() == nullptr ? 0 : n->Parent()->Level() + 1);
  }
}

TEST(ProjectObject, BuildClassHierarchyOfALongChain) {
  // Each class derived from the one before it, listed from the deepest, and a
  // loop closed at the top: the chain ends as one branch, in one pass.
  constexpr int kCount = 70000;
  Project p;
  // Pads to six digits, so 42 gives "T000042" and sorting by name equals sorting by number. A
  // number of more than six digits would make the unsigned subtraction wrap.
  auto name = [](int i) {
    const std::string digits = std::to_string(i);
    std::string s(1, 'T');
    s.append(6 - digits.size(), '0');
    s += digits;
    return s;
  };
  // Class 0 derives from the last class, which closes the loop.
  for (int i = kCount - 1; i >= 0; --i)
    p.AddClass(name(i), "", i == 0 ? name(kCount - 1) : name(i - 1));
  p.file.BuildClassHierarchy();
  int depth = 0;
  TTreeNode* n = p.hierarchy.Items.GetFirstNode();
  ASSERT_EQ(p.hierarchy.Items.TopLevelCount(), 1);
  for (; n->getFirstChild() != nullptr; n = n->getFirstChild()) ++depth;
  // 70000 nodes in one branch mean 69999 steps down, so exactly one link of the loop was dropped.
  EXPECT_EQ(depth, kCount - 1);
  EXPECT_EQ(n->Level(), kCount - 1);
}

// When no class has a hierarchy node the build stops early, without the line it logs for a single
// missing node.
TEST(ProjectObject, BuildClassHierarchyNeedsAHierarchy) {
  Project p;
  p.AddClass("TNoTwin", "", "", /*noTwin=*/true);
  p.file.BuildClassHierarchy();
  EXPECT_EQ(p.log.Count(), 0);
  THelpTopicFile bare;  // nothing set: nothing happens
  bare.BuildClassHierarchy();
  bare.BuildContentsFromTopics(nullptr, nullptr);
  bare.ClearTopicMarks();
  bare.LogLine("dropped");
}

// A class with members is listed with its groups and members, one without members is gathered in a
// "Types" folder, and a topic that already has a contents node is not listed again.
TEST(ProjectObject, BuildContentsFromTopics) {
  Project p;
  TTreeNode* foo = p.AddClass("TFoo");
  p.AddMember(foo, KindProperty, "Color");
  p.AddMember(foo, KindMethod, "Paint");
  p.AddClass("TEnum");
  TTreeNode* listed = p.AddClass("TListed");
  TTreeNode* existing = p.contents.Items.AddChild(nullptr, "Existing entry");
  // Linked both ways: the twin leads from the entry to its topic, and ContentsNode leads back.
  existing->SetTwin(listed);
  Project::Rec(listed)->ContentsNode = existing;
  p.AddClass("TSet");

  p.file.BuildContentsFromTopics(p.topics.Items.GetFirstNode(), nullptr);

  std::string shape;
  for (TTreeNode* n = p.contents.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    // A node without a twin is a pure folder. The groups "Properties" and "Methods" are not
    // marked, since they have topics of their own.
    shape +=
        std::string(n->Level() * 2, ' ') + n->Text() + (n->HasTwin() ? "" : " (folder)") + "\n";
    if (n->HasTwin()) {
      EXPECT_EQ(NodeSection(n)->ContentsNode, n);
    }
  }
  EXPECT_EQ(shape,
            "Existing entry\n"
            "TFoo\n"
            "  Properties\n"
            "    Color\n"
            "  Methods\n"
            "    Paint\n"
            "Types (folder)\n"
            "  TEnum\n"
            "  TSet\n");
}

TEST(ProjectObject, AddMemberNodeMakesTheGroupOnce) {
  Project p;
  TTreeNode* cls = p.AddClass("TFoo");
  p.file.CurrentClass = "TFoo";
  // The member's name is handed over in this field and not as an argument, so it is set before
  // each of the three calls.
  p.file.CurrentMember = "Color";
  TTreeNode* color = p.file.AddMemberNode(KindProperty, cls);
  p.file.CurrentMember = "Color";
  TTreeNode* again = p.file.AddMemberNode(KindProperty, cls);
  p.file.CurrentMember = "Width";
  TTreeNode* width = p.file.AddMemberNode(KindProperty, cls);

  ASSERT_NE(color, nullptr);
  EXPECT_NE(again, color);  // no look-up: every call adds a member
  TTreeNode* group = color->Parent();
  EXPECT_EQ(group->Text(), "Properties");
  EXPECT_EQ(cls->Count(), 1);
  EXPECT_EQ(group->Count(), 3);
  EXPECT_EQ(width->Parent(), group);
  // The group alone is entered, once, under the class name and the group title; the members add no
  // path.
  ASSERT_EQ(p.file.TopicPaths.Count(), 1);
  EXPECT_EQ(p.file.TopicPaths[0], "TFoo.Properties");
  EXPECT_EQ(p.file.TopicPaths.Objects(0), group);

  // Group and member are built alike: a record of the same kind, a hierarchy node linked both
  // ways, no contents entry and no image.
  for (TTreeNode* n : {group, color}) {
    TSection* rec = Project::Rec(n);
    EXPECT_EQ(rec->Kind, KindProperty);
    ASSERT_NE(rec->HierarchyNode, nullptr);
    EXPECT_EQ(rec->HierarchyNode->Twin(), n);
    EXPECT_EQ(rec->HierarchyNode->Text(), n->Text());
    EXPECT_EQ(rec->ContentsNode, nullptr);
    EXPECT_EQ(n->ImageIndex(), -1);
    EXPECT_EQ(rec->HierarchyNode->SelectedIndex(), -1);
  }
  EXPECT_EQ(Project::Rec(color)->HierarchyNode->Parent(), Project::Rec(group)->HierarchyNode);

  // Without a hierarchy node on the class there is nothing to hang a twin under, so the member is
  // made in the topics tree alone.
  TTreeNode* noTwin = p.AddClass("TNoTwin", "", "", /*noTwin=*/true);
  TTreeNode* m = p.file.AddMemberNode(KindEvent, noTwin);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Project::Rec(m)->HierarchyNode, nullptr);
  // A class is not a member kind, and a member needs a class to go under; both calls give null.
  EXPECT_EQ(p.file.AddMemberNode(KindClass, cls), nullptr);
  EXPECT_EQ(p.file.AddMemberNode(KindMethod, nullptr), nullptr);
}

TEST(ProjectObject, ClearTopicMarksAndLogging) {
  Project p;
  TTreeNode* cls = p.AddClass("TFoo");
  TTreeNode* m = p.AddMember(cls, KindMethod, "Run");
  Project::Rec(cls)->Mark = 1;
  Project::Rec(m)->Mark = 1;
  Project::Rec(m->Parent())->Mark = 1;
  p.file.ClearTopicMarks();
  for (TTreeNode* n : {cls, m->Parent(), m}) EXPECT_EQ(Project::Rec(n)->Mark, 0);

  // With an empty hierarchy tree the call does nothing, so the mark stays at 1.
  Project noHierarchy;
  TTreeNode* kept = noHierarchy.AddClass("TKept", "", "", /*noTwin=*/true);
  Project::Rec(kept)->Mark = 1;
  noHierarchy.file.ClearTopicMarks();
  EXPECT_EQ(Project::Rec(kept)->Mark, 1);

  p.log.Add("earlier");
  // The first line is selected so that the jump of the selection to the newest line can be seen.
  p.log.SetItemIndex(0);
  p.file.LineNumber = 12;
  p.file.LogParseError("ERROR: Something");
  p.file.LogLine("Selected node has a blank name!");
  // LogParseError counts an error and adds the line number, while LogLine does neither.
  EXPECT_EQ(p.file.ErrorCount, 1);
  ASSERT_EQ(p.log.Count(), 3);
  EXPECT_EQ(p.log.Line(1), "ERROR: Something on line: 12");
  EXPECT_EQ(p.log.ItemIndex(), 2);
}

}  // namespace
}  // namespace qv
