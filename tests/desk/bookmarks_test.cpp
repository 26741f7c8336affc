// Bookmarks and topic IDs: toggling, going to, storing; proposing, finding
// and mapping IDs.
#include <gtest/gtest.h>

#include "../platform/tempfolder.h"
#include "desk/bookmarks.h"
#include "desk/topicids.h"
#include "platform/inifile.h"
#include "treefixture.h"

namespace qv {
namespace {

using testing::TreeEditTest;

// Drives the bookmark slots and the topic ID commands against a small topic tree, then reads back
// what they left in it. The fixtures create their topics in Build, and a test calls the desk
// functions as a menu row, button or key would. Results show in the selection, the glyph indexes,
// a section's TopicId and the project's modified flag. Where a command asks a question, the answer
// has to be pushed into the headless dialogs before the click. ProposeTopicId and TViewTopicIds
// are tested directly, without a tree.
class BookmarkTest : public TreeEditTest {
 protected:
  void Build() override {
    foo = Class("TFoo");
    color = Member(foo, KindProperty, "Color");
    Built();
  }
  // Reads one index from the hierarchy node and one from the contents node besides both of the
  // topic's own, so a single comparison shows whether a glyph change reached all three trees. The
  // node needs a section with both linked nodes, since they are dereferenced unchecked.
  static std::vector<int> Images(TTreeNode* n) {
    TSection& r = *NodeSection(n);
    return {n->ImageIndex(), n->SelectedIndex(), r.HierarchyNode->ImageIndex(),
            r.ContentsNode->SelectedIndex()};
  }
  TTreeNode *foo, *color;
};

TEST_F(BookmarkTest, ToggleMovesAndRemoves) {
  ToggleBookmark(color, 5);
  // A topic holds one slot at a time, so taking slot 3 empties slot 5.
  ToggleBookmark(color, 3);
  EXPECT_EQ(GetBookmark(5), nullptr);
  EXPECT_EQ(GetBookmark(3), color);
  // Slot 3 shows as image 4; -1 further down stands for no glyph.
  EXPECT_EQ(Images(color), (std::vector<int>{4, 4, 4, 4}));
  ToggleBookmark(foo, 3);  // the slot's old node loses its glyph
  EXPECT_EQ(Images(color), (std::vector<int>{-1, -1, -1, -1}));
  ToggleBookmark(foo, 3);
  EXPECT_EQ(GetBookmark(3), nullptr);
  EXPECT_EQ(Images(foo), (std::vector<int>{-1, -1, -1, -1}));
  // Slot 10 takes no bookmark, and asking for it gives nullptr.
  ToggleBookmark(foo, 10);
  EXPECT_EQ(GetBookmark(10), nullptr);
  BookmarkClick(2);  // no topic selected
  EXPECT_EQ(GetBookmark(2), nullptr);
}

TEST_F(BookmarkTest, GotoSelectsAndReloads) {
  ToggleBookmark(color, 1);
  int changes = 0;
  w().TopicsTreeView.OnChange = [&](TTreeNode*) { ++changes; };
  GotoBookmarkClick(1);
  EXPECT_EQ(w().TopicsTreeView.Selected(), color);
  // Drops the events of the first jump, so that the 2 expected below are those of the second click
  // alone.
  changes = 0;
  GotoBookmarkClick(1);  // the shown topic again: left and selected again
  EXPECT_EQ(changes, 2);
  GotoBookmarkClick(7);  // empty slot
  EXPECT_EQ(w().TopicsTreeView.Selected(), color);
  // Jumping around is navigation and must not make the project ask to be saved.
  EXPECT_FALSE(w().ProjectModified);
}

TEST_F(BookmarkTest, TheRowsReachTheSlotOfTheirTag) {
  w().TopicsTreeView.SetSelected(color);
  // The row's name is the constant with the slot digit appended, and that digit decides which slot
  // is reached. Execute returns false for a name it doesn't hold.
  EXPECT_TRUE(QuorvelForm->Actions.Execute(std::string(kToggleBookmarkAction) + "3"));
  EXPECT_EQ(GetBookmark(3), color);
  w().TopicsTreeView.SetSelected(foo);
  EXPECT_TRUE(QuorvelForm->Actions.Execute(std::string(kGotoBookmarkAction) + "3"));
  EXPECT_EQ(w().TopicsTreeView.Selected(), color);
  EXPECT_FALSE(QuorvelForm->Actions.Execute("NoSuchRow"));
}

TEST_F(BookmarkTest, SettingsRoundTripLosesARenamedTopic) {
  testing::TempFolder tmp;
  const std::string file = tmp.Path() + "/p.ini";
  // Builds the stored name by walking up the parents and putting each text in front with a dot:
  // Color, then Properties.Color, then TFoo.Properties.Color.
  auto path = [](const TTreeNode* n) {
    std::string p = n->Text();
    for (n = n->Parent(); n != nullptr; n = n->Parent()) p = n->Text() + "." + p;
    return p;
  };
  ToggleBookmark(foo, 0);
  ToggleBookmark(color, 3);
  {
    TIniFile ini(file);
    // Slot 9 is empty, so saving has to remove this entry; otherwise a later load would still find
    // it.
    ini.WriteString("BookMarks", "BookMark9", "stale");
    SaveBookmarks(ini, path);
    EXPECT_EQ(ini.ReadString("BookMarks", "BookMark3", ""), "TFoo.Properties.Color");
    EXPECT_FALSE(ini.ValueExists("BookMarks", "BookMark9"));
    ini.UpdateFile();
  }
  // Toggling the same topics again empties both slots, so whatever a load puts back can come only
  // from the file.
  ToggleBookmark(foo, 0);
  ToggleBookmark(color, 3);
  // Both stored paths begin with TFoo. After the rename neither leads to a topic and the slots
  // stay empty; with the old name back, the same ini finds both.
  EXPECT_TRUE(TopicsTreeViewEdited(w().TopicsTreeView, foo, "TBar"));
  TIniFile ini(file);
  LoadBookmarks(ini, w().TopicsTreeView);
  EXPECT_EQ(GetBookmark(0), nullptr);
  EXPECT_EQ(GetBookmark(3), nullptr);
  EXPECT_TRUE(TopicsTreeViewEdited(w().TopicsTreeView, foo, "TFoo"));
  LoadBookmarks(ini, w().TopicsTreeView);
  EXPECT_EQ(GetBookmark(0), foo);
  EXPECT_EQ(GetBookmark(3), color);
  EXPECT_EQ(color->ImageIndex(), 4);
}

// The maximum is passed in and out. With 1, 2 and 4 used the gap 3 is proposed and the maximum
// stays 4; with 1 to 4 used the proposal is 5 and the maximum rises to 5. Zero and negative
// numbers don't count as used, so {0, -3, 1} gives 2.
TEST(ProposeTopicId, LowestFreeElseAboveTheMaximum) {
  struct Case {
    std::vector<std::int32_t> used;
    int max, proposal, maxAfter;
  };
  const Case cases[] = {
      {{1, 2, 4}, 4, 3, 4},
      {{1, 2, 3, 4}, 4, 5, 5},
      {{2000000000}, 2000000000, 1, 2000000000},
      {{}, 0, 1, 1},
      {{0, -3, 1}, 1, 2, 2},
      {{1, 2, 3, 4, 5}, 4, 6, 6},  // an ID above a stale maximum is still in use
  };
  for (const Case& k : cases) {
    int max = k.max;
    EXPECT_EQ(ProposeTopicId(k.used, max), k.proposal);
    EXPECT_EQ(max, k.maxAfter);
  }
}

TEST_F(TreeEditTest, TopicIdFieldProposesAndFilters) {
  TTreeNode* a = Class("A");
  TTreeNode* b = Class("B");
  NodeSection(a)->TopicId = 1;
  NodeSection(b)->TopicId = 2;
  w().MaxTopicId = 2;
  TEdit field;
  TopicIdButtonClick(field);
  EXPECT_EQ(field.Text, "3");
  EXPECT_EQ(w().MaxTopicId, 3);
  EXPECT_TRUE(w().ProjectModified);
  // The button proposes only into an empty field, so a second click can't replace an ID already
  // there.
  TopicIdButtonClick(field);  // a filled field stays
  EXPECT_EQ(field.Text, "3");
  // The return value says whether the key may go through; the handler doesn't insert the digit
  // itself, so the text is still "3" afterwards.
  EXPECT_TRUE(TopicIdKeyPress('7', field));
  EXPECT_FALSE(TopicIdKeyPress('x', field));
  EXPECT_EQ(field.Text, "3");
  // The point is refused as a character but empties the field, whereas 'x' is refused and changes
  // nothing.
  EXPECT_FALSE(TopicIdKeyPress('.', field));
  EXPECT_EQ(field.Text, "");
  EXPECT_TRUE(FindTopicIdKeyAccepted('.'));
  EXPECT_FALSE(FindTopicIdKeyAccepted('-'));
}

class FindTest : public TreeEditTest {
 protected:
  void Build() override {
    int page = 12;
    for (const char* name : {"A", "B", "C"}) {
      TTreeNode* n = Class(name);
      NodeSection(n)->TopicNumber = page;
      // IDs become 120, 150 and 190, so no page number equals an ID and a search that used the
      // wrong field would miss.
      NodeSection(n)->TopicId = page * 10;
      page += page == 12 ? 3 : 4;  // 12, 15, 19
    }
    Built();
  }
  TTreeNode* Node(const char* name) { return w().TopicsTreeView.Items.FindTopLevel(name); }
};

TEST_F(FindTest, FindByPageNumber) {
  struct Case {
    const char* entry;
    const char* selected;  // nullptr: none
    const char* message;   // nullptr: none
  };
  // Page 17 lies between B at 15 and C at 19, so B is taken. Page 5 comes before the first topic
  // and still selects A, while 25 is past the last one and selects nothing. The last entry is all
  // digits but too large for a 32-bit integer.
  const Case cases[] = {
      {"17", "B", "Topic # not found: previous topic selected"},
      {"19", "C", nullptr},
      {"25", nullptr, "Topic # not found"},
      {"5", "A", "Topic # not found: previous topic selected"},
      {"x", nullptr, "'x' is not a valid integer value"},
      {"99999999999", nullptr, "'99999999999' is not a valid integer value"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    // Clearing the selection and the recorded questions keeps the result of one row from
    // satisfying the next.
    w().TopicsTreeView.SetSelected(nullptr);
    dialogs_->ClearAsked();
    dialogs_->PushInput(std::string(k.entry));
    FindTopicIdClick();
    EXPECT_EQ(w().TopicsTreeView.Selected(), k.selected ? Node(k.selected) : nullptr);
    const auto asked = dialogs_->Asked();
    // The input box counts as one question and a message as the second. The check is an ASSERT
    // because asked[1] is read below.
    ASSERT_EQ(asked.size(), k.message ? 2u : 1u);
    EXPECT_EQ(asked[0].Caption, "Find Topic #");
    if (k.message) {
      EXPECT_EQ(asked[1].Text, k.message);
    }
  }
}

TEST_F(FindTest, FindById) {
  dialogs_->PushInput(std::string("150"));
  FindTopicId1Click();
  EXPECT_EQ(w().TopicsTreeView.Selected(), Node("B"));
  // An empty entry moves the selection from B to A.
  dialogs_->PushInput(std::string(""));
  FindTopicId1Click();
  EXPECT_EQ(w().TopicsTreeView.Selected(), Node("A"));
  dialogs_->ClearAsked();
  dialogs_->PushInput(std::string("4"));
  FindTopicId1Click();
  EXPECT_EQ(dialogs_->Asked().back().Text, "Topic ID not found");
  dialogs_->PushInput(std::nullopt);  // Cancel
  FindTopicId1Click();
  EXPECT_EQ(w().TopicsTreeView.Selected(), Node("A"));
}

TEST_F(FindTest, IdMapCancelThenOk) {
  bool ok = false;
  // Stands in for the modal window: it edits the rows and returns what the user's OK or Cancel
  // would. Capturing ok by reference lets the same edits run twice, first discarded and then
  // written to the sections.
  TopicIdDialogs().ShowMap = [&](TViewTopicIds& view) {
    EXPECT_EQ(view.Rows().size(), 3u);
    EXPECT_FALSE(view.DeleteIdEnabled());
    view.Rows()[0].Selected = true;
    view.Rows()[2].Selected = true;
    EXPECT_TRUE(view.DeleteIdEnabled());
    // Deleting the IDs of A and C takes their rows out of the list, so Rows()[0] is now B. After
    // OK the two deleted topics have TopicId 0.
    view.DeleteIdClick();
    view.Rows()[0].Id = "7";
    view.ColumnClick(0);
    EXPECT_EQ(view.Rows()[0].Topic, "B");
    return ok;
  };
  TopicIDMapClick();
  EXPECT_EQ(NodeSection(Node("A"))->TopicId, 120);
  EXPECT_EQ(NodeSection(Node("C"))->TopicId, 190);
  EXPECT_FALSE(w().ProjectModified);
  ok = true;
  TopicIDMapClick();
  EXPECT_EQ(NodeSection(Node("A"))->TopicId, 0);
  EXPECT_EQ(NodeSection(Node("B"))->TopicId, 7);
  EXPECT_EQ(NodeSection(Node("C"))->TopicId, 0);
  EXPECT_TRUE(w().ProjectModified);
  // The hooks outlive the test, while the lambda refers to its local ok.
  TopicIdDialogs() = {};
}

TEST(ViewTopicIds, SortsByNumberOrText) {
  TViewTopicIds view;
  auto& rows = view.Rows();
  rows = {{"10", "b", {}, false}, {"9", "a", {}, false}, {"x", "C", {}, false}};
  // Column 0 sorts by value: 9 comes before 10, which a text sort would reverse, and "x", being no
  // number, goes first. In column 1 the capital C sorts ahead of a and b.
  view.ColumnClick(0);
  EXPECT_EQ(rows[0].Id, "x");
  EXPECT_EQ(rows[1].Id, "9");
  view.ColumnClick(1);
  EXPECT_EQ(rows[0].Topic, "C");  // exact comparison
  view.SelectAllClick();
  view.DeleteIdClick();
  EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace qv
