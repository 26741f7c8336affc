#include "app/mainwindow.h"
#include "app/treemodel.h"
#include "services/quorvelform.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QApplication>
#include <QListView>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

// Qt warnings (the model tester's findings among them) fail the test.
class QtWarnings : public ::testing::Test {
 protected:
  void SetUp() override {
    messages().clear();
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
          if (type != QtDebugMsg && type != QtInfoMsg) messages().append(msg);
        });
  }
  void TearDown() override {
    qInstallMessageHandler(previous_);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
  }
  static QStringList& messages() {
    static QStringList list;
    return list;
  }
  QtMessageHandler previous_ = nullptr;
};

// "A(A1,A2),B" as the model shows it.
QString Dump(const QAbstractItemModel& m, const QModelIndex& parent = {}) {
  QString out;
  for (int r = 0; r < m.rowCount(parent); ++r) {
    const QModelIndex i = m.index(r, 0, parent);
    if (!out.isEmpty()) out += ',';
    out += i.data().toString();
    if (m.rowCount(i) > 0) out += '(' + Dump(m, i) + ')';
  }
  return out;
}

using ModelFollowsTree = QtWarnings;

TEST_F(ModelFollowsTree, InsertsMovesDeletesSortsAndResets) {
  auto tv = std::make_unique<TTreeView>("t");
  TreeModel model(tv.get());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  TTreeNodes& items = tv->Items;

  TTreeNode* b = items.AddChild(nullptr, "B");
  TTreeNode* a = items.AddChildFirst(nullptr, "A");
  TTreeNode* a1 = items.AddChild(a, "A1");
  TTreeNode* a2 = items.AddChild(a, "A2");
  TTreeNode* b1 = items.AddChild(b, "B1");
  items.Add(nullptr, "\xC9t\xE9");  // Windows-1252 text shows as UTF-8
  EXPECT_EQ(Dump(model), QString::fromUtf8("A(A1,A2),B(B1),\xC3\x89t\xC3\xA9"));
  EXPECT_EQ(model.indexOf(b1).parent(), model.indexOf(b));
  EXPECT_EQ(TreeModel::nodeOf(model.index(1, 0, model.index(0, 0))), a2);

  QPersistentModelIndex keepA2(model.indexOf(a2)), keepB1(model.indexOf(b1));
  a2->MoveTo(b1, naInsert);
  a1->MoveTo(nullptr, naAdd);
  EXPECT_EQ(Dump(model), QString::fromUtf8("A,B(A2,B1),\xC3\x89t\xC3\xA9,A1"));
  EXPECT_EQ(keepA2.parent(), model.indexOf(b));
  EXPECT_EQ(keepA2.row(), 0);

  a2->SetText("Z");
  EXPECT_EQ(keepA2.data().toString(), "Z");
  tv->SetSortType(stText);  // B's children and the top level are reordered
  EXPECT_EQ(Dump(model), QString::fromUtf8("A,A1,B(B1,Z),\xC3\x89t\xC3\xA9"));
  EXPECT_EQ(keepA2.row(), 1);
  EXPECT_EQ(TreeModel::nodeOf(keepA2), a2);

  b->Delete();
  EXPECT_FALSE(keepA2.isValid());
  EXPECT_FALSE(keepB1.isValid());
  EXPECT_EQ(Dump(model), QString::fromUtf8("A,A1,\xC3\x89t\xC3\xA9"));

  // The selected node deleted inside a bracket: the views hear of the lost
  // selection after the reset, when no index of the deleted nodes is left.
  {
    QItemSelectionModel selection(&model);
    QObject::connect(&model, &TreeModel::treeSelectionChanged, [&](const QModelIndex& current) {
      selection.clear();
      if (current.isValid()) selection.select(current, QItemSelectionModel::Select);
    });
    TTreeNode* gone = items.AddChild(a, "gone");
    tv->SetSelected(gone);
    EXPECT_TRUE(selection.isSelected(model.indexOf(gone)));
    QSignalSpy selections(&model, &TreeModel::treeSelectionChanged);
    items.BeginUpdate();
    gone->Delete();
    EXPECT_EQ(selections.count(), 0);
    items.EndUpdate();
    ASSERT_EQ(selections.count(), 1);
    EXPECT_FALSE(selections.at(0).at(0).toModelIndex().isValid());
    EXPECT_FALSE(selection.hasSelection());
  }

  // An update bracket is one reset.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  items.BeginUpdate();
  for (int i = 0; i < 500; ++i) items.AddChild(a, std::string(1, 'n').append(std::to_string(i)));
  a1->Delete();
  items.EndUpdate();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model.rowCount(model.indexOf(a)), 500);

  // Detached, the model lets go of every row and reads nothing of the tree
  // while it changes; attached again it catches up with a reset.
  auto views = tv->DetachObservers();
  EXPECT_EQ(resets.count(), 2);
  items.Clear();
  items.AddChild(nullptr, "New");
  EXPECT_EQ(Dump(model), "");
  EXPECT_FALSE(model.index(0, 0).isValid());
  tv->AttachObservers(views);
  EXPECT_EQ(resets.count(), 3);
  EXPECT_EQ(Dump(model), "New");

  tv.reset();  // the tree goes first: the model empties
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.tree(), nullptr);
}

TEST_F(ModelFollowsTree, MainWindowShowsTheFormAndFollowsSelections) {
  TQuorvelForm form;
  form.SetCaption("Quorvel - \xE9t\xE9");
  MainWindow window(form);
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Quorvel - \xC3\xA9t\xC3\xA9"));
  ASSERT_EQ(window.treePages()->count(), 3);
  EXPECT_EQ(window.treePages()->tabText(1), "Class/Topic");
  EXPECT_EQ(window.treePages()->widget(0), window.hierarchyView());
  EXPECT_EQ(window.treePages()->widget(2), window.contentsView());

  TTreeView& topics = form.TopicsTreeView;
  TTreeNode* foo = topics.Items.AddChild(nullptr, "TFoo");
  TTreeNode* bar = topics.Items.AddChild(nullptr, "TBar");
  form.ContentsTree.Items.AddChild(nullptr, "Types");
  EXPECT_EQ(Dump(*window.topicsView()->model()), "TFoo,TBar");
  EXPECT_EQ(Dump(*window.contentsView()->model()), "Types");

  // The program selects: the view follows.
  topics.SetSelected(bar);
  EXPECT_EQ(TreeModel::nodeOf(window.topicsView()->currentIndex()), bar);
  // The user selects: the tree follows, unless OnChanging refuses.
  window.topicsView()->setCurrentIndex(window.topicsModel()->indexOf(foo));
  EXPECT_EQ(topics.Selected(), foo);
  topics.OnChanging = [](TTreeNode*, bool& allow) { allow = false; };
  window.topicsView()->setCurrentIndex(window.topicsModel()->indexOf(bar));
  EXPECT_EQ(topics.Selected(), foo);
  EXPECT_EQ(TreeModel::nodeOf(window.topicsView()->currentIndex()), foo);
  topics.OnChanging = nullptr;
  foo->Delete();  // the selection goes with the node
  EXPECT_FALSE(window.topicsView()->currentIndex().isValid());

  // The message log: new lines show and are selected; a click selects.
  form.ErrorLog.Add("first");
  form.ErrorLog.Add("second \xE9");
  QApplication::processEvents();  // the view's current line follows once per turn
  QListView* log = window.errorLogView();
  ASSERT_EQ(log->model()->rowCount(), 2);
  EXPECT_EQ(log->model()->index(1, 0).data().toString(), QString::fromUtf8("second \xC3\xA9"));
  EXPECT_EQ(log->currentIndex().row(), 1);
  log->setCurrentIndex(log->model()->index(0, 0));
  EXPECT_EQ(form.ErrorLog.ItemIndex(), 0);

  // A line of megabytes shows its beginning (never cut inside a character);
  // the log keeps it whole.
  const std::string word = "caf\xC3\xA9 ";  // 6 bytes, UTF-8
  std::string huge;
  while (huge.size() < 3'000'000) huge += word;
  form.ErrorLog.Add(huge);
  QApplication::processEvents();
  const QString shown = log->model()->index(2, 0).data().toString();
  EXPECT_LT(shown.size(), 5000);
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("caf\xC3\xA9 caf")));
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("\xE2\x80\xA6")));
  EXPECT_FALSE(shown.contains(QChar(0xC3))) << "cut inside a character: read as Windows-1252";
  EXPECT_EQ(form.ErrorLog.Line(2), huge);
  form.ErrorLog.Clear();
  EXPECT_EQ(log->model()->rowCount(), 0);
}

}  // namespace
}  // namespace qv
