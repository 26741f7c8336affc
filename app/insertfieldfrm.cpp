/*
 * Shows one TInsertFieldFrm as a modal dialog and carries the user's edits back to it. The form
 * holds the data: a new row in the token list or a changed grid cell is written into the form, the
 * form's own handler (FieldListClick or FieldChange) runs, and widgets are filled again from the
 * result. While ShowToken fills them, filling_ is set, so the signals this raises are not taken
 * for user input. On Ok the output text goes back into the form, with any changes typed into it by
 * hand.
 */
#include "app/insertfieldfrm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ansitext.h"
#include "app/qtdialogs.h"
#include "desk/insertfield.h"

namespace qv {

TInsertFieldDialog::TInsertFieldDialog(TInsertFieldFrm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
  setObjectName("InsertFieldFrm");
  setWindowTitle(tr("Insert Template Field"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  fieldList_ = new QListWidget(this);
  fieldList_->setObjectName("FieldList");
  fieldList_->setFlow(QListView::TopToBottom);
  fieldList_->setWrapping(true);
  fieldList_->setResizeMode(QListView::Adjust);
  top->addWidget(fieldList_, 2);
  auto* usageBox = new QGroupBox(tr("Usage"), this);
  auto* usageLayout = new QVBoxLayout(usageBox);
  usage_ = new QLabel(usageBox);
  usage_->setObjectName("UsageLabel");
  usage_->setWordWrap(true);
  usage_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  usageLayout->addWidget(usage_);
  top->addWidget(usageBox, 1);
  layout->addLayout(top, 2);
  grid_ = new QTableWidget(0, 2, this);
  grid_->setObjectName("ValueListEditor");
  grid_->setHorizontalHeaderLabels({tr("Parameter"), tr("Value")});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->setVisible(false);
  layout->addWidget(grid_, 2);
  auto* outputBox = new QGroupBox(tr("Output Text"), this);
  auto* outputLayout = new QVBoxLayout(outputBox);
  output_ = new QPlainTextEdit(outputBox);
  output_->setObjectName("OutputText");
  outputLayout->addWidget(output_);
  layout->addWidget(outputBox, 1);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName("OkButton");
  ok_->setDefault(true);
  buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole)->setObjectName("CloseButton");
  AddHelpButton(buttons, kInsertFieldHelp);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // The editor separates lines with \n alone and the form with \r\n, so the text is converted
    // here and the other way when it is shown. Text typed into this box reaches the form only
    // here; a later grid change or another token replaces it.
    form_.OutputText = ToAnsiText(output_->toPlainText().replace("\n", "\r\n"));
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // List rows and form items share one numbering, which lets the row go into ItemIndex unchanged.
  for (int i = 0; i < form_.FieldList.Items.Count(); ++i)
    fieldList_->addItem(FromAnsiText(form_.FieldList.Items.Strings(i)));
  connect(fieldList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when no line is current. ShowToken sets the current row itself, and without
    // filling_ that would run FieldListClick again.
    if (filling_ || row < 0) return;
    form_.FieldList.ItemIndex = row;
    form_.FieldListClick();
    ShowToken();
  });
  connect(grid_, &QTableWidget::cellChanged, this, [this] { GridChanged(); });
  ShowToken();
}

void TInsertFieldDialog::ShowToken() {
  filling_ = true;
  fieldList_->setCurrentRow(form_.FieldList.ItemIndex);
  usage_->setText(FromAnsiText(form_.UsageLabel));
  // Going down to no rows first drops the old items and combo boxes; otherwise a pick list of the
  // last token could stay on a row that is plain text in this one.
  grid_->setRowCount(0);
  grid_->setRowCount(static_cast<int>(form_.ValueListEditor.size()));
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const TFieldRow& row = form_.ValueListEditor[static_cast<size_t>(r)];
    auto* name = new QTableWidgetItem(FromAnsiText(row.Name));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(r, 0, name);
    // The item is kept even under a combo box, because GridChanged reads items only.
    grid_->setItem(r, 1, new QTableWidgetItem(FromAnsiText(row.Value)));
    if (row.Style == TFieldEditStyle::List) {
      auto* pick = new QComboBox(grid_);
      pick->setEditable(true);
      for (const std::string& entry : row.PickList) pick->addItem(FromAnsiText(entry));
      // Adding the first entry to an empty combo box also puts it into the edit line, so the row's
      // value is set afterwards. The signal is connected later still, and this step does not reach
      // SetValue.
      pick->setEditText(FromAnsiText(row.Value));
      connect(pick, &QComboBox::editTextChanged, this,
              [this, r](const QString& text) { SetValue(r, text); });
      grid_->setCellWidget(r, 1, pick);
    }
  }
  output_->setPlainText(FromAnsiText(form_.OutputText).replace("\r\n", "\n"));
  ok_->setEnabled(form_.OkButtonEnabled);
  filling_ = false;
}

// Changing the item raises cellChanged, and GridChanged passes the value on to the form. A row
// outside the grid is ignored.
void TInsertFieldDialog::SetValue(int row, const QString& value) {
  if (row < 0 || row >= grid_->rowCount()) return;
  if (QTableWidgetItem* item = grid_->item(row, 1)) item->setText(value);
}

void TInsertFieldDialog::GridChanged() {
  if (filling_) return;
  // ShowToken made one grid row for each entry of ValueListEditor, so r counts in both.
  for (int r = 0; r < grid_->rowCount(); ++r)
    if (QTableWidgetItem* item = grid_->item(r, 1))
      form_.ValueListEditor[static_cast<size_t>(r)].Value = ToAnsiText(item->text());
  form_.FieldChange();
  // Only the output is shown anew. A full ShowToken would delete the cell or combo box the user is
  // typing in.
  output_->setPlainText(FromAnsiText(form_.OutputText).replace("\r\n", "\n"));
}

// The hook keeps the bare parent pointer, so the parent must live as long as the hook can be
// called. Each call builds a new dialog and blocks until it is closed.
void InstallInsertFieldDialog(QWidget* parent) {
  InsertFieldHooks().ExecuteInsertFieldDialog = [parent](TInsertFieldFrm& form) {
    TInsertFieldDialog dialog(form, parent);
    return dialog.exec() == QDialog::Accepted;
  };
}

}  // namespace qv
