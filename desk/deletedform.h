// The "Permanently Deleted Topics" dialog: the names of deleted topics that
// an import will not create again, and Remove, which forgets the selected
// ones so that the next import makes those topics again.
//
// The form is a model; a view (app/'s Qt dialog, a scripted fake in tests)
// shows it modally and forwards the user's clicks to the handlers.  The list
// shows the project's DeletedTopics in that list's own order and removes by
// the same indexes, so an item and its entry always name the same topic
// whatever order a view could sort names in.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "services/controls.h"

namespace qv {

class TStringList;
class TDeletedForm;

// The help context of the dialog and of its Help button.
inline constexpr int kDeletedTopicsHelpContext = 4;

// Shows the form modally and returns its modal result: the Close button's
// (1 once something was removed, else 2) or 2 for the window's close box.
class TDeletedFormView {
 public:
  virtual ~TDeletedFormView() = default;
  virtual int ShowModal(TDeletedForm& form) = 0;
};
void SetDeletedFormView(TDeletedFormView* view);  // not owned; null: none

class TDeletedForm {
 public:
  // `deleted` is the project's list; the form changes it and does not own it.
  explicit TDeletedForm(TStringList& deleted);

  // The list box: one item per entry of the list, and its selection.
  const std::vector<std::string>& Items() const { return items_; }
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  bool UnDeleteEnabled() const { return unDeleteEnabled_; }
  // What closing with the Close button (or Esc) returns.
  int CloseModalResult() const { return closeResult_; }

  // Shows the form through the view; without a view it closes at once (2).
  int ShowModal();

  // Handlers.
  void FormActivate();
  void DeletedTopicListClick();
  // The Delete key removes the selection; true when the key was consumed.
  bool DeletedTopicListKeyDown(int key);
  void UnDeleteClick();
  void DeletedTopicHelpClick();

  // Any change of the items, the selection or Remove's state.
  TSignal<> OnChange;

 private:
  TStringList& deleted_;
  std::vector<std::string> items_;
  std::vector<bool> selected_;
  bool unDeleteEnabled_ = false;
  int closeResult_ = 2;
};

}  // namespace qv
