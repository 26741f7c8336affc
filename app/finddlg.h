// The find-across-topics dialog: one for the run, made at start-up after the
// progress dialog.  A view of FindDlgState (desk/findtopics.h); it runs the
// find commands' dialog hook and shows a found section's tab.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace qv {

class TFindDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDlg(QWidget* parent = nullptr);
  ~TFindDlg() override;

  // Shows the dialog modally with the state's values; on OK the values go back.
  bool Execute();

  QComboBox* findTextCombo() const { return findText_; }
  QPushButton* okButton() const { return ok_; }
  // Copies the widgets into the state and runs FindOkClick (the OK button).
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FromState();
  void ToState();

  QComboBox* findText_ = nullptr;
  QCheckBox* caseCheck_ = nullptr;
  QCheckBox* wordsCheck_ = nullptr;
  QCheckBox* logFound_ = nullptr;
  QGroupBox* direction_ = nullptr;
  QGroupBox* scope_ = nullptr;
  QGroupBox* origin_ = nullptr;
  QButtonGroup* directionGroup_ = nullptr;
  QButtonGroup* scopeGroup_ = nullptr;
  QButtonGroup* originGroup_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The find dialog of the run (null outside the program's main).
extern TFindDlg* FindDlg;

}  // namespace qv
