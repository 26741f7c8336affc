/*
 * Shows a TDeletedForm model as a list and keeps the two in step. A selection made in the list is
 * copied to the model item by item, and a change the model announces comes back through refresh().
 * refreshing_ breaks the circle: while one side is being written, the other side's signal is
 * ignored. The buttons and the Delete key only call the model, which also supplies the dialog's
 * result.
 */
#include "app/deletedformdialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/codepage.h"

namespace qv {

DeletedForm::DeletedForm(TDeletedForm& form, QWidget* parent) : QDialog(parent), form_(form) {
  setObjectName("DeletedForm");
  setWindowTitle(tr("Permanently Deleted Topics"));
  setMinimumSize(220, 250);
  resize(360, 223);
  list_ = new QListWidget(this);
  list_->setObjectName("DeletedTopicList");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->installEventFilter(this);
  auto* description = new QLabel(
      tr("Permanently deleted topics will not be imported when source files are re-imported."),
      this);
  description->setObjectName("DescriptionLabel");
  description->setWordWrap(true);
  remove_ = new QPushButton(tr("&Remove"), this);
  remove_->setObjectName("UnDelete");
  close_ = new QPushButton(tr("&Close"), this);
  close_->setObjectName("Close");
  close_->setDefault(true);
  auto* help = new QPushButton(tr("&Help"), this);
  help->setObjectName("DeletedTopicHelp");
  help->setShortcut(QKeySequence(Qt::Key_F1));  // F1 in the dialog opens the page too
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove_);
  buttons->addStretch();
  buttons->addWidget(close_);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(description);
  layout->addLayout(buttons);

  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (refreshing_) return;
    // SetSelected may announce a change for a single item; a refresh() at that point would put the
    // items not yet copied back to the model's old selection.
    refreshing_ = true;
    for (int i = 0; i < list_->count(); ++i) form_.SetSelected(i, list_->item(i)->isSelected());
    refreshing_ = false;
    // Called with the flag cleared, so that what the model changes in answer reaches the list and
    // the Remove button.
    form_.DeletedTopicListClick();
  });
  connect(remove_, &QPushButton::clicked, this, [this] { form_.UnDeleteClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { done(form_.CloseModalResult()); });
  connect(help, &QPushButton::clicked, this, [this] { form_.DeletedTopicHelpClick(); });
  subscription_ = form_.OnChange.Subscribe([this] {
    if (!refreshing_) refresh();
  });
  refresh();
}

DeletedForm::~DeletedForm() { form_.OnChange.Unsubscribe(subscription_); }

void DeletedForm::refresh() {
  // clear() and setSelected() make the list signal a new selection, which would otherwise be
  // written into the model half updated.
  refreshing_ = true;
  const auto& items = form_.Items();
  // The names are loaded again only when their number differs. After a mere change of selection
  // the items stay, and with them the scroll position.
  if (list_->count() != static_cast<int>(items.size())) {
    list_->clear();
    for (const std::string& name : items)
      list_->addItem(QString::fromStdString(Win1252ToUtf8(name)));
  }
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSelected(form_.Selected(i));
  remove_->setEnabled(form_.UnDeleteEnabled());
  refreshing_ = false;
}

// Sees the key before the list does; returning true stops it there, and other events take their
// usual way.
bool DeletedForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    form_.DeletedTopicListKeyDown(kDeleteKey);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

int DeletedFormView::ShowModal(TDeletedForm& form) {
  // Runs before the dialog is built, because the dialog's constructor already reads the items and
  // the selection from the model.
  form.FormActivate();
  DeletedForm dialog(form, parent_);
  dialog.exec();
  // The close box too reports a removal, so the change is saved.
  return form.CloseModalResult();
}

}  // namespace qv
