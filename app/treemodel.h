// A Qt item model over one headless tree view.
//
// Rows are the nodes' indexes among their siblings and an index's internal
// pointer is the node itself, so every lookup is O(1) and nothing is copied:
// the model follows the tree through its observer notifications.  Texts are
// Windows-1252 in the tree and UTF-8 in Qt.
//
// Detached from its tree (while the import worker owns the trees) the model
// is empty: it has told its views to drop every row and answers no question
// from the tree, so no paint, timer or view reads the tree off its owner's
// hands.  Attached again it starts afresh with a reset.
//
// Views: expand a whole tree by expanding the nodes that have children.
// QTreeView::expandAll marks every row, leaves included, as a persistent
// index, and Qt then visits all of them on each row removal.
#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QPixmap>

#include <functional>
#include <string>

#include "platform/treeview.h"

namespace qv {

// The MIME type of a node dragged from one of the program's trees.
inline constexpr char kNodeDragMime[] = "application/x-quorvel-tree-node";

class TreeModel : public QAbstractItemModel, private TTreeObserver {
  Q_OBJECT

 public:
  // Roles beside Qt::DisplayRole (the text).
  enum Role { ImageIndexRole = Qt::UserRole + 1, SelectedIndexRole, StateIndexRole };

  explicit TreeModel(TTreeView* tree, QObject* parent = nullptr);
  ~TreeModel() override;

  TTreeView* tree() const { return tree_; }
  // True between the start and the end of a structural change.  Item views
  // move their current index by themselves meanwhile; that is not a choice of
  // the user and must not reach the tree.
  bool changing() const { return changing_; }
  QModelIndex indexOf(TTreeNode* node) const;
  // Null for an invalid index.
  static TTreeNode* nodeOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Label edits and drops, for the owner to bind to its commands; unset, the
  // model is read-only and takes no drops.  A label may be edited when
  // canEdit says so and commits through commitEdit (Windows-1252 text; false
  // keeps the tree's text).  A drop of this view's own drag goes to dropOn
  // with the node under the pointer (null: empty space); the commands change
  // the tree, so the view never removes rows itself.
  std::function<bool(TTreeNode*)> canEdit;
  std::function<bool(TTreeNode*, const std::string&)> commitEdit;
  std::function<void(TTreeNode*)> dropOn;
  // The picture beside a node (Qt::DecorationRole): its state image (the
  // protection flags, 8 pixels wide) and its image (the bookmark glyphs),
  // side by side; null when it has neither.
  static QPixmap decoration(int image, int state);
  // The text colour of a node; an invalid colour leaves the view's own.
  std::function<QColor(TTreeNode*)> foreground;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 signals:
  // The tree's selection changed (an invalid index for none).
  void treeSelectionChanged(const QModelIndex& current);
  // A structural change ended (rows inserted, removed or moved, a sort, a reset).
  void changeFinished();
  // The whole tree was made again (a load, an import): views lost their
  // expanded rows and show them again from the nodes' marks.
  void treeReset();

 private:
  void NodeAboutToBeInserted(TTreeNode* parent, int row) override;
  void NodeInserted(TTreeNode* node) override;
  void NodeAboutToBeRemoved(TTreeNode* node) override;
  void NodeRemoved(TTreeNode* parent, int row) override;
  void NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newRow) override;
  void NodeMoved(TTreeNode* node) override;
  void NodeChanged(TTreeNode* node) override;
  void LayoutAboutToBeChanged() override;
  void LayoutChanged() override;
  void TreeAboutToBeReset() override;
  void TreeReset() override;
  void SelectionChanged(TTreeNode* node) override;
  void TreeDestroyed() override;
  void TreeDetached() override;
  // The tree to read, null while there is none or it is not ours to read.
  TTreeView* readable() const { return detached_ ? nullptr : tree_; }

  TTreeView* tree_;
  void Begin() { changing_ = true; }
  void End();

  bool changing_ = false;
  bool moving_ = false;
  bool resetting_ = false;
  bool detached_ = false;          // from TreeDetached to the next reset's end
  bool selectionPending_ = false;  // a selection change came during a reset
  QModelIndexList layoutBefore_;
  QList<TTreeNode*> layoutNodes_;
};

}  // namespace qv
