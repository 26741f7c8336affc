/*
 * Checks the named groups that topics belong to, from the text of one topic's groups to the stored
 * list. SetTopicGroups edits the list for one topic, while reading and writing turn it into
 * "name=member;" lines and back. Member names come from the nodes of a topic tree, and pruning
 * drops stored members that the tree no longer has. Most expectations go through Dump, which makes
 * the whole list comparable as one string.
 */
#include "model/topicgroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/stringlist.h"
#include "projecttrees.h"

namespace qv {
namespace {

using testing::ProjectTrees;

// "name=member;member;" for every group, one per line.
std::string Dump(const TTopicGroupList& list) {
  std::string out;
  // Groups come out in list order and members in the sorted order of their set, so a comparison
  // checks both.
  for (const TTopicGroup& g : list) out += g.Name + "=" + JoinGroupNames(g.Members) + "\n";
  return out;
}

TEST(TopicGroups, JoinAndSplitNames) {
  EXPECT_EQ(JoinGroupNames({}), "");
  EXPECT_EQ(JoinGroupNames({"B", "A"}), "A;B;");
  TGroupNameSet names;
  SplitGroupNames(names, ";b;;a;b");  // empty parts dropped, the last needs no ";"
  EXPECT_EQ(JoinGroupNames(names), "a;b;");
  // Splitting adds to the set without clearing it: "a" and "b" from the call before are still
  // there.
  SplitGroupNames(names, "B;");
  EXPECT_EQ(JoinGroupNames(names), "a;b;B;");  // letter case counts, lower case first
}

TEST(TopicGroups, SetTopicGroupsMakesTheTopicAMemberOfExactlyTheNamedGroups) {
  TTopicGroupList list;
  // The returned text is sorted, free of duplicates and, unlike that of JoinGroupNames, has no ";"
  // at the end.
  EXPECT_EQ(SetTopicGroups(list, "TFoo", "Beta;Alpha;Beta"), "Alpha;Beta");
  EXPECT_EQ(Dump(list), "Alpha=TFoo;\nBeta=TFoo;\n");

  struct Step {
    const char* topic;
    const char* text;
    const char* result;
    const char* groups;
  } steps[] = {
      // Moves from Alpha to Beta; Alpha stays, empty.
      {"TFoo", "Beta", "Beta", "Alpha=\nBeta=TFoo;\n"},
      // Empty names do not stop new groups.
      {"TBar", ";;Gamma;;Beta;", "Beta;Gamma", "Alpha=\nBeta=TBar;TFoo;\nGamma=TBar;\n"},
      // Whole names only: MetaData does not put the topic into Data.
      {"TBaz", "MetaData", "MetaData", "Alpha=\nBeta=TBar;TFoo;\nGamma=TBar;\nMetaData=TBaz;\n"},
      {"TFoo", "Data;MetaData", "Data;MetaData",
       "Alpha=\nBeta=TBar;\nGamma=TBar;\nMetaData=TBaz;TFoo;\nData=TFoo;\n"},
      {"TBaz", "Data", "Data",
       "Alpha=\nBeta=TBar;\nGamma=TBar;\nMetaData=TFoo;\nData=TBaz;TFoo;\n"},
      {"TBar", "MetaData", "MetaData",
       "Alpha=\nBeta=\nGamma=\nMetaData=TBar;TFoo;\nData=TBaz;TFoo;\n"},
      // An empty text takes the topic out of every group.
      {"TBar", "", "", "Alpha=\nBeta=\nGamma=\nMetaData=TFoo;\nData=TBaz;TFoo;\n"},
  };
  // Each step starts from the groups the one before left, so the steps cannot be reordered. New
  // groups go to the end of the list: Data lands after MetaData. The call must precede Dump
  // because it changes the list.
  for (const Step& s : steps) {
    EXPECT_EQ(SetTopicGroups(list, s.topic, s.text), s.result) << s.topic << " " << s.text;
    EXPECT_EQ(Dump(list), s.groups) << s.topic << " " << s.text;
  }
}

TEST(TopicGroups, ReadWriteFindDeleteAssignExpand) {
  TTopicGroupList list;
  for (const char* line :
       {"Empty=", "No separator here", "G=b;a", "G=c;", "Odd=x=y;", "=nameless;"})
    ReadTopicGroupLine(list, line);
  // The first "=" ends the name, so "Odd=x=y;" has the single member "x=y". A line without "=" is
  // ignored, and a second line for G adds to the group instead of replacing it.
  EXPECT_EQ(Dump(list), "Empty=\nG=a;b;c;\nOdd=x=y;\n=nameless;\n");

  std::string out;
  WriteTopicGroupList(list, out);
  EXPECT_EQ(out, "%TOPIC_GROUP_LIST%\nEmpty=\nG=a;b;c;\nOdd=x=y;\n=nameless;\n");
  std::string none;
  WriteTopicGroupList(TTopicGroupList{}, none);
  EXPECT_EQ(none, "");

  ASSERT_NE(FindTopicGroup(list, "G"), nullptr);
  EXPECT_EQ(FindTopicGroup(list, "g"), nullptr);
  EXPECT_TRUE(DeleteTopicGroup(list, ""));
  EXPECT_FALSE(DeleteTopicGroup(list, "Missing"));

  // Assigning a list to itself must keep its contents; clearing the target before reading the
  // source would lose them.
  AssignTopicGroups(list, list);
  EXPECT_EQ(Dump(list), "Empty=\nG=a;b;c;\nOdd=x=y;\n");
  TTopicGroupList copy{{{"old"}, "Old"}};
  AssignTopicGroups(copy, list);
  EXPECT_EQ(Dump(copy), Dump(list));
  RemoveGroupMember(copy.back(), "x=y");
  EXPECT_EQ(FindTopicGroup(list, "Odd")->Members.size(), 1u);  // a copy, not shared

  TStringList expanded;
  // Members follow the order of the groups in the text, not in the list: Odd comes before G.
  // Unknown and empty names add nothing.
  ExpandTopicGroups(list, "Odd;Missing;;G", expanded);
  EXPECT_EQ(expanded.CommaText(), "x=y,a,b,c");
}

// Globals { Foo; Free (namespace NS) }, NS.TBar { Baz }, TFoo { Color }.
struct GroupTrees : ProjectTrees {
  // Members are initialized in the order they are declared, so a class node has to stand above the
  // nodes added under it.
  TTreeNode* globals = AddClass("Globals");
  TTreeNode* foo = AddMember(globals, KindMethod, "Foo", "Unit");
  TTreeNode* freeFn = AddMember(globals, KindMethod, "Free");
  TTreeNode* bar = AddClass("TBar");
  TTreeNode* baz = AddMember(bar, KindMethod, "Baz");
  TTreeNode* own = AddMember(bar, KindProperty, "Own");
  TTreeNode* tfoo = AddClass("TFoo");
  TTreeNode* color = AddMember(tfoo, KindProperty, "Color");
  GroupTrees() {
    Rec(freeFn)->Namespace = "NS";
    Rec(bar)->Namespace = "NS";
    Rec(own)->Namespace = "Other";
  }
};

TEST(TopicGroups, MemberNamesOfTreeNodes) {
  GroupTrees t;
  struct Case {
    TTreeNode* node;
    const char* name;
  } cases[] = {
      {t.foo, "Foo"},         // a "Globals" member by its bare name
      {t.freeFn, "NS.Free"},  // ... after its namespace
      {t.bar, "NS.TBar"},
      {t.baz, "NS.TBar.Baz"},     // the class's namespace
      {t.own, "Other.TBar.Own"},  // its own namespace first
      {t.color, "TFoo.Color"},
      {t.color->Parent(), ""},  // group node
      {nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TopicGroupMemberName(c.node), c.name) << c.name;
  // Three classes and five members make eight names; the group nodes between them add none.
  EXPECT_EQ(JoinGroupNames(TopicGroupMemberNames(&t.topics)),
            "Foo;Globals;NS.Free;NS.TBar;NS.TBar.Baz;Other.TBar.Own;TFoo;TFoo.Color;");
}

TEST(TopicGroups, StoredGroupsSurvivePruningAgainstTheLoadedTree) {
  GroupTrees t;
  std::string stored, expected;
  ASSERT_TRUE(ReadFileBytes(QV_FIXTURES_DIR "/model/topic_groups_stored.txt", stored));
  ASSERT_TRUE(ReadFileBytes(QV_FIXTURES_DIR "/model/topic_groups_pruned.txt", expected));
  TStringList lines;
  lines.SetText(stored);

  TTopicGroupList list;
  for (const std::string& line : lines) ReadTopicGroupLine(list, line);
  PruneTopicGroups(list, TopicGroupMemberNames(&t.topics));
  std::string written;
  WriteTopicGroupList(list, written);
  EXPECT_EQ(written, expected);

  // Reading the written record back and pruning again changes nothing.
  TTopicGroupList reread;
  lines.SetText(written);
  for (int i = 1; i < lines.Count(); ++i) ReadTopicGroupLine(reread, lines[i]);
  PruneTopicGroups(reread, TopicGroupMemberNames(&t.topics));
  std::string again;
  WriteTopicGroupList(reread, again);
  EXPECT_EQ(again, expected);
}

}  // namespace
}  // namespace qv
