// The "Edit Topic Groups" dialog: the author creates and deletes groups,
// sees a group's members and chooses the groups of the current topic.  It
// works on a copy of the project's groups and on the topic's group text and
// hands both back on OK; members change only when the topic is stored.
//
// TTopicGroupsForm is the dialog's whole logic, headless; app/ shows it.
// Its message boxes are not translated.  GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "model/topicgroups.h"
#include "services/controls.h"

namespace qv {

class TTopicGroupsForm {
 public:
  TTopicGroupsForm();

  // Filled by the caller, read back on OK.
  TTopicGroupList GroupList;
  std::string TopicGroupsText;  // the topic's groups, ";" between names

  // Controls.  Both lists are sorted.
  TListBox TopicGroupsList;  // "Topic Groups": the groups the topic is not in
  TListBox TopicGroups;      // "Groups for this Topic"
  TEdit NewGroup;
  std::string NewGroupHint;
  bool AddGroupEnabled = false;
  bool AddTopicEnabled = false;
  bool DeleteTopicEnabled = false;
  bool ShowMembersVisible = false;
  bool DeleteGroupVisible = false;

  void FormShow();
  void TopicGroupsListClick();
  void TopicGroupsClick();
  void AddTopicClick();     // "&>"
  void DeleteTopicClick();  // "&<"
  void DeleteAllTopicsClick();
  void NewGroupChange();
  void AddGroupClick();
  void DeleteGroupClick();
  void ShowMembersClick();
  // Enter in NewGroup and Del in TopicGroupsList; true when the key was used.
  bool NewGroupKeyDown(int key);
  bool TopicGroupsListKeyDown(int key);

 private:
  void RebuildText();
};

// Key codes of the two key handlers (Delete is kDeleteKey).
inline constexpr int kReturnKey = 0x0D;

// What app/ provides.  ExecuteTopicGroupsDialog shows the dialog (already
// filled and FormShow run) modally and returns true on OK.  The two field
// hooks read and write the main window's topic-group field.
struct TTopicGroupsHooks {
  std::function<bool(TTopicGroupsForm&)> ExecuteTopicGroupsDialog;
  std::function<std::string()> TopicGroupsField;
  std::function<void(const std::string&)> SetTopicGroupsField;
};
TTopicGroupsHooks& TopicGroupsHooks();

// View > Edit Topic Groups and the button of the topic-group field.
void EditTopicGroupsClick();
// A change of the main window's topic-group field.
void TopicGroupsChange();

inline constexpr char kEditTopicGroups[] = "EditTopicGroups";
void AddTopicGroupsActions();

}  // namespace qv
