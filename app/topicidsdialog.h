// The "Topic Ids" dialog over the ID map's model (desk/topicids.h): rows of
// ID and topic, Select All, Delete Id (and Del, Ctrl+A), sorting by a click
// on a column header; OK and Cancel.
#pragma once

#include <QDialog>

#include <string>

#include "desk/topicids.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qv {

class TopicIdsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TopicIdsDialog(TViewTopicIds& view, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The list from the model, and the selection back into it.
  void showRows();
  void takeSelection();

  TViewTopicIds& view_;
  QTreeWidget* list_ = nullptr;
  QPushButton* deleteId_ = nullptr;
};

// The topic panel's ID field: digits only (Backspace and "." empty it, as
// does a paste of anything else), and a button inside the field that
// proposes a free ID while the field is empty.  The field edits `text`.
void BindTopicIdField(QLineEdit* edit, std::string& text);

}  // namespace qv
