#include <QTimer>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/busydialog.h"
#include "app/filelistform.h"
#include "app/finddlg.h"
#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "app/qvapplication.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "services/globals.h"

namespace {

// The windows of the run, made in this order and freed in the opposite one.
int Run(qv::QvApplication& app, const std::vector<std::string>& arguments) {
  qv::CreateGlobals();
  struct GlobalsGuard {
    ~GlobalsGuard() { qv::DestroyGlobals(); }
  } globalsGuard;
  auto projectLists = std::make_unique<qv::TProjectLists>();
  qv::MainWindow window(*qv::QuorvelForm);
  auto previous = qv::SetDialogs(std::make_unique<qv::QtDialogs>(&window));
  struct DialogsGuard {
    std::unique_ptr<qv::Dialogs>& previous;
    ~DialogsGuard() { qv::SetDialogs(std::move(previous)); }
  } dialogsGuard{previous};
  qv::BusyDialog busy(*qv::BusyForm, &window);
  qv::TFindDlg findDlg(&window);
  qv::TFileListForm fileList(&window);
  qv::FindDlg = &findDlg;
  qv::FileListForm = &fileList;
  struct FramesGuard {
    ~FramesGuard() {
      qv::FindDlg = nullptr;
      qv::FileListForm = nullptr;
    }
  } framesGuard;

  window.show();
  // Once the window is up: the start-up steps and the command line.
  QTimer::singleShot(0, &window, [&arguments] { qv::FormShow(arguments); });
  const int rc = app.exec();
  qv::DestroyMainForm();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  qv::QvApplication app(argc, argv);
  // What Qt leaves of the command line once it has taken its own options.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  qv::InstallQtHandOff();
  int rc = 0;
  try {
    rc = Run(app, arguments);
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
