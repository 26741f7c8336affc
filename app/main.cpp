#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "desk/projectfile.h"
#include "platform/thread.h"
#include "services/globals.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // What Qt leaves of the command line once it has taken its own options.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The Qt event loop is the GUI thread: work handed over by workers is run
  // from it.
  qv::MainThreadQueue& queue = qv::MainThreadQueue::Instance();
  queue.SetMainThread();
  queue.SetWakeHandler([] {
    QMetaObject::invokeMethod(
        qApp, [] { qv::MainThreadQueue::Instance().Drain(); }, Qt::QueuedConnection);
  });
  qv::CreateGlobals();
  int rc = 0;
  {
    auto openProject = std::make_unique<qv::TOpenProject>();
    qv::MainWindow window(*qv::QuorvelForm);
    auto previous = qv::SetDialogs(std::make_unique<qv::QtDialogs>(&window));
    window.show();
    // Once the window is up, act on the command line (a project to open).
    QTimer::singleShot(0, &window, [&arguments] { qv::OpenCommandLine(arguments); });
    rc = app.exec();
    qv::SetDialogs(std::move(previous));
  }
  queue.SetWakeHandler({});
  qv::DestroyGlobals();
  return rc;
}
