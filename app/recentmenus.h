// The two recent lists in the window: File > Re-Open (projects, scripts and
// project lists, plain file names) and File > Import from (folders, captioned
// "&1 folder"...), rebuilt whenever a list changes; choosing an entry runs
// the recent list's command (desk/projectcommands.h).
#pragma once

#include <QObject>

class QMenu;

namespace qv {

class MainWindow;
class TQuorvelForm;

class RecentMenus : public QObject {
  Q_OBJECT

 public:
  // Adds the two sub-menus to the window's File menu.  The window owns the view.
  explicit RecentMenus(MainWindow& window);
  ~RecentMenus() override;

  QMenu* reopenMenu() const { return reopen_; }
  QMenu* importFromMenu() const { return importFrom_; }

 private:
  void rebuildReopen();
  void rebuildImportFrom();

  TQuorvelForm& form_;
  QMenu* reopen_ = nullptr;
  QMenu* importFrom_ = nullptr;
  int projectSubscription_ = 0;
  int importSubscription_ = 0;
};

}  // namespace qv
