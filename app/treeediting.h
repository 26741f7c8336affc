// The tree commands on the window's three tree views: label edits commit
// through the rename command, drops call the drop commands, Del and F2 reach
// the tree keys, the context menu shows the tree menu, and the views tell
// the commands which tab is shown and which tree has the focus.
//
// The contents view selects several entries of one parent at once; the drag
// auto-expand delay of the views (1 second) expands a node held under a drag.
// Unfinished topics are drawn in the unfinished colour, excluded ones grey.
#pragma once

#include <QObject>

#include <vector>

#include "desk/treeedit.h"

class QAction;
class QMenu;
class QPoint;
class QTreeView;

namespace qv {

class MainWindow;
class TreeModel;

class TreeEditing : public QObject, public TTreeEditHost {
  Q_OBJECT

 public:
  // Binds the window's views; the object is a child of the window.
  explicit TreeEditing(MainWindow& window);
  ~TreeEditing() override;

  void StartLabelEdit(TTreeView& tree, TTreeNode* node) override;
  void CancelLabelEdit() override;
  // A Qt drag runs its own loop, which ends with the mouse button.
  void CancelDrag() override {}
  void SetTopicLabel(const std::string& text) override;
  void ShowExpansion() override;

  // The trees' context menu (`ComponentPopup`); its items are the window's
  // actions of the tree rows.
  QMenu* menu() const { return menu_; }
  // What a right-click at `pos` of `view` does before the menu shows: the
  // class/topic tree selects the node there, and the items follow the selection.
  void prepareMenu(QTreeView* view, const QPoint& pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void bind(QTreeView* view, TreeModel* model, bool drops);
  void showMenu(QTreeView* view, const QPoint& pos);
  // A tree command's key, live while a tree has the focus.
  void bindTreeKey(QAction* action);
  void keepSiblingSelection();
  QTreeView* viewOf(const TTreeView& tree) const;

  MainWindow& window_;
  QMenu* menu_ = nullptr;  // child of the window
};

}  // namespace qv
