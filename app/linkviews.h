// The link commands and the see-also/keyword lists in the main window: the
// editors' link clicks and topic drops, the Back and Forward buttons with
// their history menus, the link dialog, and the two list groups' widgets.
// Everything the user does goes to the commands of desk/links.h and
// desk/listgroups.h; the widgets only mirror their state.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;

namespace qv {

class MainWindow;
class TLinkDialog;
class TQuorvelForm;
class TStringList;
struct TListGroup;

// Shows `lines` (each through `shown`) in `view`, with row `current` current.
// A view that shows them already keeps its items; another one is filled in
// one insertion (a topic may hold a million keywords).
void ShowListLines(QListWidget* view, const TStringList& lines, int current,
                   QString (*shown)(const std::string&));

class LinkViews : public QObject {
  Q_OBJECT

 public:
  explicit LinkViews(MainWindow& window);
  ~LinkViews() override;

  QToolButton* backButton() const { return back_; }
  QToolButton* forwardButton() const { return forward_; }
  // The list group's Add, Replace and Delete buttons (0, 1, 2).
  QPushButton* listButton(const TListGroup& group, int which) const;
  // Shows a group's lines, entry text and button states.
  void refreshGroup(TListGroup& group);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct GroupView {
    TListGroup* group = nullptr;
    QComboBox* entry = nullptr;
    QListWidget* list = nullptr;
    QPushButton* buttons[3] = {};
    int selectSubscription = 0;  // to the group's OnSelectEntryText
  };
  void bindGroup(GroupView& view, TListGroup& group, const char* entryName, const char* listName);
  void fillHistoryMenu(QToolButton* button, bool back);
  GroupView* viewOf(QObject* widget);

  MainWindow& window_;
  TQuorvelForm& form_;  // outlives the window
  TLinkDialog* dialog_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* forward_ = nullptr;
  GroupView groups_[2];
  bool refreshing_ = false;
  int actionSubscription_ = 0;
};

}  // namespace qv
