// The "Permanently Deleted Topics" dialog over its model (desk/deletedform.h):
// a list that may select several names, in the model's order, Remove (also
// the Delete key in the list), Close and Help.
#pragma once

#include <QDialog>

#include "desk/deletedform.h"

class QListWidget;
class QPushButton;

namespace qv {

class DeletedForm : public QDialog {
  Q_OBJECT

 public:
  explicit DeletedForm(TDeletedForm& form, QWidget* parent = nullptr);
  ~DeletedForm() override;

  QListWidget* list() const { return list_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  TDeletedForm& form_;
  QListWidget* list_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* close_ = nullptr;
  int subscription_ = 0;
  bool refreshing_ = false;
};

// Shows the dialog modally over `parent`; the result is the model's.
class DeletedFormView : public TDeletedFormView {
 public:
  explicit DeletedFormView(QWidget* parent) : parent_(parent) {}
  int ShowModal(TDeletedForm& form) override;

 private:
  QWidget* parent_;
};

}  // namespace qv
