// The see-also and keyword lists of the topic shown: each group is an entry
// line with a drop-down (the main window's SeeAlsoEdit / KeyWordEdit), the
// topic panel's list of the topic's lines, kept sorted, and three buttons.  Equal lines are
// allowed; "in the list" is an exact look-up of the whole text ignoring letter
// case.
//
// The topic panel fills the lists when a topic is shown and stores them back
// when the selection leaves it; the handlers here are the user's edits.
// GUI thread only.
#pragma once

#include <string>

#include "services/controls.h"

namespace qv {

class TTreeNode;

class TQuorvelForm;
struct TTopicPanel;

struct TListGroup {
  // `entry`: the main window's entry line of this group; `list`: the topic
  // panel's list, which the panel loads from and stores into the record.
  TListGroup(TComboBox TQuorvelForm::*entry, TListBox TTopicPanel::*list);
  TListGroup(const TListGroup&) = delete;
  TListGroup& operator=(const TListGroup&) = delete;

  // The entry line and its drop-down (sorted), in the main window of the run.
  TComboBox& Entry() const;
  // The lines; ItemIndex is the selected line.
  TListBox& List() const;
  bool AddEnabled = false;
  bool ReplaceEnabled = false;
  bool DeleteEnabled = false;
  // Raised when the entry line's whole text is to be selected (after Add and
  // Replace); the view selects it.
  TSignal<> OnSelectEntryText;

  // The list holds `text` (whole text, letter case ignored).
  bool InList(const std::string& text) const;
  // Adds a line at its sorted place and selects it.
  void AddLine(const std::string& text);

 private:
  TComboBox TQuorvelForm::*entry_;
  TListBox TTopicPanel::*list_;
};

// The two groups of the main window (its entry lines are QuorvelForm's).
TListGroup& SeeAlsoGroup();
TListGroup& KeyWordGroup();

void AddListClick(TListGroup& group);
void ReplaceListClick(TListGroup& group);
void DeleteListClick(TListGroup& group);
void ListClick(TListGroup& group);
void ListChange(TListGroup& group);
// Enter in the entry line: Add when enabled.  Always consumed (true).
bool ComboEditKeyDown(TListGroup& group, int key);
// Enter with no selected line: Add; Delete with a selected line: Delete.
// Never consumed.
void ComboListKeyDown(TListGroup& group, int key);

// A topic dropped on the see-also list or its entry line (null: nothing).
// A member arrives as its class's text, "." and its own text.
void SeeAlsoListDragDrop(TTreeNode* topic);

// Add As Keyword: `selection` is the focused rich-text editor's selected text
// (empty: nothing happens).
void AddAsKeywordActionExecute(const std::string& selection);

}  // namespace qv
