// The topic groups dialog's logic, and the command around it.
#include "desk/topicgroupsform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

// Copies the rows in list order, so a single comparison checks both which groups a list shows and
// how they are sorted.
std::vector<std::string> Entries(const TListBox& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Items.Count(); ++i) out.push_back(list.Items.Strings(i));
  return out;
}

// Groups a, b, c, d; d has a member.
void Fill(TTopicGroupsForm& form, const std::string& topicGroups) {
  // The names go in unsorted, so the sorted lists the tests expect can't simply be insertion
  // order.
  for (const char* name : {"c", "a", "d", "b"}) AddTopicGroup(form.GroupList, name);
  AddGroupMember(*FindTopicGroup(form.GroupList, "d"), "TFont");
  // FormShow builds both lists from this text and the group list, so the two must be filled before
  // it runs.
  form.TopicGroupsText = topicGroups;
  form.FormShow();
}

class TopicGroupsForm : public ::testing::Test {
 protected:
  // Message boxes are recorded in Asked() instead of shown; the delete test reads them back
  // through this pointer.
  void SetUp() override { dialogs_ = &UseHeadlessDialogs(); }
  HeadlessDialogs* dialogs_ = nullptr;
};

TEST_F(TopicGroupsForm, ShowsTheTopicsGroupsOnceSorted) {
  TTopicGroupsForm form;
  // The repeated "a" must come out once; what the topic doesn't name, c and d, lands in the other
  // list.
  Fill(form, "b;a;a");
  EXPECT_EQ(Entries(form.TopicGroups), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Entries(form.TopicGroupsList), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(form.TopicGroups.ItemIndex, 0);
  EXPECT_TRUE(form.AddTopicEnabled && form.DeleteTopicEnabled && form.ShowMembersVisible);
}

TEST_F(TopicGroupsForm, MovingEntriesBothWays) {
  TTopicGroupsForm form;
  Fill(form, "b");
  // With b already assigned this list holds a, c, d. Taking d out leaves a, c, so the selection
  // falls back to index 1, "c".
  form.TopicGroupsList.ItemIndex = 2;  // "d", the last entry
  form.AddTopicClick();
  EXPECT_EQ(form.TopicGroupsList.ItemIndex, 1);  // the entry before it
  EXPECT_EQ(form.TopicGroups.Items.Strings(form.TopicGroups.ItemIndex), "d");
  EXPECT_EQ(form.TopicGroupsText, "b;d");
  // The text is "b;d" here: the first pass removes b, the second d, which has moved up to index 0.
  for (int i = 0; i < 2; ++i) {
    form.TopicGroups.ItemIndex = 0;
    form.DeleteTopicClick();
  }
  EXPECT_EQ(form.TopicGroupsText, "");  // the only group left is removed too
  EXPECT_FALSE(form.DeleteTopicEnabled);
  EXPECT_EQ(Entries(form.TopicGroupsList), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(TopicGroupsForm, NewGroups) {
  TTopicGroupsForm form;
  Fill(form, "");
  struct Case {
    const char* typed;
    bool enabled;
  } cases[] = {{"  new  ", true}, {"a", false}, {" a", false}, {"   ", false}, {"", false}};
  // " a" is refused because the blanks are cut off before the name is looked up, and a name of
  // blanks counts as empty.
  for (const Case& c : cases) {
    form.NewGroup.Text = c.typed;
    form.NewGroupChange();
    EXPECT_EQ(form.AddGroupEnabled, c.enabled) << "'" << c.typed << "'";
  }
  // The last case left the field empty and the button disabled, so the name is entered again
  // before Return is pressed.
  form.NewGroup.Text = "  new  ";
  form.NewGroupChange();
  EXPECT_EQ(form.NewGroupHint, "new");
  EXPECT_TRUE(form.NewGroupKeyDown(kReturnKey));
  EXPECT_NE(FindTopicGroup(form.GroupList, "new"), nullptr);
  EXPECT_EQ(form.TopicGroupsList.Items.Strings(form.TopicGroupsList.ItemIndex), "new");
  EXPECT_EQ(form.NewGroup.Text, "");
  EXPECT_FALSE(form.AddGroupEnabled);
}

TEST_F(TopicGroupsForm, OnlyAnEmptyGroupCanBeDeleted) {
  TTopicGroupsForm form;
  Fill(form, "");
  form.TopicGroupsList.ItemIndex = 3;  // "d" has a member
  EXPECT_TRUE(form.TopicGroupsListKeyDown(kDeleteKey));
  ASSERT_EQ(dialogs_->Asked().size(), 1u);
  EXPECT_EQ(dialogs_->Asked()[0].Text, "Can't delete a Group unless it is empty");
  EXPECT_NE(FindTopicGroup(form.GroupList, "d"), nullptr);
  // The refused delete left d selected, so this shows d's members; its box is the second one
  // asked, index 1.
  form.ShowMembersClick();
  EXPECT_EQ(dialogs_->Asked()[1].Text, "Members of Topic Group: d\n\nTFont\n");
  form.TopicGroupsList.ItemIndex = 0;  // "a"
  form.DeleteGroupClick();
  EXPECT_EQ(FindTopicGroup(form.GroupList, "a"), nullptr);
  EXPECT_EQ(Entries(form.TopicGroupsList), (std::vector<std::string>{"b", "c", "d"}));
  // Index 0 now stands for b, which moved up into the place of a.
  EXPECT_EQ(form.TopicGroupsList.ItemIndex, 0);
}

// OK hands the copy and the text back and marks the project; Cancel changes nothing.
TEST_F(TopicGroupsForm, TheCommandWorksOnACopy) {
  MainThreadQueue::Instance().SetMainThread();
  GlobalsScope globals;
  TOpenProject project;
  AddTopicGroup(project.TopicGroupList, "a");
  std::string field = "a";
  TopicGroupsHooks().TopicGroupsField = [&field] { return field; };
  TopicGroupsHooks().SetTopicGroupsField = [&field](const std::string& t) { field = t; };
  // Cancel runs first: had it leaked b into the field, the OK pass would no longer open with "a"
  // alone.
  for (bool ok : {false, true}) {
    TopicGroupsHooks().ExecuteTopicGroupsDialog = [ok](TTopicGroupsForm& form) {
      EXPECT_EQ(Entries(form.TopicGroups), std::vector<std::string>{"a"});
      form.NewGroup.Text.assign(1, 'b');
      form.NewGroupChange();
      // Adding the group also selects it in the list of unassigned groups, which is why
      // AddTopicClick can move b without setting an index.
      form.AddGroupClick();
      form.AddTopicClick();
      return ok;
    };
    EditTopicGroupsClick();
    EXPECT_EQ(project.TopicGroupList.size(), ok ? 2u : 1u);
    EXPECT_EQ(field, ok ? "a;b" : "a");
    EXPECT_EQ(QuorvelForm->ProjectModified, ok);
  }
  // The hooks outlive this test and two of them hold a reference to the local field, so they are
  // replaced before it goes out of scope.
  TopicGroupsHooks() = TTopicGroupsHooks{};
}

}  // namespace
}  // namespace qv
