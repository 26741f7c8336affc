// TOptionsDialog: the Qt view of the options dialog ("Quorvel Options").
//
// A thin view over OptionsForm: every control shows one field of the
// headless state, and every user action writes that field and runs the
// dialog's handler (desk/optionscommands.h), after which the whole view shows
// the state again.  The page tree mirrors OptionsForm->OptionsTree; the page
// shown is OptionsForm->ActivePage.
//
// InstallOptionsDialog makes the one dialog of the run the runner of
// "Help File Options" and installs the Qt sizing window for "Auto...".
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "desk/optionscommands.h"

class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace qv {

class TOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TOptionsDialog(TOptionsForm& form, QWidget* parent = nullptr);
  ~TOptionsDialog() override;

  // Shows the state, runs the dialog modally; mrOk or mrCancel.
  int Run();
  // Shows the form's current state in every control.
  void Refresh();

  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QTreeWidget* Tree() const { return tree_; }
  QStackedWidget* Pages() const { return pages_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Builder;
  void RebuildTree();

  TOptionsForm& form_;
  QTreeWidget* tree_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  // State into the controls, one function per control.
  std::vector<std::function<void()>> refreshers_;
  // Keys the headless handlers take: Enter in a name edit, Delete in a list.
  std::vector<std::pair<QObject*, std::function<bool(int key)>>> keys_;
  bool refreshing_ = false;
  TButton defaultFooter_;  // "Add Default Footer" is always there
};

// The dialog of the run: the runner of "Help File Options" and the sizing
// window of "Auto...".  Undone by the returned object's destruction.
class TOptionsDialogInstall {
 public:
  explicit TOptionsDialogInstall(QWidget* parent);
  ~TOptionsDialogInstall();
  TOptionsDialog& Dialog() { return *dialog_; }

 private:
  std::unique_ptr<TOptionsDialog> dialog_;
};

}  // namespace qv
