// The progress dialog as a Qt dialog: a view over the headless TBusyForm.
//
// It follows the form's state (caption, file line, status line, progress
// bar), has no close box, and its Cancel button and Esc run CancelClick.  As
// the form's TBusyView it shows itself modally until the form's modal result
// is non-zero; the dialog's own event loop applies the workers' hand-offs
// meanwhile.  The form must outlive the dialog.
#pragma once

#include <QDialog>

#include "services/busyform.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

class BusyDialog : public QDialog, public TBusyView {
  Q_OBJECT

 public:
  explicit BusyDialog(TBusyForm& form, QWidget* parent = nullptr);
  ~BusyDialog() override;

  void RunModal(TBusyForm& form) override;

  QLabel* fileLine() const { return fileName_; }
  QLabel* statusLine() const { return status_; }
  QProgressBar* progressBar() const { return progress_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  // Esc and every other way of rejecting the dialog are Cancel.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void follow(TBusyForm::Part part);

  TBusyForm& form_;
  QLabel* fileName_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  int subscription_ = 0;
};

}  // namespace qv
