// The "Edit Topic Groups" dialog: a view of one TTopicGroupsForm
// (desk/topicgroupsform.h).  InstallTopicGroupsDialog makes the command show it.
#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class TTopicGroupsForm;

class TopicGroupsDialog : public QDialog {
  Q_OBJECT

 public:
  TopicGroupsDialog(TTopicGroupsForm& form, QWidget* parent = nullptr);

  QListWidget* topicGroupsList() const { return groupsList_; }
  QListWidget* topicGroups() const { return topicGroups_; }
  QLineEdit* newGroup() const { return newGroup_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show();

  TTopicGroupsForm& form_;
  QListWidget* groupsList_ = nullptr;
  QListWidget* topicGroups_ = nullptr;
  QLineEdit* newGroup_ = nullptr;
  QPushButton* addGroup_ = nullptr;
  QPushButton* addTopic_ = nullptr;
  QPushButton* deleteTopic_ = nullptr;
  QPushButton* deleteGroup_ = nullptr;
  QPushButton* showMembers_ = nullptr;
  bool showing_ = false;
};

// Binds the command's dialog hook to this dialog, with `parent` as its owner.
void InstallTopicGroupsDialog(QWidget* parent);

}  // namespace qv
