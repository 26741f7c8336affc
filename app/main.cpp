#include <QTimer>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/qtdialogs.h"
#include "app/qvapplication.h"
#include "desk/mainform.h"

int main(int argc, char** argv) {
  qv::QvApplication app(argc, argv);
  // What Qt leaves of the command line once it has taken its own options.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  qv::InstallQtHandOff();
  int rc = 0;
  try {
    qv::ProgramWindows windows;
    windows.Main().show();
    // Once the window is up: the start-up steps and the command line.
    QTimer::singleShot(0, &windows.Main(), [&arguments] { qv::FormShow(arguments); });
    rc = app.exec();
  } catch (...) {
    // Start-up failed: shown by the standard display, then the program ends.
    const std::exception_ptr error = std::current_exception();
    auto headless = qv::SetDialogs(std::make_unique<qv::QtDialogs>());
    qv::QvApplication::ShowException(error);
    qv::SetDialogs(std::move(headless));
    rc = 1;
  }
  qv::RemoveQtHandOff();
  return rc;
}
