// The "Insert Template Field" dialog: a view of one TInsertFieldFrm
// (desk/insertfield.h): the token list, the usage text, the parameter grid
// (a table whose pick-list cells are combo boxes) and the output text.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qv {

class TInsertFieldFrm;

class TInsertFieldDialog : public QDialog {
  Q_OBJECT

 public:
  TInsertFieldDialog(TInsertFieldFrm& form, QWidget* parent = nullptr);

  QListWidget* fieldList() const { return fieldList_; }
  QTableWidget* valueListEditor() const { return grid_; }
  QPlainTextEdit* outputText() const { return output_; }
  // Sets a parameter's value as the grid's editor would.
  void SetValue(int row, const QString& value);

 private:
  void ShowToken();
  void GridChanged();

  TInsertFieldFrm& form_;
  QListWidget* fieldList_ = nullptr;
  QLabel* usage_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPlainTextEdit* output_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool filling_ = false;
};

// Binds the command's dialog hook to this dialog, with `parent` as its owner.
void InstallInsertFieldDialog(QWidget* parent);

}  // namespace qv
