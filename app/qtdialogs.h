// The Qt face of the program's message boxes, input boxes and file choosers.
#pragma once

#include <QWidget>
#include <QPointer>

#include "platform/dialogs.h"

class QDialogButtonBox;
class QPushButton;

namespace qv {

// The program's help pages (data/help/help.map) that the dialogs open.
inline constexpr int kBulletHelp = 8;
inline constexpr int kTopicIdMapHelp = 9;
inline constexpr int kFindHelp = 31;
inline constexpr int kTopicGroupsHelp = 62;
inline constexpr int kInsertFieldHelp = 95;

// Adds a "Help" button (object name "HelpButton") to a dialog's buttons that
// opens the program's help page of `context` and leaves the dialog open.
QPushButton* AddHelpButton(QDialogButtonBox* buttons, int context);

class QtDialogs : public Dialogs {
 public:
  // Boxes are parented to `parent` (the main window) when it is alive.
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                 int helpCtx) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowMessage(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool OpenFileDialog(FileDialogRequest& request) override;
  bool SaveFileDialog(FileDialogRequest& request) override;
  bool SelectDirectory(const std::string& caption, const std::string& root,
                       std::string& directory) override;

  // "Text files|*.txt|All files|*.*" -> "Text files (*.txt);;All files (*)".
  static QString QtFilter(const std::string& filter);

 private:
  int Ask(const QString& caption, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
          int helpCtx = 0);
  bool FileChooser(FileDialogRequest& request, bool save);

  QPointer<QWidget> parent_;
};

}  // namespace qv
