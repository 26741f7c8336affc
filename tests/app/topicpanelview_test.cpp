// The topic panel through the real widgets, offscreen: typing in a section
// editor and a field, moving from class to member and back through the tree
// view, and what reaches the records.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../model/projectfile_fixture.h"
#include "app/mainwindow.h"
#include "app/recentmenus.h"
#include "app/richedit/sectioneditor.h"
#include "app/topicpanelview.h"
#include "app/treemodel.h"
#include "desk/editcommands.h"
#include "desk/links.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// What each test of the window starts from and leaves behind: headless
// dialogs, no hooks, an empty topic panel and the current folder.
class PanelScope {
 public:
  PanelScope() : dialogs(UseHeadlessDialogs()) {
    MainFormHooks() = {};
    ResetTopicPanel();
    savedDir_ = GetCurrentDir();
  }
  ~PanelScope() {
    ResetTopicPanel();
    SetCurrentDir(savedDir_);
  }
  PanelScope(const PanelScope&) = delete;
  PanelScope& operator=(const PanelScope&) = delete;

  HeadlessDialogs& dialogs;

 private:
  std::string savedDir_;
};

// The main window shown over a fresh project, with the panel fixture's
// project copied to a temporary folder (`path`) for the test to open.
struct PanelWindow : PanelScope {
  explicit PanelWindow(QSize size = QSize()) {
    if (size.isValid()) window.resize(size);
    window.show();
  }
  bool Load() const { return LoadTopicFile(path, true); }
  TTreeNode* Node(const char* topic) const {
    return FindTopicByPath(QuorvelForm->TopicsTreeView, topic);
  }

  GlobalsScope globals;
  TOpenProject project;
  TempFolder tmp;
  MainWindow window{*QuorvelForm};
  const std::string path =
      tmp.Write("Lib.tpc", ReadBytes(std::string(QV_FIXTURES_DIR) + "/panel/panel.tpc"));
};

TEST(TopicPanelView, ClassMemberClassThroughTheWidgets) {
  PanelWindow panel;
  MainWindow& window = panel.window;
  auto* view = window.findChild<TopicPanelView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(panel.Load());
  TQuorvelForm& w = *QuorvelForm;
  auto node = [&panel](const char* p) { return panel.Node(p); };

  // Selecting through the tree view loads the class into the widgets.
  QTreeView* tree = window.topicsView();
  tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo")));
  EXPECT_EQ(TopicPanel().CurrentNode.get(), node("TFoo"));
  EXPECT_EQ(view->field("ComponentUnit")->text(), "Comps");
  EXPECT_EQ(view->field("TopicId")->text(), "12");
  // The parent field reads a class name at the window's smallest size, from
  // its start.
  QLineEdit* parent = view->field("ComponentParent");
  EXPECT_GE(parent->minimumWidth(), parent->fontMetrics().horizontalAdvance("TComponent"));
  EXPECT_EQ(parent->cursorPosition(), 0);
  SectionEditor* description = window.sectionEditor("DescriptionSectionRtf");
  ASSERT_TRUE(description->isEnabled());
  EXPECT_FALSE(w.ProjectModified);

  // Typing marks the project modified; the field goes to the panel.
  description->setFocus();
  QTest::keyClicks(description, "Typed");
  EXPECT_TRUE(w.ProjectModified);
  view->field("NameSpace")->end(false);  // a field shows its text from the start
  QTest::keyClicks(view->field("NameSpace"), "X");
  EXPECT_EQ(TopicPanel().NameSpace.Text, "NX");

  tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo.Prop")));
  EXPECT_NE(NodeSection(node("TFoo"))->Description.Text.find("Typed"), std::string::npos);
  EXPECT_EQ(NodeSection(node("TFoo"))->Namespace, "NX");
  EXPECT_TRUE(view->button("ReadOnlyButton")->isChecked());
  EXPECT_TRUE(view->button("ReadOnlyButton")->isEnabled());
  view->button("ReadOnlyButton")->click();

  tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo")));
  EXPECT_EQ(NodeSection(node("TFoo.Prop"))->ReadOnly, 0);
  EXPECT_NE(description->toPlainText().indexOf("Typed"), -1);
  EXPECT_FALSE(view->button("ReadOnlyButton")->isChecked());
  w.ProjectModified = false;
}

// The see-also and keyword widgets: lines show sorted whatever the order of
// adding, and text typed into an entry line stays with the topic it was
// typed for.
TEST(TopicPanelView, ListsShowSortedAndAnotherTopicEmptiesTheEntryLines) {
  PanelWindow panel;
  MainWindow& window = panel.window;
  ASSERT_TRUE(panel.Load());
  TQuorvelForm& w = *QuorvelForm;
  auto node = [&panel](const char* p) { return panel.Node(p); };
  QTreeView* tree = window.topicsView();
  tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo")));

  auto* keywordEntry = window.findChild<QComboBox*>("KeyWordEdit");
  auto* seeAlsoEntry = window.findChild<QComboBox*>("SeeAlsoEdit");
  auto* keywords = window.findChild<QListWidget*>("KeyWordList");
  auto* add = window.findChild<QPushButton*>("AddKeyWord");
  ASSERT_TRUE(keywordEntry && seeAlsoEntry && keywords && add);
  for (const char* k : {"shapes", "area"}) {
    keywordEntry->setEditText(k);
    add->click();
  }
  std::vector<std::string> shown;
  for (int i = 0; i < keywords->count(); ++i)
    shown.push_back(keywords->item(i)->text().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"area", "Foo", "shapes"}));
  EXPECT_EQ(keywords->currentItem()->text(), "area");

  keywordEntry->setEditText("draft");
  seeAlsoEntry->setEditText("TChi");
  EXPECT_TRUE(add->isEnabled());
  tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo.Prop")));
  EXPECT_EQ(keywordEntry->currentText(), "");
  EXPECT_EQ(seeAlsoEntry->currentText(), "");
  EXPECT_FALSE(add->isEnabled());
  EXPECT_FALSE(window.findChild<QPushButton*>("AddSeeAlso")->isEnabled());
  EXPECT_EQ(NodeSection(node("TFoo"))->Keywords->Text(), "area\r\nFoo\r\nshapes\r\n");
  w.ProjectModified = false;
}

// What the author sees decides where the text goes: each editor's title names
// the section its text is stored in, for a class, a member and a global.
TEST(TopicPanelView, EachTitleNamesTheSectionItsEditorStoresInto) {
  PanelWindow panel(QSize(1000, 760));
  MainWindow& window = panel.window;
  auto* view = window.findChild<TopicPanelView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(panel.Load());
  TQuorvelForm& w = *QuorvelForm;
  auto node = [&panel](const char* p) { return panel.Node(p); };

  struct Title {
    const char* caption;
    int tab;
    TRtfProps TSection::*section;
  };
  const Title titles[] = {
      {"Overview   ", 0, &TSection::Overview},
      {"Description   ", 0, &TSection::Description},
      {"Delphi Syntax   ", 1, &TSection::DelphiSyntax},
      {"C++ Syntax   ", 1, &TSection::CppSyntax},
      {"C# Syntax   ", 1, &TSection::CsSyntax},
      {"Delphi Example   ", 3, &TSection::DelphiExample},
      {"C++ Example   ", 3, &TSection::CppExample},
      {"C# Example   ", 3, &TSection::CsExample},
  };
  // The editor under a title: the one in the same pane of the tab's splitter.
  auto editorUnder = [&](const char* caption) -> SectionEditor* {
    for (QLabel* label : window.pageControl()->findChildren<QLabel*>()) {
      if (label->text() != caption) continue;
      for (QWidget* pane = label; pane != nullptr; pane = pane->parentWidget())
        if (qobject_cast<QSplitter*>(pane->parentWidget()) != nullptr)
          return pane->findChild<SectionEditor*>();
    }
    return nullptr;
  };

  int previousTop = -1, previousTab = -1;
  for (const Title& t : titles) {
    SCOPED_TRACE(t.caption);
    window.pageControl()->setCurrentIndex(t.tab);
    QCoreApplication::processEvents();
    SectionEditor* editor = editorUnder(t.caption);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_GE(editor->height(), 40);  // room to type in
    // Within a tab the titles run top to bottom in the table's order.
    const int top = editor->mapTo(&window, QPoint(0, 0)).y();
    if (t.tab == previousTab) {
      EXPECT_GT(top, previousTop);
    }
    previousTop = top;
    previousTab = t.tab;
  }

  for (const char* topic : {"TFoo", "TFoo.Prop", "Globals.DoIt"}) {
    SCOPED_TRACE(topic);
    window.topicsView()->setCurrentIndex(window.topicsModel()->indexOf(node(topic)));
    ASSERT_EQ(TopicPanel().CurrentNode.get(), node(topic));
    for (const Title& t : titles) {
      SectionEditor* editor = editorUnder(t.caption);
      ASSERT_TRUE(editor->isEnabled()) << t.caption;
      editor->moveCursor(QTextCursor::End);
      QTest::keyClicks(editor, QString("In") + QString(t.caption).simplified().remove(' '));
    }
    CommitCurrentTopic();
    const TSection* record = NodeSection(node(topic));
    for (const Title& t : titles) {
      const std::string typed = "In" + QString(t.caption).simplified().remove(' ').toStdString();
      EXPECT_NE((record->*t.section).Text.find(typed), std::string::npos)
          << t.caption << ": " << (record->*t.section).Text;
    }
  }

  // Delphi switched off in the View menu: its panels collapse to a title bar
  // without caption; the C++ and C# editors share the tab.  C# off: gone.
  window.pageControl()->setCurrentIndex(3);
  DelphiSyntaxExamples1Click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(editorUnder("C++ Example   ") == nullptr);
  EXPECT_FALSE(window.sectionEditor("DelphiExampleRtf")->isVisible());
  EXPECT_TRUE(window.findChild<QWidget*>("DelphiExampleTitle")->isVisible());
  EXPECT_TRUE(window.findChild<QLabel*>("DelphiExampleTitleCaption")->text().isEmpty());
  for (const char* name : {"BCBExampleRtf", "CsExampleRtf"})
    EXPECT_GE(window.sectionEditor(name)->height(), 40) << name;
  CsSyntaxExamplesClick();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.sectionEditor("CsExampleRtf")->isVisible());
  EXPECT_GE(window.sectionEditor("BCBExampleRtf")->height(), 40);
  DelphiSyntaxExamples1Click();
  CsSyntaxExamplesClick();
  QCoreApplication::processEvents();
  for (const char* name : {"DelphiExampleRtf", "BCBExampleRtf", "CsExampleRtf"})
    EXPECT_GE(window.sectionEditor(name)->height(), 40) << name;
  EXPECT_EQ(window.findChild<QLabel*>("DelphiExampleTitleCaption")->text(), "Delphi Example   ");

  // Every field has its label, and the "Linked To" labels go with their boxes.
  for (const auto& [field, caption] :
       {std::pair{"ComponentUnit", "Unit"}, std::pair{"NameSpace", "NameSpace"},
        std::pair{"ComponentParent", "Parent"}, std::pair{"TopicId", "ID"},
        std::pair{"LinkedToComp", "Linked To"}, std::pair{"LinkedToExample", "Linked To"}}) {
    SCOPED_TRACE(field);
    QWidget* edit = window.findChild<QWidget*>(field);
    ASSERT_NE(edit, nullptr);
    QLabel* label = nullptr;
    for (QLabel* l : window.findChildren<QLabel*>())
      if (l->buddy() == edit) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), caption);
    EXPECT_EQ(label->isVisibleTo(&window), edit->isVisibleTo(&window));
  }
  // The first edit after a load deleting a selection: the commands follow
  // the editor once the edit is done, not in its middle.
  // (An arrow into a link selects the whole link; Delete deletes it.)
  auto show = [&](const char* topic) {
    window.topicsView()->setCurrentIndex(window.topicsModel()->indexOf(node(topic)));
  };
  show("TFoo");
  SectionEditor* overview = window.sectionEditor("OverviewSectionRtf");
  OnRtfEnterEvent({overview, nullptr});
  overview->SetSelection(0, 3);  // "Foo" of "Foo overview."
  overview->InsertLink("Foo", "TBase");
  show("TFoo.Prop");
  show("TFoo");
  overview->SetCaretPosition(2);  // in the link: the whole link is selected
  EXPECT_EQ(overview->SelLength(), 3);
  QTest::keyClick(overview, Qt::Key_Delete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(overview->toPlainText().startsWith(" overview."))
      << overview->toPlainText().toStdString();
  EXPECT_TRUE(w.Actions.Enabled(kUndoAction));

  // A save stores the topic by leaving it and coming back: the commands
  // follow the editor again afterwards (Insert Bitmap needs the topic).
  SectionEditor* description = window.sectionEditor("DescriptionSectionRtf");
  OnRtfEnterEvent({description, nullptr});
  ASSERT_TRUE(w.Actions.Enabled(kInsertBitmapAction));
  FileSaveClick();
  EXPECT_FALSE(w.ProjectModified);
  EXPECT_TRUE(w.Actions.Enabled(kInsertBitmapAction));
  EXPECT_TRUE(w.Actions.Enabled(kAddLinkAction));
  w.ProjectModified = false;
}

// File > Open and File > New through the window's actions: each of the three
// tree models hears of the whole change as one reset (never row by row, which
// a project of 100,000 topics pays per node), the views show the project's
// first level, the first topic is selected, and New empties all three.
TEST(TopicPanelView, OpenAndNewResetEachTreeOnce) {
  PanelWindow panel;
  MainWindow& window = panel.window;
  HeadlessDialogs& dialogs = panel.dialogs;
  const std::string& path = panel.path;
  TQuorvelForm& w = *QuorvelForm;
  struct Watched {
    QTreeView* view;
    TTreeView* tree;
  };
  const Watched watched[] = {{window.hierarchyView(), &w.HierarchyTree},
                             {window.topicsView(), &w.TopicsTreeView},
                             {window.contentsView(), &w.ContentsTree}};
  for (const bool open : {true, false}) {
    std::vector<std::unique_ptr<QSignalSpy>> resets, rowChanges;
    for (const Watched& watch : watched) {
      QAbstractItemModel* model = watch.view->model();
      resets.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset));
      for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        rowChanges.push_back(std::make_unique<QSignalSpy>(model, signal));
      rowChanges.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsMoved));
      rowChanges.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::layoutChanged));
    }
    if (open) dialogs.PushFiles({path});
    window.action(open ? kFileOpenAction : kFileNewAction)->trigger();
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < resets.size(); ++i)
      EXPECT_EQ(resets[i]->count(), 1) << open << " tree " << i;
    for (const auto& spy : rowChanges) EXPECT_EQ(spy->count(), 0) << open;
    for (const Watched& watch : watched) {
      const TTreeNodes& items = watch.tree->Items;
      const QAbstractItemModel* model = watch.view->model();
      ASSERT_EQ(model->rowCount(), items.TopLevelCount()) << watch.tree->Name;
      for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_EQ(TreeModel::nodeOf(model->index(r, 0)), items.TopLevelItem(r));
      EXPECT_EQ(open, items.Count() > 0) << watch.tree->Name;
    }
    EXPECT_EQ(TreeModel::nodeOf(window.topicsView()->currentIndex()), w.TopicsTreeView.Selected());
    EXPECT_EQ(open, w.TopicsTreeView.Selected() != nullptr);
  }
  EXPECT_EQ(dialogs.Unanswered(), 0u);
}

TEST(RecentMenus, FollowTheListsAndRunTheirEntries) {
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ResetTopicPanel();
  {
    GlobalsScope globals;
    TOpenProject project;
    TempFolder tmp;
    MainWindow window(*QuorvelForm);
    auto* menus = window.findChild<RecentMenus*>();
    ASSERT_NE(menus, nullptr);
    std::vector<std::string> ran;
    MainFormHooks().RunTopLevelScript = [&ran](const std::string& s) { ran.push_back(s); };
    const std::string script = tmp.Write("Build.tpcc", "");
    QuorvelForm->MRUManager.Add(tmp.Path() + "/Old.tpc");
    QuorvelForm->MRUManager.Add(script);
    QuorvelForm->ImportMRUMgr.Add("/src");
    ASSERT_EQ(menus->reopenMenu()->actions().size(), 2);
    EXPECT_EQ(menus->reopenMenu()->actions()[0]->text().toStdString(), script);
    EXPECT_EQ(menus->importFromMenu()->actions()[0]->text(), "&1 /src");
    menus->reopenMenu()->actions()[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{script});
    EXPECT_EQ(QuorvelForm->MRUManager.Items().front(), script);
    MainFormHooks() = {};
  }
  ResetTopicPanel();
}

}  // namespace
}  // namespace qv
