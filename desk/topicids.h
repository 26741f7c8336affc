// Topic IDs (numbers the author gives topics for context-sensitive help) and
// page numbers (the numbers the last topic RTF run gave the topics' pages):
// proposing a free ID, finding a topic by its ID or by its page number, and
// the ID map dialog.
//
// The dialogs are models here; app/ shows them through the hooks of
// TopicIdDialogs(), and without a hook the find dialog asks through Dlg()'s
// input box and the ID map answers Cancel.  GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/treeview.h"
#include "services/controls.h"

namespace qv {

// The lowest ID from 1 that no topic uses (IDs of 0 and below are none), or,
// with 1 to `maxTopicId` all used, the next one above every ID in use;
// `maxTopicId` is raised to the proposal when it lies above it.  0 when no
// number is left below the int limit.  Costs a sort of the used IDs only.
int ProposeTopicId(std::vector<std::int32_t> used, int& maxTopicId);
// Every topic's ID, in tree order.
std::vector<std::int32_t> UsedTopicIds();

// The button of the topic ID field: with an empty field, proposes a free ID
// (raising MaxTopicId when needed) and marks the project modified.
void TopicIdButtonClick(TEdit& field);
// The field's key filter: digits go in (true); Backspace and "." empty the
// field and mark the project modified; other keys are dropped.  False when
// the key is not to be inserted.
bool TopicIdKeyPress(char key, TEdit& field);

// The find dialog's model.
struct TFindTopicIdForm {
  std::string Caption;
  std::string Label;
  std::string Entry;  // at most 8 characters
};
// Its entry's key filter: Backspace, "." and digits.
bool FindTopicIdKeyAccepted(char key);

// The number typed in a find dialog: true with the value for a whole number
// (an empty entry reads as `empty`); false, after the invalid-number message,
// otherwise.
bool ReadTopicNumber(const std::string& entry, int empty, int& value);

// Find Topic ID: selects the first topic (tree order) with the typed ID; an
// empty entry selects the first topic; "Topic ID not found" otherwise.
void FindTopicId1Click();
// Find Topic #: selects the topic whose page has the typed number, else the
// one before the first greater number (with a message).
void FindTopicIdClick();

// One row of the ID map.
struct TTopicIdRow {
  std::string Id;     // column "ID"
  std::string Topic;  // column "Topic"
  TNodeRef Node;
  bool Selected = false;
};

// The ID map dialog's model.
class TViewTopicIds {
 public:
  // Rows for every topic with an ID, sorted by the current column.
  void Fill(const TTreeView& topics);
  const std::vector<TTopicIdRow>& Rows() const { return rows_; }
  std::vector<TTopicIdRow>& Rows() { return rows_; }
  // Delete Id is enabled exactly when rows are selected.
  bool DeleteIdEnabled() const;
  void SelectAllClick();
  // Removes the selected rows, remembering their topics.
  void DeleteIdClick();
  // Sorts by column 0 (the ID's value, a non-number counting as 0) or 1 (the
  // topic text, exact comparison), ascending.
  void ColumnClick(int column);
  int SortColumn() const { return sortColumn_; }
  // OK: removed rows' topics lose their ID, the others take their row's ID;
  // true when any record changed.
  bool Apply();

 private:
  void Sort();
  std::vector<TTopicIdRow> rows_;
  std::vector<TNodeRef> deletedNodes_;
  int sortColumn_ = 0;
};

// Topic ID Map: stores the shown topic, fills the map, shows it, and on OK
// writes it back, reloads the editors and marks the project modified when
// anything changed.
void TopicIDMapClick();

// How the dialogs are shown (app/ sets these; tests too).  True for OK.
struct TTopicIdDialogs {
  std::function<bool(TFindTopicIdForm&)> ShowFind;
  std::function<bool(TViewTopicIds&)> ShowMap;
};
TTopicIdDialogs& TopicIdDialogs();

}  // namespace qv
