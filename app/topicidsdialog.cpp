/*
 * Lists the topic IDs of a TViewTopicIds model and, separately, ties an ID entry field to a
 * string. The model owns the rows, their order and their selection: takeSelection copies the
 * user's selection into it, commands act on it, and showRows rebuilds the list. List row i stands
 * for model row i, so showRows must follow each command before a selection is read back.
 * BindTopicIdField joins a key filter, a validator and a button on one line edit; the caller's
 * string must outlive it.
 */
#include "app/topicidsdialog.h"
#include "app/qtdialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "services/controls.h"

namespace qv {

TopicIdsDialog::TopicIdsDialog(TViewTopicIds& view, QWidget* parent)
    : QDialog(parent), view_(view) {
  setObjectName("ViewTopicIds");
  setWindowTitle(tr("Topic Ids"));
  setMinimumSize(220, 350);
  list_ = new QTreeWidget;
  list_->setObjectName("TopicIdList");
  list_->setColumnCount(2);
  list_->setHeaderLabels({tr("ID"), tr("Topic")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto* selectAll = new QPushButton(tr("Select &All"));
  selectAll->setObjectName("SelectAll");
  deleteId_ = new QPushButton(tr("&Delete Id"));
  deleteId_->setObjectName("DeleteId");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  AddHelpButton(buttons, kTopicIdMapHelp);

  auto* side = new QHBoxLayout;
  side->addWidget(selectAll);
  side->addWidget(deleteId_);
  side->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(side);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    // The model needs the new selection before it is asked whether Delete Id is possible.
    takeSelection();
    deleteId_->setEnabled(view_.DeleteIdEnabled());
  });
  connect(selectAll, &QPushButton::clicked, this, [this] {
    view_.SelectAllClick();
    showRows();
    list_->setFocus();
  });
  connect(deleteId_, &QPushButton::clicked, this, [this] {
    view_.DeleteIdClick();
    showRows();
    list_->setFocus();
  });
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    view_.ColumnClick(column);
    showRows();
  });
  showRows();
}

void TopicIdsDialog::showRows() {
  // Filling the list would raise itemSelectionChanged, and takeSelection would then write to the
  // very rows this loop is reading.
  const QSignalBlocker block(list_);
  list_->clear();
  for (const TTopicIdRow& row : view_.Rows()) {
    // Naming the list as parent appends the item to it and makes the list its owner.
    auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(Win1252ToUtf8(row.Id)),
                                             QString::fromStdString(Win1252ToUtf8(row.Topic))});
    item->setSelected(row.Selected);
  }
  // The selection signal, blocked above, would otherwise have done this.
  deleteId_->setEnabled(view_.DeleteIdEnabled());
}

void TopicIdsDialog::takeSelection() {
  auto& rows = view_.Rows();
  for (int i = 0; i < list_->topLevelItemCount() && i < static_cast<int>(rows.size()); ++i)
    rows[static_cast<std::size_t>(i)].Selected = list_->topLevelItem(i)->isSelected();
}

// Gets the keys that the focused child has not used itself.
void TopicIdsDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    view_.DeleteIdClick();
    showRows();
    return;
  }
  if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
    view_.SelectAllClick();
    showRows();
    return;
  }
  QDialog::keyPressEvent(event);
}

namespace {

// Asks TopicIdKeyPress about each typed character before the line edit sees it. As a child of the
// edit it is deleted with it.
class TopicIdKeys : public QObject {
 public:
  TopicIdKeys(QLineEdit* edit, std::string& text) : QObject(edit), edit_(edit), text_(text) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations pass, so the field's own copy and paste keys still work.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // Reduces the key to one char: "5" stays '5', Backspace is '\b', and a character from 0x80 up,
    // such as 0xE9, becomes '?'. A 0 leaves the key to the edit.
    char c = 0;
    if (key->key() == Qt::Key_Backspace)
      c = '\b';
    else if (key->text().size() == 1 && key->text()[0].unicode() >= 0x20)
      c = key->text()[0].unicode() < 0x80 ? static_cast<char>(key->text()[0].unicode()) : '?';
    if (c == 0) return false;  // moving keys, Delete, Tab
    TEdit field;
    field.Text = text_;
    // True means the line edit may handle the key in the usual way.
    if (TopicIdKeyPress(c, field)) return false;
    if (field.Text != text_) {
      // clear() raises textChanged but no textEdited, so the string is set here by hand.
      text_ = field.Text;
      edit_->clear();
    }
    return true;
  }

 private:
  QLineEdit* edit_;
  std::string& text_;
};

}  // namespace

void BindTopicIdField(QLineEdit* edit, std::string& text) {
  if (edit == nullptr) return;
  // The key filter sees key presses only; the validator covers text that comes by paste or drop.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->installEventFilter(new TopicIdKeys(edit, text));
  QAction* propose =
      edit->addAction(QIcon::fromTheme(QStringLiteral("list-add")), QLineEdit::TrailingPosition);
  propose->setObjectName(QStringLiteral("TopicIdButton"));
  propose->setText(QObject::tr("Propose a free topic ID"));
  propose->setToolTip(propose->text());
  // The button follows the text itself, so it also reacts when the program sets or clears the
  // field.
  auto showButton = [edit, propose] { propose->setVisible(edit->text().isEmpty()); };
  QObject::connect(edit, &QLineEdit::textChanged, propose, showButton);
  showButton();
  QObject::connect(propose, &QAction::triggered, edit, [edit, &text] {
    if (!edit->isEnabled() || edit->isReadOnly()) return;
    TEdit field;
    field.Text = text;
    TopicIdButtonClick(field);
    // No new text means there is no proposal to show.
    if (field.Text == text) return;
    // `text` is the caller's string, held by reference; setText does not raise textEdited, so it
    // is stored directly.
    text = field.Text;
    edit->setText(QString::fromStdString(text));
  });
}

}  // namespace qv
