// The program's own help window: the HTML pages of the data folder's
// "help/" in a text browser, with a contents page and a search over every
// page.  It is the launcher behind every Help button and What's this?
// (context numbers through the help map) and the view of the Help menu's
// Contents and Search commands.  One window for the run; showing a page
// raises it.  Opened from a modal dialog it opens beside the dialog and takes
// input while the dialog waits.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "desk/helpmenu.h"
#include "desk/mainform.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QUrl;

namespace qv {

class HelpBrowser : public QWidget, public THelpLauncher, public TProgramHelpView {
  Q_OBJECT

 public:
  explicit HelpBrowser(QWidget* parent = nullptr);

  // THelpLauncher: the page of a context (the contents for an unknown one).
  void ShowContext(int context) override;
  // TProgramHelpView
  void ShowContents() override;
  void ShowSearch(const std::string& text) override;

  QTextBrowser* browser() const { return browser_; }
  QTabWidget* tabs() const { return tabs_; }
  QLineEdit* searchEdit() const { return searchEdit_; }
  QListWidget* results() const { return results_; }

  // Lists the pages whose text holds every word of the search edit (letter
  // case ignored), by title.
  void runSearch();

  QListWidget* contents() const { return contents_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPage(const std::string& page);
  // Makes the window a companion of the modal dialog in front (so that it
  // takes input while the dialog waits), or of the main window when none is.
  const QWidget* attachToModal();
  // A window that fits the screen, and beside `dialog` rather than over it.
  void placeBeside(const QWidget* dialog);
  // The contents line of the page shown is the current one.
  void markContents(const QUrl& source);

  QTabWidget* tabs_ = nullptr;
  QListWidget* contents_ = nullptr;
  QLineEdit* searchEdit_ = nullptr;
  QListWidget* results_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  QPointer<QWidget> attached_;  // the modal dialog it went with
};

}  // namespace qv
