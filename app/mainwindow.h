// The main window: a view over the headless main-window state (TQuorvelForm).
//
// Left, the page control with the three topic trees (class hierarchy,
// class/topic tree, contents); right, the topic editor area with the message
// log below it.  The trees' selections follow the headless trees both ways:
// a click asks the tree (whose OnChanging may refuse), and a selection made
// by the program shows in the view.  The form must outlive the window.
#pragma once

#include <QMainWindow>

#include "app/treemodel.h"

class QListView;
class QTabWidget;
class QTreeView;

namespace qv {

class TQuorvelForm;
class LogModel;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(TQuorvelForm& form, QWidget* parent = nullptr);
  ~MainWindow() override;

  TQuorvelForm& form() const { return form_; }
  // LhPagedPanel and its pages, in this order: Hierarchy, Class/Topic, Contents.
  QTabWidget* treePages() const { return treePages_; }
  QTreeView* hierarchyView() const { return hierarchyView_; }
  QTreeView* topicsView() const { return topicsView_; }
  QTreeView* contentsView() const { return contentsView_; }
  TreeModel* hierarchyModel() const { return hierarchyModel_; }
  TreeModel* topicsModel() const { return topicsModel_; }
  TreeModel* contentsModel() const { return contentsModel_; }
  QListView* errorLogView() const { return errorLogView_; }

 private:
  QTreeView* makeTreeView(TreeModel* model, const char* objectName);
  void updateTitle();

  TQuorvelForm& form_;
  QTabWidget* treePages_ = nullptr;
  TreeModel* hierarchyModel_ = nullptr;
  TreeModel* topicsModel_ = nullptr;
  TreeModel* contentsModel_ = nullptr;
  QTreeView* hierarchyView_ = nullptr;
  QTreeView* topicsView_ = nullptr;
  QTreeView* contentsView_ = nullptr;
  LogModel* logModel_ = nullptr;
  QListView* errorLogView_ = nullptr;
  int titleSubscription_ = 0;
  int logSubscription_ = 0;
};

}  // namespace qv
