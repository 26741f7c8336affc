// Find across topics over a three-topic project with headless editors.
#include "desk/findtopics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desk/editcommands.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "model/rtfvisibletext.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

constexpr char kFontDescription[] =
    "A link: \\ul\\protect TFontName\\ul0\\protect0\\v TFontName\\v0  then {\\b caf\\'e9} noir, "
    "end.\\par";

// A template editor that records what it was asked to find.
class RecordingEditor : public THeadlessSectionEditor {
 public:
  bool FindEditorText(const std::string& text, bool wholeWord, bool matchCase,
                      bool backwards) override {
    asked = text + (wholeWord ? " words" : "") + (matchCase ? " case" : "") +
            (backwards ? " back" : "");
    return true;
  }
  std::string asked;
};

class FindTopics : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    ResetTopicPanel();
    FindState() = TFindState{};
    FindDlgState() = TFindDlgState{};
    FindHooks() = TFindHooks{};
    TAction templates;
    templates.Name = kViewTemplatesAction;
    QuorvelForm->Actions.Add(templates);
    AddFindActions();
    for (int slot = 0; slot < kSectionEditorCount; ++slot)
      TopicPanel().Editors[slot] = &editors_[slot];
    TTreeView& tree = QuorvelForm->TopicsTreeView;
    tree.OnChange = [](TTreeNode* node) { TopicsTreeViewChange(node); };
    font_ = AddTopic("TFont");
    font_->RecordAs<TSection>()->Overview.Text = "Sets the font\\par";
    font_->RecordAs<TSection>()->Description.Text = kFontDescription;
    fontName_ = AddTopic("FontName");
    fontName_->RecordAs<TSection>()->Description.Text = "the name of a font\\par";
    color_ = AddTopic("TColor");
    color_->RecordAs<TSection>()->CsSyntax.Text = "public Color Value;\\par";
    FindHooks().ExecuteFindDialog = [] { return true; };
  }
  void TearDown() override {
    ResetTopicPanel();
    FindHooks() = TFindHooks{};
  }

  TTreeNode* AddTopic(const char* name) {
    TTreeNode* node = QuorvelForm->TopicsTreeView.Items.Add(nullptr, name);
    node->SetRecord(std::make_unique<TSection>(4));
    return node;
  }
  // Find with the dialog's values; the focus was last in the tree.
  void Find(const std::string& text, int scope, bool backwards = false, bool words = false,
            bool matchCase = false) {
    TFindDlgState& d = FindDlgState();
    FindHooks().ExecuteFindDialog = [&d, text, scope, backwards, words, matchCase] {
      d.FindText = text;
      d.FindScope = scope;
      d.FindDirection = backwards ? 1 : 0;
      d.WordsCheck = words;
      d.CaseCheck = matchCase;
      return true;
    };
    FindMenuClick();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const DialogQuestion& q : dialogs_->Asked()) out.push_back(q.Text);
    return out;
  }
  TTreeNode* Selected() const { return QuorvelForm->TopicsTreeView.Selected(); }

  GlobalsScope globals_;
  HeadlessDialogs* dialogs_ = nullptr;
  THeadlessSectionEditor editors_[kSectionEditorCount];
  TTreeNode* font_ = nullptr;
  TTreeNode* fontName_ = nullptr;
  TTreeNode* color_ = nullptr;
};

TEST(MatchTopicName, FollowsTheTwoOptions) {
  struct Case {
    const char* name;
    const char* text;
    bool matchCase, words, match;
  } cases[] = {
      {"font", "Font", false, true, true},        {"FontName", "Font", false, true, false},
      {"FontName", "font", false, false, true},   {"FontName", "font", true, false, false},
      {"Font", "Font", true, true, true},         {"Font", "Fon", true, true, false},
      {"CAF\xC9", "caf\xE9", false, false, true},  // folded through the 1252 table
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchTopicName(c.name, c.text, c.matchCase, c.words), c.match)
        << c.name << " / " << c.text;
}

// A text that occurs nowhere: every topic once, then one message; both ways.
TEST_F(FindTopics, AMissVisitsEveryTopicOnceAndSaysSo) {
  for (bool backwards : {false, true}) {
    dialogs_->ClearAsked();
    QuorvelForm->TopicsTreeView.SetSelected(fontName_);
    FindControlEntered(TFindControl::Tree);
    Find("zebra", 1, backwards);
    EXPECT_EQ(FindState().TopicsSearched, 3) << backwards;
    EXPECT_EQ(Messages(), std::vector<std::string>{"Search string 'zebra' not found"});
    EXPECT_EQ(Selected(), fontName_);
  }
}

// Every selection change recomputes the edit commands; Find Next stays on
// while a Find left something to look for.
TEST_F(FindTopics, FindNextStaysOnAcrossSelectionChanges) {
  QuorvelForm->TopicsTreeView.SetSelected(font_);
  FindControlEntered(TFindControl::Tree);
  SelectionChange({&editors_[0], nullptr});
  EXPECT_FALSE(QuorvelForm->Actions.Enabled(kFindNextAction));
  Find("font", 0);
  SelectionChange({&editors_[0], nullptr});
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kFindNextAction));
}

// Find searches the tree of the shown tab.
TEST_F(FindTopics, SearchesTheTreeOfTheShownTab) {
  TTreeView& contents = QuorvelForm->ContentsTree;
  contents.Items.Add(nullptr, "Introduction");
  TTreeNode* fonts = contents.Items.Add(nullptr, "Fonts and colours");
  TreeEdit().ShownPage = TTreePage::Contents;
  Find("colours", 0);
  TreeEdit().ShownPage = TTreePage::Topics;
  EXPECT_EQ(contents.Selected(), fonts);
  EXPECT_TRUE(dialogs_->Asked().empty());
}

// Names only: each F3 goes on to the next topic whose name holds the text,
// wrapping at the end; backwards the other way round.
TEST_F(FindTopics, NamesOneAfterAnotherBothWays) {
  QuorvelForm->TopicsTreeView.SetSelected(font_);
  FindControlEntered(TFindControl::Tree);
  Find("font", 0);
  EXPECT_EQ(Selected(), font_);
  FindNextButtonClick();
  EXPECT_EQ(Selected(), fontName_);
  FindNextButtonClick();
  EXPECT_EQ(Selected(), font_);
  FindDlgState().FindDirection = 1;
  TopicPanel().SearchNode = font_;
  FindNextButtonClick();
  EXPECT_EQ(Selected(), font_);
  FindNextButtonClick();
  EXPECT_EQ(Selected(), fontName_);
  EXPECT_TRUE(dialogs_->Asked().empty());
}

// A match after a link and an accented letter in a bold group selects
// exactly the matched characters; letter case folds through 1252.
TEST_F(FindTopics, SelectsTheVisibleCharactersThatMatched) {
  QuorvelForm->TopicsTreeView.SetSelected(color_);
  FindControlEntered(TFindControl::Tree);
  Find("CAF\xC9 NOIR", 2);
  EXPECT_EQ(Selected(), font_);
  THeadlessSectionEditor& description = editors_[kDescriptionEditor];
  EXPECT_EQ(TopicPanel().CurrentEditor, &description);
  EXPECT_EQ(description.SelStart,
            static_cast<int>(SectionVisibleText(kFontDescription).find("caf\xE9 noir")));
  EXPECT_EQ(description.SelectedVisibleText(), "caf\xE9 noir");
  EXPECT_EQ(description.FocusCount, 1);
  // F3 goes on behind the match, which occurs nowhere else.
  FindNextButtonClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Search string 'CAF\xC9 NOIR' not found"});
}

// Only white space delimits words: "noir," is not the word "noir".
TEST_F(FindTopics, WholeWordsStopAtWhiteSpaceOnly) {
  Find("noir", 2, false, true);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Search string 'noir' not found"});
  dialogs_->ClearAsked();
  Find("end.", 2, false, true);
  EXPECT_TRUE(dialogs_->Asked().empty());
  EXPECT_EQ(editors_[kDescriptionEditor].SelectedVisibleText(), "end.");
}

// A match in a hidden editor selects the topic and says so; the focus stays.
TEST_F(FindTopics, AMatchInAHiddenEditor) {
  editors_[kCsSyntaxEditor].Shown = false;
  editors_[kCsExampleEditor].Shown = false;
  Find("Value", 2);
  EXPECT_EQ(Selected(), color_);
  ASSERT_EQ(dialogs_->Asked().size(), 1u);
  EXPECT_EQ(dialogs_->Asked()[0].Text, "Text found in hidden window.");
  EXPECT_EQ(dialogs_->Asked()[0].Caption, "Find Text");
  EXPECT_EQ(editors_[kCsSyntaxEditor].FocusCount, 0);
  EXPECT_EQ(TopicPanel().CurrentEditor, &editors_[kCsSyntaxEditor]);
  EXPECT_EQ(editors_[kCsSyntaxEditor].SelectedVisibleText(), "Value");
}

// F3 after the shown topic was deleted starts over at the first topic.
TEST_F(FindTopics, FindNextAfterTheShownTopicWasDeleted) {
  Find("Font", 1);
  EXPECT_EQ(Selected(), font_);
  QuorvelForm->TopicsTreeView.Items.Delete(font_);
  EXPECT_FALSE(TopicPanel().SearchNode);
  FindNextButtonClick();
  EXPECT_EQ(Selected(), fontName_);
  EXPECT_EQ(editors_[kDescriptionEditor].SelectedVisibleText(), "font");
  EXPECT_TRUE(dialogs_->Asked().empty());
}

// While the template editor is shown the focused editor searches itself.
TEST_F(FindTopics, TemplateModeUsesTheEditorsOwnSearch) {
  RecordingEditor templateEditor;
  TopicPanel().CurrentEditor = &templateEditor;
  QuorvelForm->Actions.SetChecked(kViewTemplatesAction, true);
  Find("<#link", 1, true, true, true);
  EXPECT_EQ(templateEditor.asked, "<#link words case back");
  EXPECT_EQ(Selected(), nullptr);
}

TEST_F(FindTopics, HistoryKeepsEachTextOnceNewestFirst) {
  TFindDlgState& d = FindDlgState();
  for (const char* text : {"a", "b", "a"}) {
    d.FindText = text;
    FindOkClick();
  }
  EXPECT_EQ(d.History, (std::vector<std::string>{"a", "b"}));
  d.FindText.clear();
  FindDlgFormActivate();
  EXPECT_FALSE(d.FindOkEnabled);
}

}  // namespace
}  // namespace qv
