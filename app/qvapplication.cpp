#include "app/qvapplication.h"

#include <string>

#include "platform/dialogs.h"

namespace qv {

QvApplication::QvApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Quorvel");
}

bool QvApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

void QvApplication::ShowException(std::exception_ptr error) {
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    // Shown with an empty message.
  }
  try {
    Dlg().MessageDlg(text, mtError, mbOK, 0);
  } catch (...) {
    // The display itself failed: nothing more can be shown.
  }
}

}  // namespace qv
