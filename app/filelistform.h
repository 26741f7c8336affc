// The list of imported files: one for the run, made last at start-up.  An
// empty frame until the imported-files commands fill it.
#pragma once

#include <QDialog>

namespace qv {

class TFileListForm : public QDialog {
  Q_OBJECT

 public:
  explicit TFileListForm(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName("FileListForm");
  }
};

// The imported-files window of the run (null outside the program's main).
extern TFileListForm* FileListForm;

}  // namespace qv
