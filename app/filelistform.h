// The imported-files dialog: one for the run, made last at start-up.  A view
// over a TFileListRequest (desk/projectlists.h): the sorted list with several
// lines selectable, Remove (or Close) and Cancel.  Its placement is kept by
// the settings store under "FileList".
#pragma once

#include <QDialog>

#include "desk/projectlists.h"

class QListWidget;
class QPushButton;

namespace qv {

class TFileListForm : public QDialog, public TFileListView {
  Q_OBJECT

 public:
  explicit TFileListForm(QWidget* parent = nullptr);

  // Fills the dialog from the request, runs it modally and returns the
  // modal result with the chosen lines in request.Selected.
  int ShowModal(TFileListRequest& request) override;

  // Fills the controls (ShowModal's first step; tests call it alone).
  void Fill(const TFileListRequest& request);
  // The chosen lines, ascending.
  std::vector<int> SelectedLines() const;

  QListWidget* FilesToRemove() const { return files_; }
  QPushButton* RemoveFiles() const { return remove_; }
  QPushButton* CancelRemove() const { return cancel_; }

 private:
  QListWidget* files_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The imported-files window of the run (null outside the program's main).
extern TFileListForm* FileListForm;

}  // namespace qv
