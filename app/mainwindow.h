// The main window: a view over the headless main-window state (TQuorvelForm)
// and the host through which the window's commands (desk/mainform.h) reach
// what only a visible window can do.
//
// Layout: the menu bar built from the action table; the page control
// `EditPage` with its tabs hidden, holding `NormalEdit` (the three topic
// trees on the left; the topic title, the four section-editor tabs and the
// message log on the right) and `TemplateEdit`; the status bar with two
// panels and the status progress bar laid exactly over panel 0.
//
// The trees' selections follow the headless trees both ways: a click asks
// the tree (whose OnChanging may refuse), and a selection made by the program
// shows in the view.  Window-level keys reach FormKeyDown before any control
// of the window.  The form must outlive the window.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>

#include "app/treemodel.h"
#include "desk/mainform.h"

class QAction;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QTreeView;

namespace qv {

struct TAction;
class TQuorvelForm;
class LogModel;
class SectionEditor;
class StatusPanels;

class MainWindow : public QMainWindow, public TMainWindowHost {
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
  QStackedWidget* editPage() const { return editPage_; }
  QTabWidget* pageControl() const { return pageControl_; }
  // A section editor by its component name ("OverviewSectionRtf", ...).
  SectionEditor* sectionEditor(const std::string& name) const;
  // The QAction mirroring an action row, or null.
  QAction* action(const std::string& name) const;
  // The QAction of an action row, made on first use (rows outside the menu
  // bar's groups); null when there is no such row.
  QAction* actionFor(const std::string& name);
  QProgressBar* statusProgress() const;
  QWidget* statusPanel(int index) const;
  QMenu* logMenu() const { return logMenu_; }
  // The window's context menus (message log, trees, section editors, ...).
  QList<QMenu*> contextMenus() const;
  // The command tool bar.
  QToolBar* commandToolBar() const { return commandBar_; }

  // The log's context menu at a point of its viewport: picks the line there
  // and prepares the menu; with `show` it also opens it.
  void logContextMenu(const QPoint& pos, bool show);
  // The views show the trees' expanded marks again (after the expand commands).
  void showTreeExpansion();

  // TMainWindowHost
  void SetStayOnTop(bool onTop) override;
  void ShowErrorLog(bool visible) override;
  void FocusNextControl(bool forward) override;
  void SendKeyToActiveTree(int key) override;
  bool TemplatesPageShown() const override;
  bool TemplatesModified() const override;
  void SetClipboardText(const std::string& utf8) override;
  void SetStatusText(const std::string& text) override;
  void RelayoutTopicsPage() override;
  void SetBusyCursor(bool busy) override;
  void SetToolBarsEnabled(bool enabled) override;
  void ShowHelpTopicsPage() override;
  void FocusErrorLog() override;
  void CloseWindow() override;
  void RepaintTrees() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QTreeView* makeTreeView(TreeModel* model, const char* objectName);
  QWidget* makeTopicsPage();
  QWidget* makeSectionPages();
  SectionEditor* makeEditor(const char* name);
  void buildMenus();
  void hideEmptyMenus();
  void sizeForFirstStart();
  void sizeTreePane();
  void buildCommandToolBar(bool second);
  QAction* mirror(const TAction& row);
  void followAction(const std::string& name);
  void rebuildGroup(const char* group, QMenu* menu);
  void updateTitle();
  void relayoutPageControl();

  TQuorvelForm& form_;
  QStackedWidget* editPage_ = nullptr;
  QTabWidget* treePages_ = nullptr;
  TreeModel* hierarchyModel_ = nullptr;
  TreeModel* topicsModel_ = nullptr;
  TreeModel* contentsModel_ = nullptr;
  QTreeView* hierarchyView_ = nullptr;
  QTreeView* topicsView_ = nullptr;
  QTreeView* contentsView_ = nullptr;
  QTabWidget* pageControl_ = nullptr;
  QWidget* seeAlsoSectPanel_ = nullptr;
  LogModel* logModel_ = nullptr;
  QListView* errorLogView_ = nullptr;
  QMenu* logMenu_ = nullptr;
  QMenu* vclMenu_ = nullptr;
  QMenu* dotNetMenu_ = nullptr;
  QToolBar* commandBar_ = nullptr;
  bool treePaneSized_ = false;
  StatusPanels* status_ = nullptr;
  std::map<std::string, SectionEditor*> editors_;
  std::map<std::string, QPointer<QAction>> actions_;
  int titleSubscription_ = 0;
  int logSubscription_ = 0;
  int actionSubscription_ = 0;
};

}  // namespace qv
