/*
 * Assigns, finds and edits the numeric IDs of topics, which live in the TSection records behind
 * the tree nodes. ForEachTopic is the shared walk: collecting used IDs, both searches and the ID
 * map go through it. The map is a buffered edit: Fill copies IDs into rows, the view's handlers
 * change only those rows and a list of deleted nodes, and Apply writes the differences back to the
 * records. TopicIDMapClick keeps these steps in order and skips Apply when the map dialog is not
 * confirmed.
 */
#include "desk/topicids.h"

#include <algorithm>
#include <climits>

#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace {

// Class and member topics in tree order (group nodes are no topics).
template <class F>
void ForEachTopic(const TTreeView& topics, F&& f) {
  // The callback returns true to go on and false to end the walk; nodes without a section record
  // are passed over.
  for (TTreeNode* n = topics.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    if (n->Level() == 1) continue;
    if (TSection* rec = NodeSection(n); rec != nullptr) {
      if (!f(n, *rec)) return;
    }
  }
}

bool ShowFindDialog(TFindTopicIdForm& form) {
  // A ShowFind hook replaces the plain input box; either way the answer is read from form.Entry.
  if (TopicIdDialogs().ShowFind) return TopicIdDialogs().ShowFind(form);
  return Dlg().InputQuery(form.Caption, form.Label, form.Entry);
}

void SelectTopic(TTreeNode* node) {
  if (node != nullptr) QuorvelForm->TopicsTreeView.SetSelected(node);
}

}  // namespace

TTopicIdDialogs& TopicIdDialogs() {
  static TTopicIdDialogs dialogs;
  return dialogs;
}

// Returns the lowest free positive ID, or 0 when none is left. For 5, 2, 1, 2 the sorted walk
// moves the candidate from 1 to 3, ignores the second 2 and stops at 5, giving 3. maxTopicId is
// only ever raised, so filling a gap leaves it alone.
int ProposeTopicId(std::vector<std::int32_t> used, int& maxTopicId) {
  std::erase_if(used, [](std::int32_t id) { return id <= 0; });
  std::sort(used.begin(), used.end());
  // Wider than int, so that stepping past INT_MAX does not overflow before the check below.
  long long candidate = 1;
  for (std::int32_t id : used) {
    if (id == candidate)
      ++candidate;
    else if (id > candidate)
      break;
  }
  if (candidate > INT_MAX) return 0;
  const int proposal = static_cast<int>(candidate);
  if (proposal > maxTopicId) maxTopicId = proposal;
  return proposal;
}

std::vector<std::int32_t> UsedTopicIds() {
  std::vector<std::int32_t> ids;
  if (QuorvelForm == nullptr) return ids;
  ForEachTopic(QuorvelForm->TopicsTreeView, [&ids](TTreeNode*, TSection& rec) {
    if (rec.TopicId > 0) ids.push_back(rec.TopicId);
    return true;
  });
  return ids;
}

void TopicIdButtonClick(TEdit& field) {
  // An ID already in the field is kept; a proposal goes only into an empty one.
  if (!field.Text.empty() || QuorvelForm == nullptr) return;
  const int id = ProposeTopicId(UsedTopicIds(), QuorvelForm->MaxTopicId);
  if (id <= 0) return;
  field.Text = std::to_string(id);
  MarkProjectModified();
}

bool TopicIdKeyPress(char key, TEdit& field) {
  if (IsAsciiDigit(key)) return true;
  // Backspace and the point wipe the whole number instead of one digit, and return false like any
  // rejected key.
  if (key == '\b' || key == '.') {
    field.Text.clear();
    MarkProjectModified();
  }
  return false;
}

bool FindTopicIdKeyAccepted(char key) { return key == '\b' || key == '.' || IsAsciiDigit(key); }

// Blank input succeeds with the caller's default. On false the user has already seen the message,
// so callers just return.
bool ReadTopicNumber(const std::string& entry, int empty, int& value) {
  const std::string text = Trim(entry);
  if (text.empty()) {
    value = empty;
    return true;
  }
  if (ParseInt(text, value)) return true;
  Dlg().MessageDlg("'" + text + "' is not a valid integer value", mtError, mbOK, 0);
  return false;
}

void FindTopicId1Click() {
  if (QuorvelForm == nullptr) return;
  TFindTopicIdForm form;
  form.Caption = "Find Topic ID";
  form.Label = "Enter topic ID";
  if (!ShowFindDialog(form)) return;
  const TTreeView& topics = QuorvelForm->TopicsTreeView;
  // Tested before parsing: a blank entry would otherwise become 0 and match the first topic that
  // has no ID.
  if (Trim(form.Entry).empty()) {
    SelectTopic(topics.Items.GetFirstNode());
    return;
  }
  int id = 0;
  if (!ReadTopicNumber(form.Entry, 0, id)) return;
  TTreeNode* found = nullptr;
  ForEachTopic(topics, [&](TTreeNode* n, TSection& rec) {
    if (rec.TopicId != id) return true;
    found = n;
    return false;
  });
  if (found != nullptr)
    SelectTopic(found);
  else
    Dlg().MessageDlg("Topic ID not found", mtInformation, mbOK, 0);
}

void FindTopicIdClick() {
  if (QuorvelForm == nullptr) return;
  TFindTopicIdForm form;
  form.Caption = "Find Topic #";
  form.Label = "Enter topic #";
  if (!ShowFindDialog(form)) return;
  int number = 0;
  if (!ReadTopicNumber(form.Entry, 0, number)) return;
  TTreeNode* previous = nullptr;
  TTreeNode* stop = nullptr;
  // Stops at the first topic whose number is not below the wanted one, which relies on numbers
  // rising in tree order. With topics 10, 20 and 30, asking for 25 ends with previous at 20 and
  // stop at 30, so 20 is selected.
  ForEachTopic(QuorvelForm->TopicsTreeView, [&](TTreeNode* n, TSection& rec) {
    if (number > rec.TopicNumber) {
      previous = n;
      return true;
    }
    stop = n;
    return false;
  });
  // The number is above that of every topic visited, and the selection stays where it was.
  if (stop == nullptr) {
    Dlg().MessageDlg("Topic # not found", mtInformation, mbOK, 0);
  } else if (NodeSection(stop)->TopicNumber == number) {
    SelectTopic(stop);
  } else {
    Dlg().MessageDlg("Topic # not found: previous topic selected", mtInformation, mbOK, 0);
    // No previous topic exists when the number lies below the first one: asking for 5 with topics
    // from 10 up selects 10.
    SelectTopic(previous != nullptr ? previous : stop);
  }
}

// ---------------------------------------------------------------------------
// The ID map

void TViewTopicIds::Fill(const TTreeView& topics) {
  rows_.clear();
  deletedNodes_.clear();
  ForEachTopic(topics, [this](TTreeNode* n, TSection& rec) {
    // Topics without an ID get no row, so the map can change or remove IDs but not give a topic
    // its first one.
    if (rec.TopicId == 0) return true;
    TTopicIdRow row;
    row.Id = std::to_string(rec.TopicId);
    row.Topic = n->Parent() == nullptr ? n->Text() : n->Parent()->Text() + "." + n->Text();
    row.Node = n;
    rows_.push_back(std::move(row));
    return true;
  });
  Sort();
}

bool TViewTopicIds::DeleteIdEnabled() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const TTopicIdRow& r) { return r.Selected; });
}

void TViewTopicIds::SelectAllClick() {
  for (TTopicIdRow& r : rows_) r.Selected = true;
}

void TViewTopicIds::DeleteIdClick() {
  // Runs from the end so that erasing a row does not shift those still to be visited. The records
  // keep their IDs until Apply.
  for (std::size_t i = rows_.size(); i-- > 0;) {
    if (!rows_[i].Selected) continue;
    deletedNodes_.push_back(rows_[i].Node);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Column 0 sorts by ID, any other by topic; a second click on the same column does not reverse the
// order.
void TViewTopicIds::ColumnClick(int column) {
  sortColumn_ = column;
  Sort();
}

void TViewTopicIds::Sort() {
  if (sortColumn_ == 0) {
    std::stable_sort(rows_.begin(), rows_.end(), [](const TTopicIdRow& a, const TTopicIdRow& b) {
      // Compared as numbers, since as text "10" would come before "9".
      return StrToIntDef(a.Id, 0) < StrToIntDef(b.Id, 0);
    });
  } else {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const TTopicIdRow& a, const TTopicIdRow& b) { return a.Topic < b.Topic; });
  }
}

// Returns true only if some record really changed, which decides whether the project is marked
// modified.
bool TViewTopicIds::Apply() {
  bool changed = false;
  for (const TNodeRef& node : deletedNodes_) {
    TSection* rec = NodeSection(node.get());
    if (rec == nullptr || rec->TopicId == 0) continue;
    rec->TopicId = 0;
    changed = true;
  }
  for (const TTopicIdRow& row : rows_) {
    TSection* rec = NodeSection(row.Node.get());
    // A row whose text is no number yields 0 and so removes the topic's ID.
    const int id = StrToIntDef(row.Id, 0);
    if (rec == nullptr || rec->TopicId == id) continue;
    rec->TopicId = id;
    changed = true;
  }
  return changed;
}

void TopicIDMapClick() {
  if (QuorvelForm == nullptr) return;
  // Must come before Fill, which reads the IDs from the records.
  CommitCurrentTopic();
  TViewTopicIds view;
  view.Fill(QuorvelForm->TopicsTreeView);
  if (!TopicIdDialogs().ShowMap || !TopicIdDialogs().ShowMap(view)) return;
  const bool changed = view.Apply();
  // Apply writes to the records directly, so the change handler is run again for the selected
  // topic, even when no ID changed.
  TopicsTreeViewChange(QuorvelForm->TopicsTreeView.Selected());
  if (changed) MarkProjectModified();
}

}  // namespace qv
