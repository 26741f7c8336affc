/*
 * Shows one TTopicGroupsForm as a dialog with two lists, a field for a new group and buttons. Each
 * user action stores its value in the form where it has one, calls the form's handler and then
 * runs Show, which copies the whole form back, so the form alone decides what is enabled or
 * visible. While Show works, showing_ keeps the signals it raises from reaching the handlers
 * again. The form is held by reference and must outlive the dialog.
 */
#include "app/topicgroupsdlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ansitext.h"
#include "app/qtdialogs.h"
#include "desk/topicgroupsform.h"

namespace qv {

namespace {

// Returns the list and hands out its group box through `box`, since it is the box that goes into
// the caller's layout.
QListWidget* List(const QString& title, const char* name, QGroupBox*& box, QWidget* parent) {
  box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  auto* list = new QListWidget(box);
  list->setObjectName(name);
  layout->addWidget(list);
  return list;
}

QPushButton* Button(const QString& text, const char* name, const QString& hint, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus would take
  // Enter away from Ok.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TopicGroupsDialog::TopicGroupsDialog(TTopicGroupsForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
  setObjectName("TopicGroupsForm");
  setWindowTitle(tr("Edit Topic Groups"));
  setMinimumSize(350, 310);
  auto* grid = new QGridLayout(this);
  QGroupBox *left = nullptr, *right = nullptr;
  groupsList_ = List(tr("Topic Groups"), "TopicGroupsList", left, this);
  topicGroups_ = List(tr("Groups for this Topic"), "TopicGroups", right, this);
  // Delete in this list, and Enter in the new-group field below, must be seen before the widget or
  // the default button gets them.
  groupsList_->installEventFilter(this);
  auto* middle = new QVBoxLayout;
  addTopic_ = Button(tr("&>"), "AddTopic", tr("Add selected topic group"), this);
  deleteTopic_ =
      Button(tr("&<"), "DeleteTopic", tr("Remove selected topic group from topic"), this);
  middle->addStretch();
  middle->addWidget(addTopic_);
  middle->addWidget(deleteTopic_);
  middle->addStretch();
  grid->addWidget(left, 0, 0);
  grid->addLayout(middle, 0, 1);
  grid->addWidget(right, 0, 2);
  auto* below = new QHBoxLayout;
  deleteGroup_ = Button(tr("&Delete"), "DeleteGroup", tr("Delete Selected Topic Group"), this);
  showMembers_ = Button(tr("Members"), "ShowMembers", tr("Show members of this Topic Group"), this);
  newGroup_ = new QLineEdit(this);
  newGroup_->setObjectName("NewGroup");
  newGroup_->installEventFilter(this);
  addGroup_ = Button(tr("&New"), "AddGroup", tr("Add New Topic Group"), this);
  below->addWidget(deleteGroup_);
  below->addWidget(showMembers_);
  below->addWidget(newGroup_, 1);
  below->addWidget(addGroup_);
  grid->addLayout(below, 1, 0, 1, 3);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  AddHelpButton(buttons, kTopicGroupsHelp);
  grid->addWidget(buttons, 2, 0, 1, 3);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Makes a slot that calls one form method and then refreshes. The inner lambda copies `handler`,
  // as the call to `run` is long over when a button is clicked.
  auto run = [this](void (TTopicGroupsForm::*handler)()) {
    return [this, handler] {
      (form_.*handler)();
      Show();
    };
  };
  connect(addTopic_, &QPushButton::clicked, this, run(&TTopicGroupsForm::AddTopicClick));
  connect(deleteTopic_, &QPushButton::clicked, this, run(&TTopicGroupsForm::DeleteTopicClick));
  connect(addGroup_, &QPushButton::clicked, this, run(&TTopicGroupsForm::AddGroupClick));
  connect(deleteGroup_, &QPushButton::clicked, this, run(&TTopicGroupsForm::DeleteGroupClick));
  connect(showMembers_, &QPushButton::clicked, this, run(&TTopicGroupsForm::ShowMembersClick));
  connect(groupsList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (showing_) return;
    // The row is -1 when the list has no current item, and the form gets it as it is.
    form_.TopicGroupsList.ItemIndex = row;
    form_.TopicGroupsListClick();
    Show();
  });
  connect(topicGroups_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (showing_) return;
    form_.TopicGroups.ItemIndex = row;
    form_.TopicGroupsClick();
    Show();
  });
  connect(newGroup_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (showing_) return;
    // This runs at each keystroke, so the form can enable the button or change the hint while the
    // name is being typed.
    form_.NewGroup.Text = ToAnsiText(text);
    form_.NewGroupChange();
    Show();
  });
  Show();
}

void TopicGroupsDialog::Show() {
  showing_ = true;
  auto fill = [](QListWidget* view, const TListBox& list) {
    // Clearing the view changes its current row to -1. Without showing_ that would be written to
    // the form's ItemIndex, which is still to be read two steps further on.
    view->clear();
    for (int i = 0; i < list.Items.Count(); ++i) view->addItem(FromAnsiText(list.Items.Strings(i)));
    view->setCurrentRow(list.ItemIndex);
  };
  fill(groupsList_, form_.TopicGroupsList);
  fill(topicGroups_, form_.TopicGroups);
  // Setting an equal text would move the cursor to the end, which would disturb typing in the
  // middle of a name.
  if (ToAnsiText(newGroup_->text()) != form_.NewGroup.Text)
    newGroup_->setText(FromAnsiText(form_.NewGroup.Text));
  newGroup_->setToolTip(FromAnsiText(form_.NewGroupHint));
  addGroup_->setEnabled(form_.AddGroupEnabled);
  addTopic_->setEnabled(form_.AddTopicEnabled);
  deleteTopic_->setEnabled(form_.DeleteTopicEnabled);
  deleteGroup_->setVisible(form_.DeleteGroupVisible);
  showMembers_->setVisible(form_.ShowMembersVisible);
  showing_ = false;
}

bool TopicGroupsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    bool used = false;
    if (watched == newGroup_ && (key == Qt::Key_Return || key == Qt::Key_Enter))
      used = form_.NewGroupKeyDown(kReturnKey);
    if (watched == groupsList_ && key == Qt::Key_Delete)
      used = form_.TopicGroupsListKeyDown(kDeleteKey);
    // The form says whether it used the key. An unused Enter goes on and presses the default
    // button, Ok; an unused Delete goes to the list.
    if (used) {
      Show();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void InstallTopicGroupsDialog(QWidget* parent) {
  // The hook keeps `parent` for later calls, so that widget must live as long as the hook. The
  // form is changed while the user works, and the result tells only whether Ok was pressed;
  // dealing with a cancel is left to the caller.
  TopicGroupsHooks().ExecuteTopicGroupsDialog = [parent](TTopicGroupsForm& form) {
    TopicGroupsDialog dialog(form, parent);
    return dialog.exec() == QDialog::Accepted;
  };
}

}  // namespace qv
