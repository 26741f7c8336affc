#include "app/treeediting.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

#include "app/mainwindow.h"
#include "app/topicidsdialog.h"
#include "app/treemodel.h"
#include "desk/contentstrees.h"
#include "desk/topicids.h"
#include "desk/topicpanel.h"
#include "platform/codepage.h"
#include "services/globals.h"

namespace qv {

TreeEditing::TreeEditing(MainWindow& window) : QObject(&window), window_(window) {
  // The commands work on the run's main window: a window over other trees
  // stays read-only.
  if (QuorvelForm == nullptr || window_.topicsModel()->tree() != &QuorvelForm->TopicsTreeView)
    return;
  TreeEdit().Host = this;
  bind(window_.hierarchyView(), window_.hierarchyModel(), false);
  bind(window_.topicsView(), window_.topicsModel(), true);
  bind(window_.contentsView(), window_.contentsModel(), true);

  QTreeView* contents = window_.contentsView();
  contents->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(contents->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { keepSiblingSelection(); });
  window_.contentsModel()->dropOn = [contents](TTreeNode* target) {
    std::vector<TTreeNode*> entries;
    QModelIndexList rows = contents->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) entries.push_back(TreeModel::nodeOf(i));
    if (entries.empty() && QuorvelForm->ContentsTree.Selected() != nullptr)
      entries.push_back(QuorvelForm->ContentsTree.Selected());
    ContentsTreeDragDrop(entries, target);
  };
  window_.topicsModel()->dropOn = [](TTreeNode* target) {
    TopicsTreeViewDragDrop(QuorvelForm->TopicsTreeView.Selected(), target);
  };

  QTabWidget* pages = window_.treePages();
  auto showPage = [this, pages] {
    QWidget* page = pages->currentWidget();
    TreeEdit().ShownPage = page == window_.hierarchyView()  ? TTreePage::Hierarchy
                           : page == window_.contentsView() ? TTreePage::Contents
                                                            : TTreePage::Topics;
  };
  connect(pages, &QTabWidget::currentChanged, this, showPage);
  showPage();

  // The tree menu's commands, with their keys while a tree has the focus
  // (Del and F2 go through the tree keys).
  for (const auto& row : QuorvelForm->Actions.Rows()) {
    if (row->Group != kTreePopup) continue;
    auto* action = new QAction(QString::fromStdString(Win1252ToUtf8(row->Caption)), this);
    action->setObjectName(QString::fromStdString(row->Name));
    if (row->Name != kDeleteComponent && row->Name != kRenameComponent)
      action->setShortcut(QKeySequence(QString::fromStdString(row->ShortCut)));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const std::string name = row->Name;
    connect(action, &QAction::triggered, this, [name] { ExecuteTreeEditAction(name); });
    for (QTreeView* view : {window_.hierarchyView(), window_.topicsView(), window_.contentsView()})
      view->addAction(action);
    menuActions_.push_back(action);
  }

  TopicIdDialogs().ShowMap = [this](TViewTopicIds& view) {
    TopicIdsDialog dialog(view, &window_);
    return dialog.exec() == QDialog::Accepted;
  };
}

TreeEditing::~TreeEditing() {
  if (TreeEdit().Host != this) return;
  TreeEdit().Host = nullptr;
  TopicIdDialogs().ShowMap = nullptr;
}

void TreeEditing::bind(QTreeView* view, TreeModel* model, bool drops) {
  TTreeView* tree = model->tree();
  model->canEdit = [tree](TTreeNode* node) { return TopicsTreeViewEditing(*tree, node); };
  model->commitEdit = [tree](TTreeNode* node, const std::string& text) {
    return TopicsTreeViewEdited(*tree, node, text);
  };
  model->foreground = [](TTreeNode* node) {
    const TTreeNode* topic = node->HasRecord() ? node : node->Twin();
    switch (ColourUnfinishedNode(topic, CurrentUnfinishedChecks())) {
      case TNodeColour::Unfinished: {
        const TColor c = QuorvelForm->UnfinishedNodeColor.SelectionColor;
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      }
      case TNodeColour::Grey:
        return QColor(Qt::gray);
      case TNodeColour::Default:
        break;
    }
    return QColor();
  };
  if (drops) {
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(false);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setAutoExpandDelay(1000);
  }
  view->installEventFilter(this);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint& pos) { showMenu(view, pos); });
}

QTreeView* TreeEditing::viewOf(const TTreeView& tree) const {
  if (&tree == window_.hierarchyModel()->tree()) return window_.hierarchyView();
  if (&tree == window_.contentsModel()->tree()) return window_.contentsView();
  return window_.topicsView();
}

void TreeEditing::StartLabelEdit(TTreeView& tree, TTreeNode* node) {
  QTreeView* view = viewOf(tree);
  auto* model = static_cast<TreeModel*>(view->model());
  const QModelIndex index = model->indexOf(node);
  if (!index.isValid()) return;
  view->scrollTo(index);
  view->edit(index);
}

void TreeEditing::CancelLabelEdit() {
  QWidget* editor = QApplication::focusWidget();
  for (QTreeView* view : {window_.hierarchyView(), window_.topicsView(), window_.contentsView()}) {
    if (editor == nullptr || !view->isAncestorOf(editor)) continue;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
  }
}

void TreeEditing::SetTopicLabel(const std::string& text) {
  if (auto* label = window_.findChild<QLabel*>("TopicLabel"))
    label->setText(QString::fromStdString(Win1252ToUtf8(text)));
}

bool TreeEditing::eventFilter(QObject* watched, QEvent* event) {
  auto* view = qobject_cast<QTreeView*>(watched);
  if (view == nullptr) return false;
  TTreeView* tree = static_cast<TreeModel*>(view->model())->tree();
  if (event->type() == QEvent::FocusIn) {
    TreeEdit().FocusedTree = tree;
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if (key->key() == Qt::Key_Delete) return TopicsTreeViewKeyDown(*tree, kKeyDelete, shift);
    if (key->key() == Qt::Key_F2) return TopicsTreeViewKeyDown(*tree, kKeyF2, shift);
  }
  return false;
}

void TreeEditing::showMenu(QTreeView* view, const QPoint& pos) {
  TTreeView* tree = static_cast<TreeModel*>(view->model())->tree();
  if (tree == &QuorvelForm->TopicsTreeView) {
    if (TTreeNode* node = TreeModel::nodeOf(view->indexAt(pos)); node != nullptr)
      tree->SetSelected(node);
  }
  UpdateTreePopupMenu();
  QMenu menu;
  for (QAction* action : menuActions_) {
    const TAction* row = QuorvelForm->Actions.Find(action->objectName().toStdString());
    if (row == nullptr || !row->Visible) continue;
    action->setEnabled(row->Enabled);
    action->setCheckable(row->Checkable);
    action->setChecked(row->Checked);
    menu.addAction(action);
  }
  menu.exec(view->viewport()->mapToGlobal(pos));
}

void TreeEditing::keepSiblingSelection() {
  QTreeView* view = window_.contentsView();
  QItemSelectionModel* sel = view->selectionModel();
  const QModelIndex current = sel->currentIndex();
  const QModelIndexList rows = sel->selectedRows();
  for (const QModelIndex& i : rows)
    if (i.parent() != current.parent()) sel->select(i, QItemSelectionModel::Deselect);
  TopicPanel().ContentsMultiSelect = sel->selectedRows().size() > 1;
}

}  // namespace qv
