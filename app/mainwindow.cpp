#include "app/mainwindow.h"

#include <QAbstractListModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "platform/codepage.h"
#include "services/quorvelform.h"

namespace qv {

namespace {
QString FromAnsi(const std::string& s) { return QString::fromUtf8(Win1252ToUtf8(s)); }
}  // namespace

// The message log as a list model.  It keeps its own row count so that rows
// are announced before the view can see them.
class LogModel : public QAbstractListModel {
 public:
  LogModel(TMessageLog& log, QObject* parent)
      : QAbstractListModel(parent), log_(log), rows_(log.Count()) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : rows_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_ || index.row() >= log_.Count()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return FromAnsi(log_.Line(index.row()));
    return {};
  }

  void Follow(TMessageLog::Change change) {
    switch (change) {
      case TMessageLog::Change::Added:
        if (log_.Count() > rows_) {
          beginInsertRows({}, rows_, log_.Count() - 1);
          rows_ = log_.Count();
          endInsertRows();
        }
        break;
      case TMessageLog::Change::Cleared:
        beginResetModel();
        rows_ = log_.Count();
        endResetModel();
        break;
      case TMessageLog::Change::Selected:
        break;
    }
  }

 private:
  TMessageLog& log_;
  int rows_;
};

MainWindow::MainWindow(TQuorvelForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
  setObjectName("QuorvelForm");
  resize(842, 716);

  hierarchyModel_ = new TreeModel(&form_.HierarchyTree, this);
  topicsModel_ = new TreeModel(&form_.TopicsTreeView, this);
  contentsModel_ = new TreeModel(&form_.ContentsTree, this);

  treePages_ = new QTabWidget;
  treePages_->setObjectName("LhPagedPanel");
  hierarchyView_ = makeTreeView(hierarchyModel_, "HierarchyTree");
  topicsView_ = makeTreeView(topicsModel_, "TopicsTreeView");
  contentsView_ = makeTreeView(contentsModel_, "ContentsTree");
  treePages_->addTab(hierarchyView_, tr("Hierarchy"));
  treePages_->addTab(topicsView_, tr("Class/Topic"));
  treePages_->addTab(contentsView_, tr("Contents"));
  // The class/topic tree, which the topic editors follow, is the page shown first.
  treePages_->setCurrentWidget(topicsView_);

  // Right side: the topic editors (to come) above the message log.
  auto* editorArea = new QWidget;
  editorArea->setObjectName("PageControl");
  logModel_ = new LogModel(form_.ErrorLog, this);
  errorLogView_ = new QListView;
  errorLogView_->setObjectName("ErrorLog");
  errorLogView_->setModel(logModel_);
  errorLogView_->setUniformItemSizes(true);  // long logs stay quick
  errorLogView_->setSelectionMode(QAbstractItemView::SingleSelection);
  errorLogView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* right = new QSplitter(Qt::Vertical);
  right->setObjectName("RhPanel");
  right->addWidget(editorArea);
  right->addWidget(errorLogView_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 1);

  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName("TreeSplitter");
  split->addWidget(treePages_);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  setCentralWidget(split);

  // The log: new lines show, the selected line follows the log's selection,
  // and a click selects in the log.
  logSubscription_ = form_.ErrorLog.OnChange.Subscribe([this](TMessageLog::Change change, int) {
    logModel_->Follow(change);
    const int row = form_.ErrorLog.ItemIndex();
    const QModelIndex current = errorLogView_->currentIndex();
    if (row < 0) {
      if (current.isValid()) errorLogView_->selectionModel()->clear();
    } else if (current.row() != row) {
      const QModelIndex i = logModel_->index(row);
      errorLogView_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
      errorLogView_->scrollTo(i);
    }
  });
  connect(errorLogView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            form_.ErrorLog.SetItemIndex(current.isValid() ? current.row() : -1);
          });

  titleSubscription_ = form_.OnTitleChange.Subscribe([this] { updateTitle(); });
  updateTitle();
}

MainWindow::~MainWindow() {
  form_.OnTitleChange.Unsubscribe(titleSubscription_);
  form_.ErrorLog.OnChange.Unsubscribe(logSubscription_);
}

QTreeView* MainWindow::makeTreeView(TreeModel* model, const char* objectName) {
  auto* view = new QTreeView;
  view->setObjectName(objectName);
  view->setModel(model);
  view->setHeaderHidden(true);
  view->setUniformRowHeights(true);  // keeps 100,000 nodes quick
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);

  // The view follows the tree's selection; the guard keeps the two directions
  // from feeding each other.
  auto syncing = std::make_shared<bool>(false);
  auto showTreeSelection = [view, model, syncing] {
    if (*syncing || !model->tree()) return;
    const QModelIndex i = model->indexOf(model->tree()->Selected());
    if (view->currentIndex() == i && (!i.isValid() || view->selectionModel()->isSelected(i)))
      return;
    *syncing = true;
    if (i.isValid()) {
      view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
      view->scrollTo(i);
    } else {
      view->selectionModel()->clear();
    }
    *syncing = false;
  };
  connect(model, &TreeModel::treeSelectionChanged, view, showTreeSelection);
  // After a structural change the view may have moved its current row on its
  // own; show the tree's selection again.
  connect(model, &TreeModel::changeFinished, view, showTreeSelection);
  // A click asks the tree; a refused change puts the view back.
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
          [model, syncing, showTreeSelection](const QModelIndex& current) {
            if (*syncing || !model->tree() || model->changing()) return;
            if (!model->tree()->SetSelected(TreeModel::nodeOf(current))) showTreeSelection();
          });
  return view;
}

void MainWindow::updateTitle() { setWindowTitle(FromAnsi(form_.Caption())); }

}  // namespace qv
