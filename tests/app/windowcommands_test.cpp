// Every command of the main window within reach: each action row has a
// QAction that a menu, a tool bar, a context menu or a key reaches, and no
// key serves two commands where both would be live at once.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "../import/treedump.h"
#include "../platform/tempfolder.h"
#include "app/bulletform.h"
#include "app/deletedformdialog.h"
#include "app/finddlg.h"
#include "app/insertfieldfrm.h"
#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "app/templatespageview.h"
#include "app/topicgroupsdlg.h"
#include "app/topicidsdialog.h"
#include "app/treemodel.h"
#include "app/richedit/sectioneditor.h"
#include "desk/deletedform.h"
#include "desk/editcommands.h"
#include "desk/findtopics.h"
#include "desk/generatecommands.h"
#include "desk/insertfield.h"
#include "desk/links.h"
#include "desk/templatestab.h"
#include "desk/topicgroupsform.h"
#include "desk/topicids.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "desk/projectfile.h"
#include "desk/treeedit.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/scopes.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

class WindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
  }
  GlobalsScope globals_;
  TOpenProject project_;
};

void Collect(QMenu* menu, std::set<QAction*>& into) {
  if (menu == nullptr) return;
  for (QAction* a : menu->actions()) {
    if (!into.insert(a).second) continue;
    Collect(a->menu(), into);
  }
}

// The actions a user can reach by pointer: the menu bar, the tool bars with
// their drop-downs, the window's context menus.
std::set<QAction*> ReachableByPointer(MainWindow& window) {
  std::set<QAction*> all;
  for (QAction* a : window.menuBar()->actions()) {
    all.insert(a);
    Collect(a->menu(), all);
  }
  for (QToolBar* bar : window.findChildren<QToolBar*>()) {
    for (QAction* a : bar->actions()) {
      all.insert(a);
      Collect(a->menu(), all);
    }
    for (QToolButton* b : bar->findChildren<QToolButton*>()) {
      if (b->defaultAction() != nullptr) all.insert(b->defaultAction());
      Collect(b->menu(), all);
    }
  }
  for (QMenu* menu : window.contextMenus()) Collect(menu, all);
  return all;
}

// Where a key of the action is live: the widgets it is bound to (a menu
// counts through the menu bar only for window-wide keys).
struct KeyScope {
  bool windowWide = false;
  bool children = false;
  std::set<QWidget*> widgets;
};

KeyScope ScopeOf(QAction* a) {
  KeyScope s;
  const Qt::ShortcutContext c = a->shortcutContext();
  s.windowWide = c == Qt::WindowShortcut || c == Qt::ApplicationShortcut;
  s.children = c == Qt::WidgetWithChildrenShortcut;
  for (QObject* o : a->associatedObjects()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr || qobject_cast<QMenu*>(w) != nullptr || qobject_cast<QMenuBar*>(w) != nullptr)
      continue;
    s.widgets.insert(w);
  }
  return s;
}

bool Covers(const KeyScope& outer, QWidget* w) {
  for (QWidget* o : outer.widgets)
    if (o == w || (outer.children && o->isAncestorOf(w))) return true;
  return false;
}

bool Overlap(const KeyScope& a, const KeyScope& b) {
  if (a.windowWide || b.windowWide) return true;
  for (QWidget* w : b.widgets)
    if (Covers(a, w)) return true;
  for (QWidget* w : a.widgets)
    if (Covers(b, w)) return true;
  return false;
}

bool Live(QAction* a) {
  const KeyScope s = ScopeOf(a);
  return s.windowWide || !s.widgets.empty();
}

TEST_F(WindowCommands, EveryRowIsWithinReachAndNoKeyServesTwoCommands) {
  MainWindow window(*QuorvelForm);
  BuildVersionMenus();
  const std::set<QAction*> pointer = ReachableByPointer(window);
  // A tool button of its own (the colour picker, the history buttons) stands
  // for its row under the row's name.
  std::set<QString> buttons;
  for (QToolBar* bar : window.findChildren<QToolBar*>())
    for (QToolButton* b : bar->findChildren<QToolButton*>()) buttons.insert(b->objectName());
  std::string missing;
  for (const auto& row : QuorvelForm->Actions.Rows()) {
    if (buttons.count(QString::fromStdString(row->Name)) != 0) continue;
    QAction* a = window.action(row->Name);
    const bool byKey = a != nullptr && !a->shortcut().isEmpty() && Live(a);
    if (a == nullptr || (pointer.count(a) == 0 && !byKey)) missing += row->Name + " ";
  }
  EXPECT_EQ(missing, "") << "commands out of reach";

  std::set<QAction*> keyed;
  for (QAction* a : window.findChildren<QAction*>())
    if (!a->shortcut().isEmpty() && Live(a)) keyed.insert(a);
  std::string clashes;
  for (QAction* a : keyed)
    for (QAction* b : keyed)
      if (a < b && a->shortcut() == b->shortcut() && Overlap(ScopeOf(a), ScopeOf(b)))
        clashes += a->shortcut().toString().toStdString() + ": " + a->objectName().toStdString() +
                   " / " + b->objectName().toStdString() + "; ";
  EXPECT_EQ(clashes, "") << "keys that reach two commands at once";
}

// Where a row's key is live, in words: the whole window, the widgets it is
// bound to (with their children or alone), or the trees' own key handling.
std::string KeyPlace(QAction* a) {
  if (a == nullptr) return "no action";
  if (a->shortcut().isEmpty()) return "the trees' key handling";
  const KeyScope s = ScopeOf(a);
  if (s.windowWide) return "window";
  std::vector<std::string> names;
  for (QWidget* w : s.widgets)
    if (!w->objectName().isEmpty()) names.push_back(w->objectName().toStdString());
  std::sort(names.begin(), names.end());
  std::string place = s.children ? "in" : "on";
  for (const std::string& n : names) place += " " + n;
  return place;
}

// A widget where the key of `a` is live and that takes no such key itself:
// a tree for the tree pages, a tab bar for the other pages.
QWidget* FocusFor(MainWindow& window, QAction* a) {
  const KeyScope s = ScopeOf(a);
  if (s.windowWide) return window.topicsView();
  if (!s.children) return s.widgets.empty() ? nullptr : *s.widgets.begin();
  for (QWidget* w : s.widgets)
    if (w->isAncestorOf(window.topicsView())) return window.topicsView();
  for (QWidget* w : s.widgets)
    if (auto* pages = qobject_cast<QTabWidget*>(w)) return pages->tabBar();
  return nullptr;
}

// Every key runs the command of its row, named in one place: the keys of the
// rows (where each is live is in the fixture) and the window's own keys (F7,
// F8, F9 anywhere, F1 in the message log).
TEST_F(WindowCommands, EachKeyRunsTheCommandOfItsRow) {
  MainWindow window(*QuorvelForm);
  BuildVersionMenus();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  std::string keys;
  for (const auto& row : QuorvelForm->Actions.Rows()) {
    if (row->ShortCut.empty()) continue;
    keys += row->ShortCut + "\t" + row->Name + "\t" + KeyPlace(window.action(row->Name)) + "\n";
  }
  EXPECT_TRUE(testing::MatchesGolden(keys, std::string(QV_FIXTURES_DIR) + "/app/window-keys.txt"));

  // Every row runs a command of its own but the sub-menus' heads, the colour
  // picker (a tool button with its own drop-down) and the items that do
  // nothing here.
  std::vector<std::string> silent;
  for (const auto& row : QuorvelForm->Actions.Rows())
    if (!row->OnExecute) silent.push_back(row->Name);
  EXPECT_EQ(silent, (std::vector<std::string>{kVclVersion, kDotNetVersions, kHelpOnHtmlHelp,
                                              kHtmlTagReference, kFindErrorTopic, kReplaceMenu,
                                              kColorPickerButton}));

  // Each row records its name when its command runs; every row can run.
  std::vector<std::string> ran;
  std::vector<std::string> keyed;
  for (const auto& row : QuorvelForm->Actions.Rows()) {
    TAction recorded = *row;
    recorded.Enabled = true;
    recorded.Visible = true;
    recorded.OnExecute = [&ran, name = row->Name] { ran.push_back(name); };
    if (!row->ShortCut.empty()) keyed.push_back(row->Name);
    QuorvelForm->Actions.Add(std::move(recorded));
  }
  // The focus may change which commands are enabled: the row stays enabled.
  auto press = [&ran](QWidget* focus, const QKeyCombination& key, const std::string& row) {
    ran.clear();
    focus->setFocus();
    QuorvelForm->Actions.SetEnabled(row, true);
    QTest::keyClick(focus, key.key(), key.keyboardModifiers());
    return ran;
  };
  for (const std::string& name : keyed) {
    QAction* a = window.action(name);
    ASSERT_NE(a, nullptr) << name;
    if (a->shortcut().isEmpty()) continue;  // Del and F2: the trees' own keys
    QWidget* focus = FocusFor(window, a);
    ASSERT_NE(focus, nullptr) << name;
    EXPECT_EQ(press(focus, a->shortcut()[0], name), std::vector<std::string>{name})
        << a->shortcut().toString().toStdString() << " on " << focus->objectName().toStdString();
  }
  const struct {
    Qt::Key key;
    const char* row;
  } windowKeys[] = {
      {Qt::Key_F7, kPreviousWindow}, {Qt::Key_F8, kNextWindow}, {Qt::Key_F9, kGenWinHelpAction}};
  for (const auto& k : windowKeys)
    EXPECT_EQ(press(window.topicsView(), k.key, k.row), std::vector<std::string>{k.row}) << k.row;
  // F1 in the log runs What's this? also while its menu item is off.
  window.errorLogView()->setFocus();
  QuorvelForm->Actions.SetEnabled(kWhatsThis, false);
  ran.clear();
  QTest::keyClick(window.errorLogView(), Qt::Key_F1);
  EXPECT_EQ(ran, std::vector<std::string>{kWhatsThis});
}

std::vector<std::string> ShownItems(QMenu* menu) {
  std::vector<std::string> names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isVisible()) names.push_back(a->objectName().toStdString());
  return names;
}

// The keys follow the focus: Ctrl+A and Insert add a class in a tree, Ctrl+A
// selects all in a section editor; Ctrl+Alt+T shows the templates and back;
// a right-click on a class shows the tree menu with its commands.
TEST_F(WindowCommands, KeysAndTheTreeMenuFollowTheFocus) {
  MainWindow window(*QuorvelForm);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  QTreeView* view = window.topicsView();
  auto typeInTree = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
    view->setFocus();
    QTest::keyClick(view, key, mods);
    // The new class's label edit: Esc keeps its name.
    if (QWidget* editor = QApplication::focusWidget(); editor != nullptr && editor != view)
      QTest::keyClick(editor, Qt::Key_Escape);
  };
  typeInTree(Qt::Key_A, Qt::ControlModifier);
  typeInTree(Qt::Key_Insert, Qt::NoModifier);
  ASSERT_EQ(topics.Items.Count(), 2);
  EXPECT_EQ(topics.Items.GetFirstNode()->Text(), "NewComponent1");

  SectionEditor* editor = window.sectionEditor("OverviewSectionRtf");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isEnabled());
  editor->setFocus();
  QTest::keyClicks(editor, "some text");
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(editor->textCursor().selectedText(), "some text");
  EXPECT_EQ(topics.Items.Count(), 2);

  QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(window.editPage()->currentIndex(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(window.editPage()->currentIndex(), 0);

  auto* menu = window.findChild<QMenu*>(kTreePopup);
  ASSERT_NE(menu, nullptr);
  const QModelIndex cls = window.topicsModel()->indexOf(topics.Items.GetFirstNode());
  emit view->customContextMenuRequested(view->visualRect(cls).center());
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(topics.Selected(), topics.Items.GetFirstNode());
  const std::vector<std::string> shown = ShownItems(menu);
  for (const char* name : {kAddComponent, kInsertAddPropertyAction, kDuplicateClassAction,
                           kRestorePMEnodes, kEditExcludeTopicAction, kGlyphAdd})
    EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
  menu->close();

  // F1 outside the message log opens the help.
  struct Launcher : THelpLauncher {
    std::vector<int> shown;
    void ShowContext(int context) override { shown.push_back(context); }
  } launcher;
  SetHelpLauncher(&launcher);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F1);
  SetHelpLauncher(nullptr);
  EXPECT_EQ(launcher.shown, std::vector<int>{0});
}

// The expanded rows follow the nodes' marks: Expand All opens them, and a
// change made between BeginUpdate and EndUpdate (an import) keeps them open.
TEST_F(WindowCommands, ExpandedRowsFollowTheCommandsAndSurviveARebuild) {
  MainWindow window(*QuorvelForm);
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  TTreeNode* cls = topics.Items.Add(nullptr, "TFoo");
  TTreeNode* group = topics.Items.AddChild(cls, "Properties");
  topics.Items.AddChild(group, "Color");
  QTreeView* view = window.topicsView();
  TreeModel* model = window.topicsModel();
  TreeEdit().FocusedTree = &topics;
  window.action(kExpandAll)->trigger();
  EXPECT_TRUE(view->isExpanded(model->indexOf(cls)));
  EXPECT_TRUE(view->isExpanded(model->indexOf(group)));
  view->collapse(model->indexOf(group));
  EXPECT_FALSE(group->Expanded());
  {
    TUpdateScope update(topics.Items);
    topics.Items.Add(nullptr, "TBar");
  }
  EXPECT_TRUE(view->isExpanded(model->indexOf(cls)));
  EXPECT_FALSE(view->isExpanded(model->indexOf(group)));
  TreeEdit().FocusedTree = nullptr;
}

// The window fits a 1024 by 768 screen, and shows the tree tabs in full
// there on a first start (no stored placement).
TEST_F(WindowCommands, TheWindowFitsASmallScreen) {
  MainWindow window(*QuorvelForm);
  const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
  EXPECT_LE(least.width(), 1000);
  EXPECT_LE(least.height(), 700);
  EXPECT_GE(window.width(), least.width());
  // A first start on a 1024 by 768 screen.
  window.resize(1000, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(20);
  QTabBar* tabs = window.treePages()->tabBar();
  EXPECT_GE(tabs->width(), tabs->tabRect(tabs->count() - 1).right()) << "tree tabs behind arrows";
}

// The topic ID field takes digits only, and its button proposes a free ID.
TEST_F(WindowCommands, TheTopicIdFieldTakesDigitsAndProposesAFreeId) {
  MainWindow window(*QuorvelForm);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  window.topicsView()->setFocus();
  QTest::keyClick(window.topicsView(), Qt::Key_Insert);
  if (QWidget* label = QApplication::focusWidget(); label != window.topicsView())
    QTest::keyClick(label, Qt::Key_Escape);
  ASSERT_NE(topics.Selected(), nullptr);
  auto* field = window.findChild<QLineEdit*>("TopicId");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isEnabled());
  field->setFocus();
  QTest::keyClicks(field, "12ab3");
  EXPECT_EQ(field->text(), "123");
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "");
  auto* propose = field->findChild<QAction*>("TopicIdButton");
  ASSERT_NE(propose, nullptr);
  EXPECT_TRUE(propose->isVisible());
  propose->trigger();
  EXPECT_EQ(field->text(), "1");
  EXPECT_EQ(TopicPanel().TopicId.Text, "1");
  EXPECT_FALSE(propose->isVisible());
}

// A class of the project, selected: its editors take text.
TTreeNode* AddSelectedClass(MainWindow& window) {
  window.topicsView()->setFocus();
  QTest::keyClick(window.topicsView(), Qt::Key_Insert);
  if (QWidget* label = QApplication::focusWidget(); label != window.topicsView())
    QTest::keyClick(label, Qt::Key_Escape);
  return QuorvelForm->TopicsTreeView.Selected();
}

// The tool buttons the command and editor bars offer run their commands:
// Bullets switches bullet numbering; Link, Find Next and View Html Contents
// sit on the command bar; the View Help File items form one sub-menu.
TEST_F(WindowCommands, TheToolButtonsRunTheirCommands) {
  MainWindow window(*QuorvelForm);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_NE(AddSelectedClass(window), nullptr);
  SectionEditor* editor = window.sectionEditor("DescriptionSectionRtf");
  ASSERT_NE(editor, nullptr);
  editor->setFocus();
  QTest::keyClicks(editor, "first");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "second");
  QAction* bullets = window.action(kBulletParaAction);
  ASSERT_NE(bullets, nullptr);
  ASSERT_TRUE(bullets->isEnabled());
  bullets->trigger();
  EXPECT_TRUE(editor->HasBullet());
  EXPECT_TRUE(bullets->isChecked());
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  // The bullet reaches the stored text and comes back from it.
  const std::string rtf = editor->SaveRtf();
  EXPECT_NE(rtf.find("\\pntext"), std::string::npos) << rtf;
  SectionEditor reread;
  reread.LoadRtf(rtf);
  reread.moveCursor(QTextCursor::End);
  EXPECT_TRUE(reread.HasBullet());
  // Off again for the whole selection; Undo takes a bullet back.
  editor->selectAll();
  bullets->trigger();
  EXPECT_FALSE(editor->HasBullet());
  EXPECT_FALSE(bullets->isChecked());
  editor->moveCursor(QTextCursor::Start);
  bullets->trigger();
  EXPECT_TRUE(editor->HasBullet());
  editor->moveCursor(QTextCursor::End);
  EXPECT_FALSE(editor->HasBullet()) << "only the caret's paragraph";
  window.action(kUndoAction)->trigger();
  editor->moveCursor(QTextCursor::Start);
  EXPECT_FALSE(editor->HasBullet());

  auto* bar = window.findChild<QToolBar*>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  for (const char* name : {kLinkButton, kFindAction, kFindNextAction, kViewHtmlAction}) {
    QAction* a = window.action(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_TRUE(bar->actions().contains(a)) << name;
  }
  // Link follows the editor: enabled in a rich section editor.
  EXPECT_TRUE(window.action(kLinkButton)->isEnabled());

  auto* help = window.menuBar()->findChild<QMenu*>("HelpPopupMenu");
  ASSERT_NE(help, nullptr);
  auto* viewHelp = help->findChild<QMenu*>("ViewHelpFileMenu");
  ASSERT_NE(viewHelp, nullptr);
  EXPECT_EQ(ShownItems(viewHelp),
            (std::vector<std::string>{kViewHelpDelphi1, kViewHelpBcb1, kViewHelpCs1,
                                      kViewHelpNormal1, kViewHelpCombined1}));
  const std::vector<std::string> top = ShownItems(help);
  EXPECT_EQ(std::find(top.begin(), top.end(), kViewHelpBcb1), top.end());
}

// Every dialog's Help button and F1 open its page and leave the dialog open.
TEST_F(WindowCommands, TheDialogsHelpButtonsAndF1OpenTheirPages) {
  struct Launcher : THelpLauncher {
    std::vector<int> shown;
    void ShowContext(int context) override { shown.push_back(context); }
  } launcher;
  SetHelpLauncher(&launcher);
  TTopicGroupsForm groups;
  TViewTopicIds ids;
  TInsertFieldFrm fields;
  TStringList deletedNames;
  TDeletedForm deleted(deletedNames);
  struct Row {
    std::unique_ptr<QDialog> dialog;
    int context;
  };
  Row rows[] = {
      {std::make_unique<TopicGroupsDialog>(groups), kTopicGroupsHelp},
      {std::make_unique<TopicIdsDialog>(ids), kTopicIdMapHelp},
      {std::make_unique<TInsertFieldDialog>(fields), kInsertFieldHelp},
      {std::make_unique<TFindDlg>(), kFindHelp},
      {std::make_unique<DeletedForm>(deleted), kDeletedTopicsHelpContext},
      {std::make_unique<TBulletForm>(), kBulletHelp},
  };
  for (Row& row : rows) {
    QDialog* dialog = row.dialog.get();
    const std::string name = dialog->objectName().toStdString();
    QPushButton* button = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text().remove('&') == "Help") button = b;
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isEnabled()) << name;
    // The offscreen platform delivers no shortcuts: the key is checked on the
    // button, which a display's F1 presses.
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::Key_F1)) << name;
    dialog->show();
    launcher.shown.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(launcher.shown, std::vector<int>{row.context}) << name;
    EXPECT_TRUE(dialog->isVisible()) << name;
    dialog->hide();
  }
  SetHelpLauncher(nullptr);
}

// The See Also / Keywords tab: each list in its labelled box, its buttons
// beside it, and the list wide enough to read at 1024 by 768.
TEST_F(WindowCommands, TheListButtonsSitBesideTheirLists) {
  MainWindow window(*QuorvelForm);
  window.resize(1000, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* misc = window.findChild<QWidget*>("MiscTab");
  ASSERT_NE(misc, nullptr);
  window.pageControl()->setCurrentWidget(misc);
  QTest::qWait(20);
  struct Group {
    const char* box;
    const char* title;
    const char* list;
    const char* buttons[3];
  };
  const Group groups[] = {
      {"SeeAlsoBox",
       "See Also Topics",
       "SeeAlsoList",
       {"AddSeeAlso", "ReplaceSeeAlso", "DeleteSeeAlso"}},
      {"KeyWordBox", "Keywords", "KeyWordList", {"AddKeyWord", "ReplaceKeyWord", "DeleteKeyWord"}},
  };
  for (const Group& g : groups) {
    auto* box = window.findChild<QGroupBox*>(g.box);
    ASSERT_NE(box, nullptr) << g.box;
    EXPECT_EQ(box->title().toStdString(), g.title);
    auto* list = box->findChild<QListWidget*>(g.list);
    ASSERT_NE(list, nullptr) << g.list;
    const QRect l(list->mapTo(misc, QPoint(0, 0)), list->size());
    EXPECT_GE(l.width(), 150) << g.list;
    for (const char* name : g.buttons) {
      auto* b = box->findChild<QPushButton*>(name);
      ASSERT_NE(b, nullptr) << name;
      const QRect r(b->mapTo(misc, QPoint(0, 0)), b->size());
      EXPECT_GE(r.left(), l.right()) << name << " beside " << g.list;
      EXPECT_LE(r.left() - l.right(), 40) << name;
      EXPECT_GE(r.top(), l.top()) << name;
      EXPECT_LE(r.bottom(), l.bottom()) << name;
    }
  }
  // No list of that name but the topic's groups field.
  EXPECT_EQ(window.findChild<QListWidget*>("TopicGroups"), nullptr);
}

// The topic's groups: a field on the see-also box whose button opens the
// topic groups dialog; what the dialog chose shows in the field.
TEST_F(WindowCommands, TheGroupsFieldOpensTheTopicGroupsDialog) {
  MainWindow window(*QuorvelForm);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* field = window.findChild<QLineEdit*>("TopicGroups");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(window.findChild<QGroupBox*>("SeeAlsoBox")->isAncestorOf(field));
  auto* button = field->findChild<QAction*>("TopicGroupsButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip().toStdString(), "Edit Topic Groups");
  ASSERT_NE(AddSelectedClass(window), nullptr);
  EXPECT_TRUE(field->isEnabled());
  QuorvelForm->ProjectModified = false;
  std::string shownText;
  TTopicGroupsHooks saved = TopicGroupsHooks();
  TopicGroupsHooks().ExecuteTopicGroupsDialog = [&shownText](TTopicGroupsForm& form) {
    shownText = form.TopicGroupsText;
    form.TopicGroupsText = "Basics;Drawing";
    return true;
  };
  field->setFocus();
  QTest::keyClicks(field, "Basics");
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  button->trigger();
  TopicGroupsHooks() = saved;
  EXPECT_EQ(shownText, "Basics");
  EXPECT_EQ(field->text().toStdString(), "Basics;Drawing");
  EXPECT_EQ(TopicPanel().TopicGroups.Text, "Basics;Drawing");
}

// A template editor is one: its own menu with Insert Field and no link or
// bitmap items, and its Undo leaves the project's modified mark alone.
TEST_F(WindowCommands, TemplateEditorsHaveTheirOwnMenuAndUndo) {
  testing::TempFolder root;
  std::filesystem::create_directories(root / "Web");
  ASSERT_TRUE(WriteFileBytes(root / "Web/main.htm", "<html>"));
  setenv("QUORVELTEMPLATES", root.Path().c_str(), 1);
  MainWindow window(*QuorvelForm);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.action(kViewTemplatesAction)->trigger();
  auto* page = window.findChild<TemplatesPageView*>();
  ASSERT_NE(page, nullptr);
  SectionEditor* editor = page->editor(0);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->IsTemplateEditor());

  auto* menu = window.findChild<QMenu*>("TemplatePopup");
  ASSERT_NE(menu, nullptr);
  emit editor->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(window.findChild<QMenu*>("RtfPopupMenu")->isVisible());
  std::set<QAction*> items;
  Collect(menu, items);
  menu->close();
  EXPECT_EQ(items.count(window.action(kInsertFieldAction)), 1u);
  EXPECT_EQ(items.count(window.action(kAddLinkAction)), 0u);
  EXPECT_EQ(items.count(window.action(kInsertBitmapAction)), 0u);
  bool viewRtf = false;
  for (QAction* a : items) viewRtf = viewRtf || a->objectName() == "ViewRichText";
  EXPECT_TRUE(viewRtf);

  QuorvelForm->ProjectModified = true;
  editor->setFocus();
  QTest::keyClicks(editor, "x");
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->toPlainText().toStdString(), "<html>");
  EXPECT_TRUE(QuorvelForm->ProjectModified) << "the topic rule ran in a template editor";

  window.action(kViewTemplatesAction)->trigger();
  TemplatesTab().Pages.clear();
  TemplatesTab().LoadedMainFile.clear();
  unsetenv("QUORVELTEMPLATES");
}

// Add Chapter: the title names the new heading, and its new name after the
// rename, not the topic selected before.
TEST_F(WindowCommands, TheTitleFollowsANewChapter) {
  MainWindow window(*QuorvelForm);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_NE(AddSelectedClass(window), nullptr);
  auto* title = window.findChild<QLabel*>("TopicLabel");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text().trimmed().toStdString(), "NewComponent1");
  window.action(kAddChapter)->trigger();
  if (QWidget* label = QApplication::focusWidget(); label != nullptr)
    QTest::keyClick(label, Qt::Key_Escape);
  TTreeView& contents = QuorvelForm->ContentsTree;
  TTreeNode* heading = contents.Selected();
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(title->text().trimmed().toStdString(), "NewHeading1");
  TopicsTreeViewEdited(contents, heading, "Getting started");
  EXPECT_EQ(heading->Text(), "Getting started");
  EXPECT_EQ(title->text().trimmed().toStdString(), "Getting started");
  TopicPanel().OnChange();
  EXPECT_EQ(title->text().trimmed().toStdString(), "Getting started");
}

// At the window's smallest size the editor bar shows its colouring buttons.
TEST_F(WindowCommands, TheEditorBarShowsTheColouringButtonsAtTheSmallestSize) {
  MainWindow window(*QuorvelForm);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
  QTest::qWait(50);
  auto* bar = window.findChild<QToolBar*>("EditToolBar");
  ASSERT_NE(bar, nullptr);
  for (const char* name : {kPascalSyntaxAction, kCppSyntaxAction, kCsSyntaxAction}) {
    QWidget* button = bar->widgetForAction(window.action(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name << " behind the overflow arrow";
  }
}

}  // namespace
}  // namespace qv
