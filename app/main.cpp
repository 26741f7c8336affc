#include <QApplication>
#include <memory>
#include <QMetaObject>

#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The Qt event loop is the GUI thread: work handed over by workers is run
  // from it.
  qv::MainThreadQueue& queue = qv::MainThreadQueue::Instance();
  queue.SetMainThread();
  queue.SetWakeHandler([] {
    QMetaObject::invokeMethod(qApp, [] { qv::MainThreadQueue::Instance().Drain(); }, Qt::QueuedConnection);
  });
  qv::CreateGlobals();
  int rc = 0;
  {
    qv::MainWindow window(*qv::QuorvelForm);
    auto previous = qv::SetDialogs(std::make_unique<qv::QtDialogs>(&window));
    window.show();
    rc = app.exec();
    qv::SetDialogs(std::move(previous));
  }
  queue.SetWakeHandler({});
  qv::DestroyGlobals();
  return rc;
}
