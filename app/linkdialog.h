// TLinkDialog: "Set up Help Link", the view of the link dialog's model
// (desk/links.h).  Every change goes through the model's handlers; the view
// only mirrors the model's fields.
#pragma once

#include <QDialog>

#include "desk/links.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class TLinkDialog : public QDialog, public TLinkDialogView {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 5;

  explicit TLinkDialog(QWidget* parent = nullptr);

  // Shows the dialog on the model (modal); true for OK.
  bool Execute(TLinkDialogModel& dialog) override;

  QRadioButton* LinkTypeButton(int type) const { return types_[type]; }
  QLineEdit* LinkText() const { return linkText_; }
  QComboBox* LinkData() const { return linkData_; }
  QComboBox* LinkDataPME() const { return linkDataPme_; }
  QPushButton* OkButton() const { return ok_; }

 signals:
  void helpRequested(int context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowModel();
  void TakeFields();

  TLinkDialogModel* model_ = nullptr;
  QRadioButton* types_[5] = {};
  QLineEdit* linkText_ = nullptr;
  QComboBox* linkData_ = nullptr;
  QLabel* pmeLabel_ = nullptr;
  QComboBox* linkDataPme_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool showing_ = false;
};

}  // namespace qv
