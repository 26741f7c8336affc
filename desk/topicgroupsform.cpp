/*
 * Moves topic group names between two sorted lists, the topic's own groups and the remaining ones,
 * and edits a working copy of the project's groups. FormShow builds both lists from GroupList and
 * TopicGroupsText, so these must be filled first; each move then rewrites TopicGroupsText. Button
 * states follow from the selections, so handlers that change a list rerun the click handlers.
 * EditTopicGroupsClick runs the whole cycle and copies the results back only when the dialog hook
 * returns true.
 */
#include "desk/topicgroupsform.h"

#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "model/project.h"
#include "platform/dialogs.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace {

// Removes the selected entry; the selection stays at its index or moves to
// the entry before when the last one went.  Returns the removed text.
std::string TakeSelected(TListBox& list) {
  // The index is used unchecked, so callers test HasSelection first.
  const int index = list.ItemIndex;
  std::string text = list.Items.Strings(index);
  list.Items.Delete(index);
  // With three entries, deleting index 2 leaves two and selects 1; deleting a sole entry gives 0 -
  // 1 = -1, which means no selection.
  list.ItemIndex = index < list.Items.Count() ? index : list.Items.Count() - 1;
  return text;
}

bool HasSelection(const TListBox& list) {
  return list.ItemIndex >= 0 && list.ItemIndex < list.Items.Count();
}

}  // namespace

TTopicGroupsForm::TTopicGroupsForm() {
  TopicGroupsList.Items.SetSorted(true);
  TopicGroups.Items.SetSorted(true);
}

void TTopicGroupsForm::FormShow() {
  TGroupNameSet names;
  SplitGroupNames(names, TopicGroupsText);
  TopicGroups.Items.Clear();
  // Filled from the topic's text alone, so a name that GroupList does not hold is still shown
  // here.
  for (const std::string& name : names) TopicGroups.Items.Add(name);
  TopicGroups.ItemIndex = TopicGroups.Items.Count() > 0 ? 0 : -1;
  TopicGroupsList.Items.Clear();
  for (const TTopicGroup& group : GroupList)
    if (!names.contains(group.Name)) TopicGroupsList.Items.Add(group.Name);
  TopicGroupsList.ItemIndex = TopicGroupsList.Items.Count() > 0 ? 0 : -1;
  TopicGroupsListClick();
  TopicGroupsClick();
}

void TTopicGroupsForm::TopicGroupsListClick() {
  const bool selected = HasSelection(TopicGroupsList);
  ShowMembersVisible = selected;
  DeleteGroupVisible = selected;
  AddTopicEnabled = selected;
}

void TTopicGroupsForm::TopicGroupsClick() { DeleteTopicEnabled = HasSelection(TopicGroups); }

// Joins the entries in list order, so the text comes out sorted: a topic that held "B;A" reads
// "A;B" after a move. Until the first move the text stays as the caller set it.
void TTopicGroupsForm::RebuildText() {
  TopicGroupsText.clear();
  for (int i = 0; i < TopicGroups.Items.Count(); ++i) {
    if (i > 0) TopicGroupsText += ';';
    TopicGroupsText += TopicGroups.Items.Strings(i);
  }
}

void TTopicGroupsForm::AddTopicClick() {
  if (!HasSelection(TopicGroupsList)) return;
  // The target list is sorted, so the name can land at any position; taking the index from Add
  // keeps the moved name selected.
  TopicGroups.ItemIndex = TopicGroups.Items.Add(TakeSelected(TopicGroupsList));
  TopicGroupsListClick();
  TopicGroupsClick();
  RebuildText();
}

void TTopicGroupsForm::DeleteTopicClick() {
  if (!HasSelection(TopicGroups)) return;
  TopicGroupsList.ItemIndex = TopicGroupsList.Items.Add(TakeSelected(TopicGroups));
  TopicGroupsListClick();
  TopicGroupsClick();
  RebuildText();
}

void TTopicGroupsForm::DeleteAllTopicsClick() {
  DeleteGroupVisible = HasSelection(TopicGroupsList);
}

void TTopicGroupsForm::NewGroupChange() {
  const std::string name = Trim(NewGroup.Text);
  AddGroupEnabled = !name.empty() && FindTopicGroup(GroupList, name) == nullptr;
  NewGroupHint = name;
}

bool TTopicGroupsForm::NewGroupKeyDown(int key) {
  if (key != kReturnKey) return false;
  // Enter counts as used even when the name cannot be added.
  if (AddGroupEnabled) AddGroupClick();
  return true;
}

void TTopicGroupsForm::AddGroupClick() {
  const std::string name = Trim(NewGroup.Text);
  // The same test as in NewGroupChange, repeated so that a blank or existing name is refused
  // whatever the button state says.
  if (name.empty() || FindTopicGroup(GroupList, name) != nullptr) return;
  TopicGroupsList.ItemIndex = TopicGroupsList.Items.Add(name);
  AddTopicGroup(GroupList, name);
  NewGroup.Text.clear();
  // Run by hand after clearing the field, so that the button is disabled and the hint emptied.
  NewGroupChange();
  TopicGroupsListClick();
}

void TTopicGroupsForm::DeleteGroupClick() {
  if (!HasSelection(TopicGroupsList)) return;
  const std::string& name = TopicGroupsList.Items.Strings(TopicGroupsList.ItemIndex);
  const TTopicGroup* group = FindTopicGroup(GroupList, name);
  // Taking a group off the topic in this dialog changes only the text, not Members. A group whose
  // sole member is the current topic is therefore still refused here.
  if (group == nullptr || !group->Members.empty()) {
    Dlg().MessageDlg("Can't delete a Group unless it is empty", mtWarning, mbOK, 0);
    return;
  }
  // The name may refer to the list entry's own string, so the group is deleted while that entry
  // still exists.
  DeleteTopicGroup(GroupList, name);
  TakeSelected(TopicGroupsList);
  TopicGroupsListClick();
}

bool TTopicGroupsForm::TopicGroupsListKeyDown(int key) {
  if (key != kDeleteKey) return false;
  DeleteGroupClick();
  return true;
}

void TTopicGroupsForm::ShowMembersClick() {
  if (!HasSelection(TopicGroupsList)) return;
  const std::string& name = TopicGroupsList.Items.Strings(TopicGroupsList.ItemIndex);
  std::string text = "Members of Topic Group: " + name + "\n\n";
  if (const TTopicGroup* group = FindTopicGroup(GroupList, name))
    for (const std::string& member : group->Members) text += member + "\n";
  Dlg().MessageDlg(text, mtInformation, mbOK, 0);
}

// ---------------------------------------------------------------------------

TTopicGroupsHooks& TopicGroupsHooks() {
  static TTopicGroupsHooks hooks;
  return hooks;
}

void EditTopicGroupsClick() {
  if (QuorvelForm == nullptr || QuorvelForm->Project == nullptr) return;
  TTopicGroupsHooks& hooks = TopicGroupsHooks();
  if (!hooks.ExecuteTopicGroupsDialog) return;
  TTopicGroupList& project = QuorvelForm->Project->TopicGroupList;
  TTopicGroupsForm form;
  // The form edits its own copy, so leaving without OK keeps the project's groups as they were.
  AssignTopicGroups(form.GroupList, project);
  form.TopicGroupsText = hooks.TopicGroupsField ? hooks.TopicGroupsField() : std::string();
  form.FormShow();
  if (!hooks.ExecuteTopicGroupsDialog(form)) return;
  AssignTopicGroups(project, form.GroupList);
  if (hooks.SetTopicGroupsField) hooks.SetTopicGroupsField(form.TopicGroupsText);
  // Nothing is compared, so OK marks the project even when the user changed nothing.
  MarkProjectModified();
}

void TopicGroupsChange() { MarkProjectModified(); }

void AddTopicGroupsActions() {
  if (QuorvelForm == nullptr) return;
  // The field is the topic panel's, unless a caller bound another.
  TTopicGroupsHooks& hooks = TopicGroupsHooks();
  // The panel is looked up at each call, not when the hook is set.
  if (!hooks.TopicGroupsField)
    hooks.TopicGroupsField = [] { return TopicPanel().TopicGroups.Text; };
  if (!hooks.SetTopicGroupsField) {
    hooks.SetTopicGroupsField = [](const std::string& text) {
      TopicPanel().TopicGroups.Text = text;
      TopicPanel().OnChange();
    };
  }
  QuorvelForm->Actions.Add(
      ActionRow(kEditTopicGroups, _("Edit Topic &Groups"), "View", EditTopicGroupsClick));
}

}  // namespace qv
