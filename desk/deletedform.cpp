/*
 * Mirrors a list of deleted names in a form model and removes the selected names from both. The
 * constructor copies the names once, with one selection flag for each; a view then runs the form
 * through ShowModal and calls the handlers. FormActivate sets the close result to cancel, and
 * UnDeleteClick turns it to OK once something is removed.
 */
#include "desk/deletedform.h"

#include <algorithm>

#include "desk/mainform.h"
#include "platform/dialogs.h"
#include "platform/stringlist.h"

namespace qv {

namespace {
TDeletedFormView* view = nullptr;
}  // namespace

void SetDeletedFormView(TDeletedFormView* v) { view = v; }

TDeletedForm::TDeletedForm(TStringList& deleted) : deleted_(deleted) {
  items_.reserve(deleted.Count());
  for (int i = 0; i < deleted.Count(); ++i) items_.push_back(deleted.Strings(i));
  selected_.assign(items_.size(), false);
}

bool TDeletedForm::Selected(int index) const {
  return index >= 0 && index < static_cast<int>(selected_.size()) && selected_[index];
}

void TDeletedForm::SetSelected(int index, bool selected) {
  if (index < 0 || index >= static_cast<int>(selected_.size())) return;
  selected_[index] = selected;
  OnChange();
}

int TDeletedForm::ShowModal() { return view != nullptr ? view->ShowModal(*this) : mrCancel; }

void TDeletedForm::FormActivate() { closeResult_ = mrCancel; }

void TDeletedForm::DeletedTopicListClick() {
  unDeleteEnabled_ = std::find(selected_.begin(), selected_.end(), true) != selected_.end();
  OnChange();
}

bool TDeletedForm::DeletedTopicListKeyDown(int key) {
  if (key != kDeleteKey) return false;
  UnDeleteClick();
  return true;
}

void TDeletedForm::UnDeleteClick() {
  int removed = 0;
  int lastRemoved = -1;
  // Going down from the last index keeps the lower indexes valid after each erase, and leaves
  // lastRemoved at the lowest index removed.
  for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i) {
    if (!selected_[i]) continue;
    // The form's items are the list's entries in its order: index i of one is
    // index i of the other as long as both lose the same entries.
    if (i < deleted_.Count()) deleted_.Delete(i);
    items_.erase(items_.begin() + i);
    selected_.erase(selected_.begin() + i);
    lastRemoved = i;
    ++removed;
    closeResult_ = mrOk;
  }
  if (removed > 0) {
    // Removing only index 2 of five gives k = 2, the item that followed it; removing only index 4
    // leaves four items, so the last one is selected.
    const int k = std::max(0, lastRemoved - (removed - 1));
    if (static_cast<int>(items_.size()) > k)
      selected_[k] = true;
    else if (!items_.empty())
      selected_.back() = true;
  }
  DeletedTopicListClick();
}

void TDeletedForm::DeletedTopicHelpClick() {
  if (HelpLauncher() != nullptr) HelpLauncher()->ShowContext(kDeletedTopicsHelpContext);
}

}  // namespace qv
