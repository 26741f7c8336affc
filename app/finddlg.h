// The find-across-topics dialog: one for the run, made at start-up after the
// progress dialog.  An empty frame until the find commands fill it.
#pragma once

#include <QDialog>

namespace qv {

class TFindDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDlg(QWidget* parent = nullptr) : QDialog(parent) { setObjectName("FindDlg"); }
};

// The find dialog of the run (null outside the program's main).
extern TFindDlg* FindDlg;

}  // namespace qv
