/*
 * Connects the three tree views of the main window to the editing commands, which work on the
 * trees themselves and not on the Qt widgets. User input enters through callbacks set on each
 * TreeModel, an event filter on the views and actions added to the tab widget. The commands answer
 * through the host interface, which opens or cancels a label editor, sets the title or shows the
 * expansion. TreeEdit() holds what both sides share: the host, the shown page and the focused
 * tree. Changes to a tree reach the views through its model, so nothing here edits rows directly.
 */
#include "app/treeediting.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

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

namespace {
// The tree menu's items in order; "-" a separator.  Rows of the menu's group
// that are not listed follow at its end.
constexpr const char* kTreeMenuLayout[] = {
    kAddComponent,
    kInsertAddPropertyAction,
    kInsertAddMethodAction,
    kInsertAddEventAction,
    kAddChapter,
    "-",
    kRenameComponent,
    kDeleteComponent,
    "-",
    kMoveUp,
    kMoveDown,
    kMoveLeft,
    kMoveRight,
    kSortSubNodesAction,
    "-",
    kDuplicateClassAction,
    kEditMoveToGlobalsAction,
    kEditExcludeTopicAction,
    "-",
    kRestorePMEnodes,
    kRestorePMEsToAllClasses,
    kRemovePMEsfromallClasses,
    "-",
    kContextHelp,
    kGlyphAdd,
    kGlyphClear,
};
}  // namespace

// For a window over other trees the constructor returns before anything is bound: menu() stays
// null, no callback or filter is installed, and the shared host is left as it was.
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
  // Deselecting inside the handler raises selectionChanged again; the nested call ends the chain
  // once only siblings remain.
  connect(contents->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { keepSiblingSelection(); });
  window_.contentsModel()->dropOn = [contents](TTreeNode* target) {
    std::vector<TTreeNode*> entries;
    QModelIndexList rows = contents->selectionModel()->selectedRows();
    // The selection model lists rows in the order they were selected. Entries share one parent, so
    // sorting by row restores tree order: picking rows 4, 1, 2 passes them on as 1, 2, 4.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) entries.push_back(TreeModel::nodeOf(i));
    // With no row selected in the view, the tree's own selected node is what gets dropped.
    if (entries.empty() && QuorvelForm->ContentsTree.Selected() != nullptr)
      entries.push_back(QuorvelForm->ContentsTree.Selected());
    ContentsTreeDragDrop(entries, target);
  };
  // The drag carries no node, so the source is whatever is selected in the tree at the moment of
  // the drop.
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
  // currentChanged reports only later switches, so the page already open has to be recorded once
  // by hand.
  showPage();

  // The tree menu, in groups; the commands' keys are live while a tree has
  // the focus (Ctrl+A adds a class there and selects all in an editor).  Del
  // and F2 go through the tree keys, which know Shift and the label editor.
  menu_ = new QMenu(&window_);
  menu_->setObjectName(kTreePopup);
  std::set<std::string> listed;
  for (const char* name : kTreeMenuLayout) {
    if (std::string_view(name) == "-") {
      menu_->addSeparator();
      continue;
    }
    // The name counts as listed even when the window has no action for it, so the loop over the
    // group's rows does not add it again.
    listed.insert(name);
    if (QAction* a = window_.actionFor(name)) menu_->addAction(a);
  }
  for (const auto& row : QuorvelForm->Actions.Rows())
    if (row->Group == kTreePopup && listed.count(row->Name) == 0)
      menu_->addAction(window_.actionFor(row->Name));
  for (QAction* a : menu_->actions()) {
    if (a->isSeparator()) continue;
    bindTreeKey(a);
  }
  // This command is not in the menu layout, so its key is bound by name. Adding an action the tab
  // widget already has does not double it.
  for (const char* name : {kInsertNewCompAction})
    if (QAction* a = window_.actionFor(name)) bindTreeKey(a);

  // The callback holds this object and its window, which is why the destructor clears it. The
  // dialog is modal, and only Accepted gives true.
  TopicIdDialogs().ShowMap = [this](TViewTopicIds& view) {
    TopicIdsDialog dialog(view, &window_);
    return dialog.exec() == QDialog::Accepted;
  };
}

// Clears the shared hooks only if this object is still the host. One that never bound, or was
// replaced as host, must not disconnect another.
TreeEditing::~TreeEditing() {
  if (TreeEdit().Host != this) return;
  TreeEdit().Host = nullptr;
  TopicIdDialogs().ShowMap = nullptr;
}

void TreeEditing::bind(QTreeView* view, TreeModel* model, bool drops) {
  TTreeView* tree = model->tree();
  // Asked for every row the view lays out or paints: no side effects here;
  // the edit's own start runs in StartLabelEdit.
  model->canEdit = [](TTreeNode* node) { return TopicLabelEditable(node); };
  // The model hands over the text already converted to Windows-1252, and the result becomes the
  // return value of its setData.
  model->commitEdit = [tree](TTreeNode* node, const std::string& text) {
    return TopicsTreeViewEdited(*tree, node, text);
  };
  model->foreground = [](TTreeNode* node) {
    // A node without a record of its own takes its colour from its twin.
    const TTreeNode* topic = node->HasRecord() ? node : node->Twin();
    switch (ColourUnfinishedNode(topic, CurrentUnfinishedChecks())) {
      case TNodeColour::Unfinished: {
        const TColor c = QuorvelForm->UnfinishedNodeColor.SelectionColor;
        // TColor keeps red in the lowest byte, the reverse of Qt's argument order by weight:
        // 0xFF8000 gives red 0, green 128, blue 255.
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      }
      case TNodeColour::Grey:
        return QColor(Qt::gray);
      case TNodeColour::Default:
        break;
    }
    // An invalid colour makes the model return no foreground, so the view paints with its default
    // text colour.
    return QColor();
  };
  if (drops) {
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    // The model turns a drop between rows into a drop on a neighbouring node, so a line between
    // rows would not show where it lands.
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

// Trees are matched by address; one that is neither the hierarchy nor the contents tree falls to
// the topics view.
QTreeView* TreeEditing::viewOf(const TTreeView& tree) const {
  if (&tree == window_.hierarchyModel()->tree()) return window_.hierarchyView();
  if (&tree == window_.contentsModel()->tree()) return window_.contentsView();
  return window_.topicsView();
}

void TreeEditing::StartLabelEdit(TTreeView& tree, TTreeNode* node) {
  QTreeView* view = viewOf(tree);
  auto* model = static_cast<TreeModel*>(view->model());
  const QModelIndex index = model->indexOf(node);
  // The index is tested first, so the command's start of the edit does not run for a node the view
  // cannot show. If the command refuses, no editor opens.
  if (!index.isValid() || !TopicsTreeViewEditing(tree, node)) return;
  view->scrollTo(index);
  view->edit(index);
}

void TreeEditing::CancelLabelEdit() {
  QWidget* editor = QApplication::focusWidget();
  for (QTreeView* view : {window_.hierarchyView(), window_.topicsView(), window_.contentsView()}) {
    // isAncestorOf is false for the view itself, so a focused tree with no open editor gets no
    // Escape.
    if (editor == nullptr || !view->isAncestorOf(editor)) continue;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(editor, &escape);
  }
}

void TreeEditing::SetTopicLabel(const std::string& text) {
  // The panel's title, so that its next refresh keeps it.
  TopicPanel().TopicLabel = text;
  TopicPanel().OnChange();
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
    // The command's answer decides who gets the key: true stops it here, false lets the view
    // handle it.
    if (key->key() == Qt::Key_Delete) return TopicsTreeViewKeyDown(*tree, kKeyDelete, shift);
    if (key->key() == Qt::Key_F2) return TopicsTreeViewKeyDown(*tree, kKeyF2, shift);
  }
  return false;
}

void TreeEditing::ShowExpansion() { window_.showTreeExpansion(); }

void TreeEditing::bindTreeKey(QAction* action) {
  const std::string name = action->objectName().toStdString();
  // Delete and rename arrive through the event filter, so they get no shortcut here.
  if (name == kDeleteComponent || name == kRenameComponent) return;
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The tab widget is the parent of the pages, so one binding serves whichever tree has the focus.
  window_.treePages()->addAction(action);
}

void TreeEditing::prepareMenu(QTreeView* view, const QPoint& pos) {
  TTreeView* tree = static_cast<TreeModel*>(view->model())->tree();
  if (tree == &QuorvelForm->TopicsTreeView) {
    // A click on empty space finds no node and leaves the selection alone.
    if (TTreeNode* node = TreeModel::nodeOf(view->indexAt(pos)); node != nullptr)
      tree->SetSelected(node);
  }
  UpdateTreePopupMenu();
}

void TreeEditing::showMenu(QTreeView* view, const QPoint& pos) {
  prepareMenu(view, pos);
  menu_->popup(view->viewport()->mapToGlobal(pos));
}

void TreeEditing::keepSiblingSelection() {
  QTreeView* view = window_.contentsView();
  QItemSelectionModel* sel = view->selectionModel();
  const QModelIndex current = sel->currentIndex();
  const QModelIndexList rows = sel->selectedRows();
  // The rows are a copy, so deselecting while looping is harmless. With the current entry under A,
  // two rows selected there and one under B, B's row is dropped and the flag becomes true, as 2 >
  // 1.
  for (const QModelIndex& i : rows)
    if (i.parent() != current.parent()) sel->select(i, QItemSelectionModel::Deselect);
  TopicPanel().ContentsMultiSelect = sel->selectedRows().size() > 1;
}

}  // namespace qv
