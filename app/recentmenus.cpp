#include "app/recentmenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <string>

#include "app/mainwindow.h"
#include "desk/projectcommands.h"
#include "desk/mainform.h"
#include "services/quorvelform.h"

namespace qv {

namespace {
// File names are the file system's bytes; shown as UTF-8 when they are.
QString ShownName(const std::string& s) { return QString::fromStdString(LogLineShown(s)); }
}  // namespace

RecentMenus::RecentMenus(MainWindow& window) : QObject(&window), form_(window.form()) {
  QMenu* file = window.menuBar()->findChild<QMenu*>("FilePopUp");
  if (file == nullptr) file = window.menuBar()->addMenu(tr("File"));
  // The File menu has places for the two lists; a menu without them gets them at its end.
  reopen_ = file->findChild<QMenu*>("ReOpenMenu");
  if (reopen_ == nullptr) {
    reopen_ = file->addMenu(tr("&Re-Open"));
    reopen_->setObjectName("ReOpenMenu");
  }
  importFrom_ = file->findChild<QMenu*>("ImportFrom");
  if (importFrom_ == nullptr) {
    importFrom_ = file->addMenu(tr("&Import from"));
    importFrom_->setObjectName("ImportFrom");
  }
  projectSubscription_ = form_.MRUManager.OnChange.Subscribe([this] { rebuildReopen(); });
  importSubscription_ = form_.ImportMRUMgr.OnChange.Subscribe([this] { rebuildImportFrom(); });
  rebuildReopen();
  rebuildImportFrom();
}

RecentMenus::~RecentMenus() {
  form_.MRUManager.OnChange.Unsubscribe(projectSubscription_);
  form_.ImportMRUMgr.OnChange.Unsubscribe(importSubscription_);
}

void RecentMenus::rebuildReopen() {
  reopen_->clear();
  for (const std::string& name : LoadRecentCaptions(form_.MRUManager)) {
    QAction* a = reopen_->addAction(ShownName(name));
    // The entry runs after the menu closed: it changes the list being shown.
    connect(
        a, &QAction::triggered, this, [name] { LoadRecentItemClick(name); }, Qt::QueuedConnection);
  }
  reopen_->setEnabled(!reopen_->isEmpty());
}

void RecentMenus::rebuildImportFrom() {
  importFrom_->clear();
  for (const std::string& caption : ImportRecentCaptions(form_.ImportMRUMgr)) {
    QAction* a = importFrom_->addAction(ShownName(caption));
    connect(
        a, &QAction::triggered, this, [caption] { ImportMRUMgrClick(caption); },
        Qt::QueuedConnection);
  }
  importFrom_->setEnabled(!importFrom_->isEmpty());
}

}  // namespace qv
