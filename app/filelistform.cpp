/*
 * Lets the user pick lines from a list of files and hands their indexes back in the request.
 * ShowModal fills the controls, runs the dialog and then reads the selection, so one dialog can
 * serve request after request.
 */
#include "app/filelistform.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "desk/mainform.h"

namespace qv {

namespace {

// File names as the file system gave them (UTF-8), stored ones as Windows-1252.
QString Shown(const std::string& s) { return QString::fromStdString(LogLineShown(s)); }

}  // namespace

TFileListForm::TFileListForm(QWidget* parent) : QDialog(parent) {
  setObjectName("FileListForm");
  setWindowTitle("Remove Selected Files");
  setMinimumSize(245, 125);
  files_ = new QListWidget(this);
  files_->setObjectName("FilesToRemove");
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  remove_ = new QPushButton("Remove", this);
  remove_->setObjectName("RemoveFiles");
  remove_->setDefault(true);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("CancelRemove");
  connect(remove_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(remove_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(files_, 1);
  layout->addLayout(buttons);
}

void TFileListForm::Fill(const TFileListRequest& request) {
  setWindowTitle(Shown(request.Caption));
  remove_->setText(Shown(request.RemoveCaption));
  cancel_->setVisible(request.CancelVisible);
  // Clearing drops the previous request's lines along with their selection.
  files_->clear();
  // Added in request order and not sorted here, so row i is request.Files[i].
  for (const std::string& f : request.Files) files_->addItem(Shown(f));
}

std::vector<int> TFileListForm::SelectedLines() const {
  std::vector<int> out;
  for (int i = 0; i < files_->count(); ++i)
    if (files_->item(i)->isSelected()) out.push_back(i);
  return out;
}

int TFileListForm::ShowModal(TFileListRequest& request) {
  Fill(request);
  if (parentWidget() != nullptr) move(parentWidget()->geometry().center() - rect().center());
  // 1 stands for the accept button; Cancel, Escape and closing the window all give 2.
  const int result = exec() == QDialog::Accepted ? 1 : 2;
  // Filled in after a cancel too, so callers must check the result before using the lines.
  request.Selected = SelectedLines();
  return result;
}

}  // namespace qv
