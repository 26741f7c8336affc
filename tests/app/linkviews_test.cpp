// The link views in the main window: Back/Forward follow their history, the
// list groups' widgets drive the list commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/linkviews.h"
#include "app/mainwindow.h"
#include "desk/links.h"
#include "desk/listgroups.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {
namespace {

// Drives the link buttons and list widgets of a real main window and checks both the widgets and
// the state behind them. Choosing an entry from the Back menu selects its topic and moves the
// history on to Forward, while a click on Add carries typed text into the keyword list. History
// and lists are shared, so they are cleared at the start and end.
TEST(LinkViews, HistoryButtonsAndListWidgets) {
  GlobalsScope globals;
  TOpenProject project;
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ClearHistory();
  MainWindow window(*QuorvelForm);
  auto* views = window.findChild<LinkViews*>();
  ASSERT_NE(views, nullptr);
  ASSERT_NE(views->backButton(), nullptr);
  EXPECT_FALSE(views->backButton()->isEnabled());

  TTreeView& topics = QuorvelForm->TopicsTreeView;
  TTreeNode* a = topics.Items.AddChild(nullptr, "A&B");
  TTreeNode* b = topics.Items.AddChild(nullptr, "C");
  topics.SetSelected(a);
  // The entry is recorded while the first topic is still selected, so Back leads to the topic
  // being left.
  AddHistoryEntry(BackPopUp(), nullptr);
  topics.SetSelected(b);
  EXPECT_TRUE(views->backButton()->isEnabled());
  views->backButton()->menu()->popup({0, 0});  // fills the menu
  ASSERT_EQ(views->backButton()->menu()->actions().size(), 1);
  // Qt reads a single ampersand in menu text as a shortcut mark, so it is doubled to show
  // literally.
  EXPECT_EQ(views->backButton()->menu()->actions()[0]->text(), "A&&B");
  views->backButton()->menu()->actions()[0]->trigger();
  views->backButton()->menu()->hide();
  EXPECT_EQ(topics.Selected(), a);
  EXPECT_FALSE(views->backButton()->isEnabled());
  EXPECT_TRUE(views->forwardButton()->isEnabled());

  // Typing into the keyword entry enables Add; Add puts the line in the list.
  TListGroup& keywords = KeyWordGroup();
  keywords.List().Items.Clear();
  auto* entry = window.findChild<QComboBox*>("KeyWordEdit");
  auto* list = window.findChild<QListWidget*>("KeyWordList");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(list, nullptr);
  QPushButton* add = views->listButton(keywords, 0);
  ASSERT_NE(add, nullptr);
  entry->setEditText(QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_TRUE(add->isEnabled());
  add->click();
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("Caf\xC3\xA9"));
  // The list behind the widget holds Windows-1252, so the two UTF-8 bytes C3 A9 become the single
  // byte E9.
  EXPECT_EQ(keywords.List().Items[0], "Caf\xE9");
  EXPECT_FALSE(add->isEnabled());
  EXPECT_TRUE(views->listButton(keywords, 2)->isEnabled());
  ClearHistory();
  keywords.List().Items.Clear();
}

}  // namespace
}  // namespace qv
