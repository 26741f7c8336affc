/*
 * Carries out the user's edits to a topic's see-also and keyword lines: a handler takes text from
 * the entry line, a dropped topic or an editor selection, changes the topic panel's list, then
 * recomputes the group's button flags through ListClick or ListChange. The flags live in the two
 * static groups, while the entry line and list are looked up in QuorvelForm and the topic panel at
 * each use. The handlers that edit lines finish with MarkProjectModified, so the change reaches
 * the save commands.
 */
#include "desk/listgroups.h"

#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "platform/collation.h"
#include "platform/textutil.h"
#include "platform/treeview.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// The length test comes first so that the loop can index both strings by the positions of `a`.
bool SameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes above 0x7F from becoming negative where char is signed.
    if (AnsiLowerChar(static_cast<unsigned char>(a[i])) !=
        AnsiLowerChar(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The drop-down gains an entry it doesn't hold yet (letter case counts: the
// typed match of the entry line is case-sensitive).
void AddToDropDown(TComboBox& entry, const std::string& text) {
  for (int i = 0; i < entry.Items.Count(); ++i) {
    if (entry.Items[i] == text) return;
  }
  entry.Items.Add(text);
}

}  // namespace

// Stores member pointers, not objects, so a group can be made before the form exists; Entry()
// needs QuorvelForm set by the time it is called.
TListGroup::TListGroup(TComboBox TQuorvelForm::*entry, TListBox TTopicPanel::*list)
    : entry_(entry), list_(list) {}

TComboBox& TListGroup::Entry() const { return QuorvelForm->*entry_; }

TListBox& TListGroup::List() const { return TopicPanel().*list_; }

bool TListGroup::InList(const std::string& text) const {
  for (int i = 0; i < List().Items.Count(); ++i) {
    if (SameFolded(List().Items[i], text)) return true;
  }
  return false;
}

// Add returns the index the line landed on, which in a sorted list need not be the end: "Beta"
// added to "Alpha" and "Gamma" gives 1, and that line becomes the selected one.
void TListGroup::AddLine(const std::string& text) { List().ItemIndex = List().Items.Add(text); }

TListGroup& SeeAlsoGroup() {
  static TListGroup group(&TQuorvelForm::SeeAlsoEdit, &TTopicPanel::SeeAlsoList);
  return group;
}

TListGroup& KeyWordGroup() {
  static TListGroup group(&TQuorvelForm::KeyWordEdit, &TTopicPanel::KeyWordList);
  return group;
}

// The entry line now repeats the selected line, so Add and Replace would have nothing new to offer
// and go off. Delete depends on the list having lines, not on a selection.
void ListClick(TListGroup& group) {
  group.AddEnabled = false;
  group.ReplaceEnabled = false;
  group.DeleteEnabled = !group.List().Items.Empty();
  const int i = group.List().ItemIndex;
  group.Entry().Text =
      i >= 0 && i < group.List().Items.Count() ? group.List().Items[i] : std::string();
}

// With "TForm" in the list, typing " tform " is trimmed, matches without regard to case and turns
// both buttons off. Replace also needs a line to replace. DeleteEnabled is left alone.
void ListChange(TListGroup& group) {
  const std::string text = Trim(group.Entry().Text);
  const bool ok = !text.empty() && !group.InList(text);
  group.AddEnabled = ok;
  group.ReplaceEnabled = ok && !group.List().Items.Empty();
}

void AddListClick(TListGroup& group) {
  const std::string text = Trim(group.Entry().Text);
  if (!text.empty()) {
    group.AddLine(text);
    AddToDropDown(group.Entry(), text);
    group.OnSelectEntryText();
  }
  // Copies the new line back into the entry line and turns Add off, so a second Enter does not add
  // it again.
  ListClick(group);
  MarkProjectModified();
}

void ReplaceListClick(TListGroup& group) {
  const std::string text = Trim(group.Entry().Text);
  const int selected = group.List().ItemIndex;
  if (!text.empty() && selected >= 0 && selected < group.List().Items.Count()) {
    // Deleted and added again rather than overwritten, because the new text may sort to another
    // place; AddLine then moves the selection there.
    group.List().Items.Delete(selected);
    group.AddLine(text);
    AddToDropDown(group.Entry(), text);
    group.OnSelectEntryText();
  }
  ListClick(group);
  MarkProjectModified();
}

void DeleteListClick(TListGroup& group) {
  int i = group.List().ItemIndex;
  if (i >= 0 && i < group.List().Items.Count()) {
    group.List().Items.Delete(i);
    // The selection passes to the line that moved up, or to the new last one: deleting index 2 of
    // three lines leaves two, so i becomes 1. Deleting the sole line gives -1, the empty case
    // below.
    if (i >= group.List().Items.Count()) i = group.List().Items.Count() - 1;
    group.List().ItemIndex = i;
    if (i < 0) {
      group.DeleteEnabled = false;
      group.Entry().Text.clear();
    } else {
      group.Entry().Text = group.List().Items[i];
    }
    ListChange(group);  // the entry line changed
  }
  MarkProjectModified();
}

bool ComboEditKeyDown(TListGroup& group, int key) {
  if (key != kEnterKey) return false;
  if (group.AddEnabled) AddListClick(group);
  return true;
}

void ComboListKeyDown(TListGroup& group, int key) {
  const bool selected = group.List().ItemIndex >= 0;
  if (key == kEnterKey && !selected) {
    if (group.AddEnabled) AddListClick(group);
  } else if (key == kDeleteKey && selected) {
    if (group.DeleteEnabled) DeleteListClick(group);
  }
}

void SeeAlsoListDragDrop(TTreeNode* topic) {
  if (topic == nullptr) return;
  std::string text = Trim(topic->Text());
  // Level 2 is a member: its parent is a group node and the parent above that the class, so
  // "Create" under a group of "TForm" becomes "TForm.Create".
  if (topic->Level() == 2 && topic->Parent() != nullptr && topic->Parent()->Parent() != nullptr)
    text = topic->Parent()->Parent()->Text() + "." + text;
  TListGroup& group = SeeAlsoGroup();
  if (!text.empty()) group.AddLine(text);
  ListClick(group);
  MarkProjectModified();
}

void AddAsKeywordActionExecute(const std::string& selection) {
  if (selection.empty()) return;
  TListGroup& group = KeyWordGroup();
  const std::string keyword = Trim(selection);
  if (!keyword.empty()) {
    AddToDropDown(group.Entry(), keyword);
    // Unlike a drop on the see-also list, a keyword already present in any letter case is not
    // added twice; the drop-down may still gain this spelling.
    if (!group.InList(keyword)) group.AddLine(keyword);
    group.OnSelectEntryText();
  }
  ListClick(group);
  MarkProjectModified();
}

}  // namespace qv
