// Adding, renaming, deleting, moving and dropping topics: the three trees,
// the name lists, the bookmarks and the shown topic stay consistent.
#include <gtest/gtest.h>

#include "desk/bookmarks.h"
#include "desk/contentstrees.h"
#include "desk/mainform.h"
#include "../import/treedump.h"
#include "../platform/tempfolder.h"
#include "model/rtfprops.h"
#include "model/topicgroups.h"
#include "platform/files.h"
#include "platform/textutil.h"
#include "treefixture.h"

namespace qv {
namespace {

using testing::TreeEditTest;

// A <- B <- C in the hierarchy, each with members; one of B's members has
// its contents entry moved into a chapter; X stands alone.
class CascadeTest : public TreeEditTest {
 protected:
  // The nodes are kept in members because the tests address them directly, and read them again
  // after Fresh().
  void Build() override {
    a = Class("A");
    b = Class("B", a);
    c = Class("C", b);
    x = Class("X");
    Member(a, KindProperty, "AProp");
    bMethod = Member(b, KindMethod, "BRun");
    Member(b, KindEvent, "BOnGo");
    cProp = Member(c, KindProperty, "CProp");
    Member(x, KindMethod, "XRun");
    chapter = w().ContentsTree.Items.Add(nullptr, "Chapter");
    // BRun's entry no longer sits below B's, so removing B's contents branch doesn't reach it. A
    // topic delete has to find it through its record, while a contents-only delete leaves it
    // standing.
    NodeSection(bMethod)->ContentsNode->MoveTo(chapter, naAddChild);
    Built();
    // The bookmark and the shown topic both lie below A, so deleting A has to clear references to
    // a member and to a derived class, not just to A itself.
    ToggleBookmark(cProp, 4);
    TopicPanel().CurrentNode = b;
  }
  // Compares the exact text while stepping through the tree with GetNext, which also enters the
  // children, so members such as CProp are found below their class.
  bool AnyNodeNamed(const TTreeView& tree, const std::set<std::string>& names) {
    for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      if (names.count(n->Text()) != 0) return true;
    return false;
  }
  // Pointers to deleted topics dangle, which is why the tests look for names after a delete and
  // follow a pointer just where its topic survives.
  TTreeNode *a, *b, *c, *x, *bMethod, *cProp, *chapter;
};

// The hourglass shows while a delete runs and goes afterwards.
TEST_F(CascadeTest, ADeleteShowsTheHourglassWhileItRuns) {
  // Records the cursor calls in order; the remaining overrides do nothing or answer false.
  struct CursorHost : TMainWindowHost {
    std::vector<bool> busy;
    void SetBusyCursor(bool on) override { busy.push_back(on); }
    void SetStayOnTop(bool) override {}
    void ShowErrorLog(bool) override {}
    void FocusNextControl(bool) override {}
    void SendKeyToActiveTree(int) override {}
    bool TemplatesPageShown() const override { return false; }
    bool TemplatesModified() const override { return false; }
    void SetClipboardText(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void RelayoutTopicsPage() override {}
  } host;
  SetMainWindowHost(&host);
  w().TopicsTreeView.SetSelected(x);
  DeleteTopic(false);
  // The host is a local object, so it is taken out before the function ends and later commands
  // can't call into it.
  SetMainWindowHost(nullptr);
  // Exactly one pair is expected: a second on and off during the same delete would fail here too.
  EXPECT_EQ(host.busy, (std::vector<bool>{true, false}));
}

// B and C derive from A directly and through B, so one delete has to follow the hierarchy two
// levels down and take the members of three classes.
TEST_F(CascadeTest, PermanentDeleteOfAClassTakesItsDerivedClassesFromEveryTree) {
  w().TopicsTreeView.SetSelected(a);
  DeleteTopic(true);
  const std::set<std::string> gone = {"A", "B", "C", "AProp", "BRun", "BOnGo", "CProp"};
  for (const TTreeView* tree : {&w().TopicsTreeView, &w().HierarchyTree, &w().ContentsTree})
    EXPECT_FALSE(AnyNodeNamed(*tree, gone)) << tree->Name;
  EXPECT_FALSE(chapter->HasChildren());
  // The deleted list names the class the user chose; B and C went with it but aren't recorded
  // themselves.
  EXPECT_EQ(w().DeletedTopics.Text(), "A\r\n");
  EXPECT_EQ(GetBookmark(4), nullptr);
  EXPECT_FALSE(TopicPanel().CurrentNode);
  EXPECT_EQ(w().TopicsTreeView.Selected(), nullptr);
  EXPECT_TRUE(w().ProjectModified);
  // The chapter is a contents entry without a topic, so it is named here as one that has no twins
  // in the other trees.
  EXPECT_TRUE(Consistent({"Chapter"}));
  EXPECT_TRUE(ListsMatchTree());
  EXPECT_EQ(w().SeeAlsoEdit.Items.Count(), 2);  // X and X.XRun
}

TEST_F(CascadeTest, DeleteRoutesAndShiftDelete) {
  struct Case {
    const char* name;
    bool contents;  // the contents tree has the focus, else the class/topic tree
    int answer;     // mrNone: Shift held
    // Two separate results, because No removes the topics without recording them, and a later
    // import may then bring them back.
    bool topicsGone, deletedRecorded;
  };
  const Case cases[] = {
      {"Yes deletes for good", false, mrYes, true, true},
      {"No deletes until the next import", false, mrNo, true, false},
      {"Cancel keeps everything", false, mrCancel, false, false},
      {"Shift deletes for good without asking", false, mrNone, true, true},
      {"the contents tree removes the entry only", true, mrYes, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    w().TopicsTreeView.SetSelected(b);
    // B is selected in both trees, so the focused tree alone decides which route DeleteClick
    // takes.
    w().ContentsTree.SetSelected(NodeSection(b)->ContentsNode);
    TreeEdit().FocusedTree = k.contents ? &w().ContentsTree : &w().TopicsTreeView;
    // With Shift no question is expected, so no answer is queued and the count of asked boxes must
    // stay 0.
    if (k.answer != mrNone) dialogs_->PushAnswer(k.answer);
    DeleteClick(k.answer == mrNone);
    EXPECT_EQ(dialogs_->Asked().size(), k.answer == mrNone ? 0u : 1u);
    // Where the topics go, none of the three names may be left: C dies as a derived class and BRun
    // as a member.
    EXPECT_EQ(AnyNodeNamed(w().TopicsTreeView, {"B", "C", "BRun"}), !k.topicsGone);
    EXPECT_EQ(w().DeletedTopics.IndexOf("B") >= 0, k.deletedRecorded);
    EXPECT_TRUE(AnyNodeNamed(w().TopicsTreeView, {"A"}));
    if (k.contents) {
      // The topic survives, so its record must forget the removed entry; otherwise a later rename
      // or delete would follow a dangling pointer.
      EXPECT_EQ(NodeSection(b)->ContentsNode, nullptr);
      EXPECT_FALSE(AnyNodeNamed(w().ContentsTree, {"B", "BOnGo"}));
      EXPECT_TRUE(AnyNodeNamed(w().ContentsTree, {"BRun"}));  // it stands in the chapter
    }
    EXPECT_TRUE(Consistent({"Chapter", "Methods", "Events"}));
    EXPECT_TRUE(ListsMatchTree());
  }
}

// Shift+Del in the hierarchy on A: the node chosen to select afterwards (its
// next sibling... here none; in the class/topic tree B, which dies too).
TEST_F(CascadeTest, ShiftDeleteWhoseNextSiblingDiesToo) {
  w().TopicsTreeView.SetSelected(a);  // next sibling in the class/topic tree: B
  EXPECT_TRUE(TopicsTreeViewKeyDown(w().TopicsTreeView, kKeyDelete, true));
  EXPECT_TRUE(dialogs_->Asked().empty());
  // B would be the natural next selection but dies in the same delete as a class derived from A,
  // so nothing may stay selected.
  EXPECT_EQ(w().TopicsTreeView.Selected(), nullptr);
  EXPECT_EQ(w().TopicsTreeView.Items.TopLevelCount(), 1);  // X
  EXPECT_TRUE(Consistent({"Chapter"}));
}

TEST_F(CascadeTest, DeletingATopicDirectlyTakesItsTwinsAlong) {
  // As the importer and the loader do: the topic node goes by itself.
  x->Delete();
  EXPECT_FALSE(AnyNodeNamed(w().HierarchyTree, {"X", "XRun"}));
  EXPECT_FALSE(AnyNodeNamed(w().ContentsTree, {"X", "XRun"}));
  // A hierarchy node that goes outside a topic deletion only unlinks itself.
  NodeSection(c)->HierarchyNode->Delete();
  EXPECT_TRUE(AnyNodeNamed(w().TopicsTreeView, {"C"}));
  // The topic lives on, so its pointer to the hierarchy node has to be cleared together with that
  // node.
  EXPECT_EQ(NodeSection(c)->HierarchyNode, nullptr);
  EXPECT_TRUE(Consistent({"Chapter"}));
}

// Entries read unit, class and member joined by dots, such as U.TFoo.NewProperty1. Different edits
// are checked in different lists, and ListsMatchTree compares the lists with the tree after each
// group of edits.
TEST_F(TreeEditTest, NameListsFollowEveryEdit) {
  TTreeNode* cls = Class("TFoo", nullptr, "U");
  TTreeNode* globals = Class("Globals");
  Member(globals, KindMethod, "Run");
  Built();
  EXPECT_GE(w().SeeAlsoEdit.Items.IndexOf("U.TFoo"), 0);
  EXPECT_GE(w().SeeAlsoEdit.Items.IndexOf("Run"), 0);  // no class part for Globals

  w().TopicsTreeView.SetSelected(cls);
  TTreeNode* added = AddComponentClick();
  EXPECT_EQ(added->Text(), "NewComponent1");
  // AddPMEClick works on the selected topic, so TFoo is selected again to receive the property
  // instead of the new component.
  w().TopicsTreeView.SetSelected(cls);
  AddPMEClick(KindProperty);
  // The command returns nothing, but it leaves the new member selected, which is how the test gets
  // hold of it.
  TTreeNode* prop = w().TopicsTreeView.Selected();
  EXPECT_EQ(prop->Text(), "NewProperty1");
  EXPECT_GE(w().LinkedToComp.Items.IndexOf("U.TFoo.NewProperty1"), 0);
  EXPECT_TRUE(ListsMatchTree());

  // The blanks around the name are cut off. Renaming the class must also change the entry of its
  // member, which carries the class name in the middle.
  EXPECT_TRUE(TopicsTreeViewEdited(w().TopicsTreeView, cls, " TBar "));
  EXPECT_TRUE(TopicsTreeViewEdited(w().TopicsTreeView, prop, "Color"));
  // Both renames show in this one entry: U.TFoo.NewProperty1 became U.TBar.NewProperty1 and then
  // U.TBar.Color.
  EXPECT_GE(OptionsForm->HelpFileDefaultTopic.Items.IndexOf("U.TBar.Color"), 0);
  EXPECT_LT(w().SeeAlsoEdit.Items.IndexOf("U.TFoo"), 0);
  EXPECT_TRUE(ListsMatchTree());

  w().TopicsTreeView.SetSelected(added);
  DeleteTopic(true);
  EXPECT_LT(w().SeeAlsoEdit.Items.IndexOf("NewComponent1"), 0);
  EXPECT_TRUE(ListsMatchTree());
  EXPECT_TRUE(Consistent());
}

// A loaded project: its lists come from the reader in file order until they
// are rebuilt; a delete then keeps them equal to a rebuild, every tree sound.
TEST_F(TreeEditTest, NameListsOfALoadedProject) {
  // The working directory belongs to the whole process, so it is put back after the load and can't
  // affect later tests.
  const std::string savedDir = GetCurrentDir();
  ASSERT_TRUE(LoadTopicFile(std::string(QV_FIXTURES_DIR) + "/tpc/every_record.tpc", true));
  SetCurrentDir(savedDir);
  const int before = w().SeeAlsoEdit.Items.Count();
  // Removals also find the entries the reader made, by a scan.
  TTreeNode* first = w().TopicsTreeView.Items.GetFirstNode();
  ASSERT_NE(first, nullptr);
  // This takes out the name and leaves the node in the tree, so the rebuild below finds the topic
  // again and the count returns to its old value.
  RemoveTopicName(first);
  EXPECT_EQ(w().SeeAlsoEdit.Items.IndexOfObject(first), -1);
  RebuildTopicNameLists();
  EXPECT_EQ(w().SeeAlsoEdit.Items.Count(), before);
  w().TopicsTreeView.SetSelected(first);
  DeleteTopic(false);
  EXPECT_TRUE(ListsMatchTree());
  // The chapters depend on the file, so they are gathered from the contents entries without data
  // instead of being listed here.
  std::set<std::string> chapters;
  for (TTreeNode* c = w().ContentsTree.Items.GetFirstNode(); c != nullptr; c = c->GetNext())
    if (c->IsEmpty()) chapters.insert(c->Text());
  EXPECT_TRUE(Consistent(chapters));
}

// Both numbers are taken, one of them in lower case, so the first free name is NewComponent3.
TEST_F(TreeEditTest, AddedNamesIgnoreLetterCaseAndMembersFindAContentsPlace) {
  Class("NewComponent1");
  Class("newcomponent2");
  TTreeNode* cls = Class("TFoo");
  TTreeNode* group = AddPmeGroupNode(cls, KindEvent, true);  // no contents entry
  Built();
  EXPECT_EQ(AddComponentClick()->Text(), "NewComponent3");
  w().TopicsTreeView.SetSelected(group);
  AddPMEClick(KindEvent);
  // The first call left NewEvent1 selected, so this one starts from a member instead of the group
  // and still adds a sibling, NewEvent2.
  AddPMEClick(KindEvent);
  TTreeNode* second = w().TopicsTreeView.Selected();
  EXPECT_EQ(second->Text(), "NewEvent2");
  // The Events group has no contents entry to hang the new one under, so it goes to the top level
  // instead of being left out.
  EXPECT_EQ(NodeSection(second)->ContentsNode->Parent(), nullptr);  // top level
  EXPECT_TRUE(Consistent({"Events"}));
  EXPECT_TRUE(ListsMatchTree());
}

// Old (unit U) with member M and a derived class D; another topic links to
// U.Old.M and pops up U.Old; a group holds Old.M.
class RenameTest : public TreeEditTest {
 protected:
  void Build() override {
    old = Class("Old", nullptr, "U");
    m = Member(old, KindMethod, "M");
    m2 = Member(old, KindMethod, "M2");
    d = Class("D", old);
    Class("Lone");
    lone = w().TopicsTreeView.Items.FindTopLevel("Lone");
    // The duplicate check has to find a class by its topic, so one class here has no contents
    // entry to be found by.
    NodeSection(lone)->ContentsNode->Delete();
    TTreeNode* other = Class("Other");
    TSection& o = *NodeSection(other);
    // U.Oldest merely begins with the old name and must stay as it is: a link is rewritten when
    // the whole name, or the name up to a dot, matches.
    o.Description.Text = "{\\v U.Old.M\\v0} and {\\v __POPUP__U.Old\\v0} and {\\v U.Oldest\\v0}";
    // The same link text in a syntax section, which a rename leaves alone.
    o.DelphiSyntax.Text = "{\\v U.Old.M\\v0}";
    project_->TopicGroupList.push_back({{TopicGroupMemberName(m)}, "G"});
    Built();
  }
  TTreeNode *old, *m, *m2, *d, *lone;
  // Looks the topic up at each call, so it still gives the current record after Fresh() has
  // rebuilt the trees.
  TSection& OtherRecord() { return *NodeSection(w().TopicsTreeView.Items.FindTopLevel("Other")); }
};

TEST_F(RenameTest, AClassRenameRewritesLinksGroupsAndAsksAboutDerivedClasses) {
  for (int answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
    Fresh();
    // The question comes up inside the edit call, so its answer has to be queued beforehand.
    dialogs_->PushAnswer(answer);
    // The rename starts from the hierarchy twin, so the topic node and the contents entry have to
    // follow it.
    EXPECT_TRUE(TopicsTreeViewEdited(w().HierarchyTree, NodeSection(old)->HierarchyNode, "New"));
    EXPECT_EQ(old->Text(), "New");
    EXPECT_EQ(NodeSection(old)->ContentsNode->Text(), "New");
    EXPECT_EQ(OtherRecord().Description.Text,
              "{\\v U.New.M\\v0} and {\\v __POPUP__U.New\\v0} and {\\v U.Oldest\\v0}");
    EXPECT_EQ(OtherRecord().DelphiSyntax.Text, "{\\v U.Old.M\\v0}");
    // Group members are stored without the unit, so Old.M becomes New.M here while the name lists
    // show U.New.M.
    EXPECT_EQ(project_->TopicGroupList.front().Members, TGroupNameSet{"New.M"});
    EXPECT_GE(w().SeeAlsoEdit.Items.IndexOf("U.New.M"), 0);
    ASSERT_EQ(dialogs_->Asked().size(), 1u);
    EXPECT_EQ(dialogs_->Asked()[0].Caption, "Rename Class/Topic");
    TSection& derived = *NodeSection(d);
    // Yes keeps D derived from the class under its new name. No cuts the tie in both places that
    // hold it: the record's ancestor goes empty and the hierarchy node moves to the top level.
    if (answer == mrYes) {
      EXPECT_EQ(derived.DerivedFrom, "New");
      EXPECT_EQ(derived.HierarchyNode->Parent(), NodeSection(old)->HierarchyNode);
    } else {
      EXPECT_EQ(derived.DerivedFrom, "");
      EXPECT_EQ(derived.HierarchyNode->Parent(), nullptr);
    }
    EXPECT_TRUE(Consistent({"Methods"}));
    EXPECT_TRUE(ListsMatchTree());
  }
}

// The saved project after the rename, answered Yes and No: names, links,
// the group record and the derived class's ancestor as the file keeps them.
TEST_F(RenameTest, SavedProjectAfterARename) {
  for (int answer : {mrYes, mrNo}) {
    const std::string golden = std::string(QV_FIXTURES_DIR) + "/desk/rename_class_" +
                               (answer == mrYes ? "yes" : "no") + ".expected.tpc";
    SCOPED_TRACE(golden);
    Fresh();
    // Declared inside the loop, so the two answers save into separate folders and can't read each
    // other's file.
    testing::TempFolder tmp;
    w().ProjectFileName = tmp.Path() + "/Lib.tpc";
    dialogs_->PushAnswer(answer);
    ASSERT_TRUE(TopicsTreeViewEdited(w().TopicsTreeView, old, "New"));
    // False is the result of a save that went through; the file is read back right after it.
    ASSERT_FALSE(SaveTopicFile(false));
    std::string saved;
    ASSERT_TRUE(ReadFileBytes(w().ProjectFileName, saved));
    EXPECT_TRUE(testing::MatchesGolden(saved, golden));
  }
}

TEST_F(RenameTest, DuplicatesAreRefused) {
  struct Case {
    const char* name;
    TTreeNode* node;
    std::string text;
  };
  // Members are compared within their class and classes with each other, whether or not the other
  // class has a contents entry. A name of blanks is empty once trimmed and is refused with the
  // same message.
  const Case cases[] = {
      {"a member of the same class", m2, "M"},
      {"a member ignoring case", m2, "m"},
      {"a class without contents entry", old, "Lone"},
      {"a class with one", lone, "Other"},
      {"an empty name", old, "  "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Clears the boxes of the previous case, so the count of one below belongs to this case alone.
    dialogs_->ClearAsked();
    const std::string before = k.node->Text();
    EXPECT_FALSE(TopicsTreeViewEdited(w().TopicsTreeView, k.node, k.text));
    EXPECT_EQ(k.node->Text(), before);
    ASSERT_EQ(dialogs_->Asked().size(), 1u);
    // The message carries the trimmed name, so for the blank name nothing follows the colon.
    EXPECT_EQ(dialogs_->Asked()[0].Text, "Duplicate name: " + Trim(k.text));
    EXPECT_TRUE(w().ProjectModified);
  }
  // A new letter case of the member's own name is no duplicate.
  EXPECT_TRUE(TopicsTreeViewEdited(w().TopicsTreeView, m, "m"));
  EXPECT_TRUE(ListsMatchTree());
}

TEST_F(TreeEditTest, ChapterRenameTouchesNoListAndGroupsCannotBeEdited) {
  TTreeNode* cls = Class("Chapter");
  TTreeNode* group = AddPmeGroupNode(cls, KindMethod, false);
  // A heading exists in the contents tree alone, so renaming it must not touch the similarly named
  // class or a name list.
  TTreeNode* heading = w().ContentsTree.Items.Add(nullptr, "Heading");
  Built();
  EXPECT_TRUE(TopicsTreeViewEdited(w().ContentsTree, heading, "Chapter2"));
  EXPECT_EQ(heading->Text(), "Chapter2");
  EXPECT_EQ(cls->Text(), "Chapter");
  EXPECT_TRUE(ListsMatchTree());
  // Group nodes refuse the edit before it starts, in the class/topic tree and through their
  // contents twin, while a plain heading may be renamed.
  EXPECT_FALSE(TopicsTreeViewEditing(w().TopicsTreeView, group));
  EXPECT_FALSE(TopicsTreeViewEditing(w().ContentsTree, NodeSection(group)->ContentsNode));
  EXPECT_TRUE(TopicsTreeViewEditing(w().ContentsTree, heading));
}

TEST_F(TreeEditTest, DropsInTheClassTopicTree) {
  TTreeNode* foo = Class("TFoo");
  TTreeNode* bar = Class("TBar");
  TTreeNode* color = Member(foo, KindProperty, "Color");
  TTreeNode* paint = Member(foo, KindMethod, "Paint");
  TTreeNode* size = Member(foo, KindProperty, "Size");
  TTreeNode* draw = Member(bar, KindMethod, "Draw");
  Built();

  // The first argument is the dragged node, the second the target. A class goes onto another
  // class, but not onto a member or itself, and a member doesn't go onto a class.
  EXPECT_TRUE(TopicsTreeViewDragOver(foo, bar));
  EXPECT_FALSE(TopicsTreeViewDragOver(foo, paint));
  EXPECT_FALSE(TopicsTreeViewDragOver(color, foo));
  EXPECT_FALSE(TopicsTreeViewDragOver(foo, foo));
  EXPECT_TRUE(TopicsTreeViewDragDrop(foo, bar));

  // A property onto a method: it becomes a method, twins below Methods.
  EXPECT_TRUE(TopicsTreeViewDragDrop(color, paint));
  // The parent of a member is its group node; Color has to end up below the same one, and its
  // twins below that group's twins.
  TTreeNode* methods = paint->Parent();
  EXPECT_EQ(color->Parent(), methods);
  // The kind has to change along with the group, or the record would still call Color a property
  // while it stands among the methods.
  EXPECT_EQ(NodeSection(color)->Kind, KindMethod);
  EXPECT_EQ(NodeSection(color)->HierarchyNode->Parent(), NodeSection(methods)->HierarchyNode);
  EXPECT_EQ(NodeSection(color)->ContentsNode->Parent(), NodeSection(methods)->ContentsNode);

  // A member onto another class's member: its twins follow, its name too.
  EXPECT_TRUE(TopicsTreeViewDragDrop(size, draw));
  // Two levels up from a member is its class, with the group node in between; the hierarchy twin
  // is checked by the same two steps.
  EXPECT_EQ(size->Parent()->Parent(), bar);
  EXPECT_EQ(NodeSection(size)->HierarchyNode->Parent()->Parent(), NodeSection(bar)->HierarchyNode);
  EXPECT_GE(w().SeeAlsoEdit.Items.IndexOf("TBar.Size"), 0);
  EXPECT_TRUE(Consistent());
  EXPECT_TRUE(ListsMatchTree());
}

TEST_F(TreeEditTest, MovesKeepLeavesAndBranchesApart) {
  w().ContentsTree.Items.Clear();
  TTreeNode* a = w().ContentsTree.Items.Add(nullptr, "a");
  TTreeNode* b = w().ContentsTree.Items.Add(nullptr, "b");
  TTreeNode* c = w().ContentsTree.Items.Add(nullptr, "c");
  w().ContentsTree.Items.AddChild(c, "c1");
  // The move commands work on the tree of the shown page, so the page must be set as well as the
  // selection.
  TreeEdit().ShownPage = TTreePage::Contents;
  w().ContentsTree.SetSelected(b);
  MoveDownClick();  // next sibling is the last one, with children: to the end
  EXPECT_EQ(Dump(w().ContentsTree), (std::vector<std::string>{"a", "c", "  c1", "b"}));
  MoveUpClick();  // c has children, b none: stays
  EXPECT_EQ(b->Index(), 2);
  // Right makes b a child of the sibling before it, c, and puts it first, ahead of c1.
  MoveRightClick();
  EXPECT_EQ(b->Parent(), c);
  EXPECT_EQ(b->Index(), 0);
  // Left takes b out again and places it directly after its former parent, which restores the
  // order from before the move.
  MoveLeftClick();
  EXPECT_EQ(Dump(w().ContentsTree), (std::vector<std::string>{"a", "c", "  c1", "b"}));
  w().ContentsTree.SetSelected(a);
  // The first entry has nowhere to go, so the command leaves it at index 0.
  MoveUpClick();
  EXPECT_EQ(a->Index(), 0);

  // The sorted class/topic tree does not move; levels there never change.
  TTreeNode* t = Class("T");
  Class("S");
  TreeEdit().ShownPage = TTreePage::Topics;
  w().TopicsTreeView.SetSelected(t);
  MoveUpClick();
  // Sorting puts S before T, so T has index 1, and the move up is ignored as long as the tree is
  // sorted.
  EXPECT_EQ(t->Index(), 1);
  w().TopicsTreeView.SetSortType(stNone);
  // With sorting off, moving up works, but moving right would make one class a child of another,
  // so the level stays 0.
  MoveRightClick();
  EXPECT_EQ(t->Level(), 0);
  MoveUpClick();
  EXPECT_EQ(t->Index(), 0);
}

TEST_F(TreeEditTest, DuplicateClassCopiesRecordsAndMembers) {
  TTreeNode* src = Class("TSrc", nullptr, "U");
  NodeSection(src)->TopicId = 7;
  NodeSection(src)->Overview.Text = "over";
  NodeSection(src)->SeeAlso->Add("X");
  TTreeNode* color = Member(src, KindProperty, "Color");
  NodeSection(color)->Description.Text = "desc";
  AddPmeGroupNode(src, KindEvent, false);  // a group without members
  Built();
  w().TopicsTreeView.SetSelected(src);
  // Works on the selected class, returns the copy and leaves it selected.
  TTreeNode* copy = DuplicateClick();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(w().TopicsTreeView.Selected(), copy);
  const TSection& rec = *NodeSection(copy);
  EXPECT_EQ(rec.TopicId, 7);
  EXPECT_EQ(rec.Overview.Text, "over");
  EXPECT_EQ(rec.UnitName, "U");
  // Texts, topic ID and unit are copied, but the copy starts with an empty See Also list although
  // the source has an entry.
  EXPECT_TRUE(rec.SeeAlso->Empty());
  // The source has four rows: TSrc, Properties, Color and Events. The copy has three, because a
  // group without members isn't copied: 4 + 3 = 7.
  EXPECT_EQ(Dump(w().TopicsTreeView).size(), 7u);  // TSrc with Events, the copy without
  // The copy gets a name of its own, so the path to its member is built from the node's text.
  TTreeNode* copied = FindTopicByPath(w().TopicsTreeView, copy->Text() + ".Color");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(NodeSection(copied)->Description.Text, "desc");
  EXPECT_EQ(FindChildOfKind(copy, KindEvent), nullptr);
  EXPECT_TRUE(Consistent());
  EXPECT_TRUE(ListsMatchTree());
}

// The selected routine under Globals is the target, and the class with the same name is the
// source. Fields that are empty in the target are filled, filled ones are kept.
TEST_F(TreeEditTest, MoveToGlobalsFillsEmptyFieldsAndDeletesTheSource) {
  TTreeNode* globals = Class("Globals");
  TTreeNode* run = Member(globals, KindMethod, "Run");
  NodeSection(run)->Overview.Text = "mine";
  TTreeNode* src = Class("Run");
  NodeSection(src)->Overview.Text = "theirs";
  NodeSection(src)->Description.Text = "theirs too";
  NodeSection(src)->Keywords->Add("k");
  Built();
  w().TopicsTreeView.SetSelected(src);
  // A class is selected here instead of a routine under Globals, so the command refuses with a
  // message and moves nothing.
  EditMoveToGlobalsActionExecute();
  EXPECT_EQ(dialogs_->Asked().back().Text, "Nothing selected or not a Global topic");
  w().TopicsTreeView.SetSelected(run);
  dialogs_->PushAnswer(mrYes);
  EditMoveToGlobalsActionExecute();
  EXPECT_EQ(NodeSection(run)->Overview.Text, "mine");
  EXPECT_EQ(NodeSection(run)->Description.Text, "theirs too");
  EXPECT_EQ(NodeSection(run)->Keywords->Text(), "k\r\n");
  EXPECT_EQ(w().TopicsTreeView.Items.FindTopLevel("Run"), nullptr);
  // The source topic is gone from the tree, but its name isn't put on the list of deleted topics.
  EXPECT_EQ(w().DeletedTopics.Count(), 0);
  EXPECT_TRUE(Consistent());
  EXPECT_TRUE(ListsMatchTree());
}

TEST_F(TreeEditTest, FlagButtonsAndBitmap) {
  TTreeNode* cls = Class("TFoo");
  TTreeNode* color = Member(cls, KindProperty, "Color");
  Built();
  // The bitmap path is stored relative to this file's folder: /work/lib/img/foo.bmp becomes
  // img/foo.bmp, while a file outside /work/lib keeps its full path.
  w().ProjectFileName = "/work/lib/Lib.tpc";
  w().TopicsTreeView.SetSelected(color);
  PMEFlagButtonClick(true, false, true, false);
  const TSection& rec = *NodeSection(color);
  // The flags show as the state image of the node, and the two twins have to carry the same one.
  EXPECT_EQ(color->StateIndex(), 4);
  EXPECT_EQ(rec.HierarchyNode->StateIndex(), 4);
  EXPECT_EQ(rec.ContentsNode->StateIndex(), 4);
  // Each command commits the shown topic first, which replaces its record:
  // read it afresh every time.
  dialogs_->PushFiles({"/work/lib/img/foo.bmp"});
  GlyphSelectClick();
  EXPECT_EQ(NodeSection(color)->GlyphFile, "img/foo.bmp");
  dialogs_->PushFiles({"/elsewhere/bar.bmp"});
  GlyphSelectClick();
  EXPECT_EQ(NodeSection(color)->GlyphFile, "/elsewhere/bar.bmp");
  GlyphClearMenuClick();
  EXPECT_EQ(NodeSection(color)->GlyphFile, "");
  EXPECT_TRUE(w().ProjectModified);
}

// The menu states are worked out from the input record alone, so this test needs neither trees nor
// the fixture.
TEST(TreePopupMenu, StatesFollowTheSelection) {
  struct Case {
    const char* name;
    TTreeMenuInput in;
    std::vector<std::pair<std::string, TMenuState>> expected;  // the rows that matter
  };
  // The first value is visibility, the second whether the row is enabled: a hidden row still
  // counts as enabled, a greyed one is visible but can't be chosen.
  const TMenuState hidden{false, true}, shown{true, true}, greyed{true, false};
  // The inputs give the page, whether a node is selected, its level and kind, whether the tree is
  // sorted, and whether several nodes are selected.
  const Case cases[] = {
      {"a class on the class/topic tab",
       {TTreePage::Topics, true, 0, KindClass, true, false},
       {{kDuplicateClassAction, shown},
        {kDeleteComponent, hidden},
        {kRenameComponent, hidden},
        {kInsertAddPropertyAction, shown},
        {kInsertAddEventAction, shown},
        {kMoveUp, hidden},
        {kAddChapter, hidden},
        {kAddComponent, shown},
        {kRestorePMEnodes, shown}}},
      {"a property in the unsorted class/topic tree",
       {TTreePage::Topics, true, 2, KindProperty, false, false},
       {{kDuplicateClassAction, hidden},
        {kDeleteComponent, shown},
        {kInsertAddPropertyAction, shown},
        {kInsertAddMethodAction, hidden},
        {kMoveUp, shown},
        {kAddComponent, hidden},
        {kRestorePMEnodes, hidden}}},
      {"an Events group",
       {TTreePage::Hierarchy, true, 1, KindEvent, true, false},
       {{kInsertAddEventAction, shown},
        {kInsertAddPropertyAction, hidden},
        {kRenameComponent, hidden},
        {kMoveDown, hidden}}},
      {"several contents entries",
       {TTreePage::Contents, true, 2, KindMethod, true, true},
       {{kSortSubNodesAction, greyed},
        {kAddChapter, shown},
        {kRenameComponent, greyed},
        {kMoveLeft, greyed},
        {kMoveUp, greyed},
        {kDeleteComponent, shown}}},
      {"nothing selected",
       {TTreePage::Contents, false, 0, 0, true, false},
       {{kDeleteComponent, hidden},
        {kMoveUp, hidden},
        {kRestorePMEsToAllClasses, greyed},
        {kAddComponent, shown}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto states = TreePopupMenuState(k.in);
    // Rows are looked up by name, so their order in the menu doesn't matter and rows that a case
    // doesn't list go unchecked.
    for (const auto& row : k.expected) {
      const auto& name = row.first;  // (a lambda may not take a structured binding in clang 14)
      const auto& state = row.second;
      auto it = std::find_if(states.begin(), states.end(),
                             [&](const auto& entry) { return entry.first == name; });
      // Stops the test on a missing row, because the next line reads through the iterator.
      ASSERT_NE(it, states.end()) << name;
      EXPECT_EQ(it->second, state) << name;
    }
  }
}

}  // namespace
}  // namespace qv
