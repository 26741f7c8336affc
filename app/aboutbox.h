// The About box: the program's version texts, the credits for the libraries
// the program uses, the support address, and the version of the help
// compiler generation would use ("---" when none is found).  Links open
// through the desktop (web and mail addresses only).
#pragma once

#include <QDialog>

#include "desk/helpmenu.h"

class QLabel;
class QPushButton;

namespace qv {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  // Shows `box`, which FormShow has filled.
  explicit AboutBox(const TAboutBox& box, QWidget* parent = nullptr);

  // A label by its component name ("Version", "WinHelpVersion", ...).
  QLabel* label(const char* name) const;
  QPushButton* okButton() const { return ok_; }

 private:
  QPushButton* ok_ = nullptr;
};

// Shows the About box modally over `parent`.
class AboutBoxView : public TAboutBoxView {
 public:
  explicit AboutBoxView(QWidget* parent) : parent_(parent) {}
  void ShowModal(TAboutBox& box) override;

 private:
  QWidget* parent_;
};

}  // namespace qv
