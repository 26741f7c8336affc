#include "app/handoff.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/thread.h"

namespace qv {

namespace {

bool draining = false;

void DrainOnce() {
  MainThreadQueue& queue = MainThreadQueue::Instance();
  if (draining) return;  // the outer drain looks again when it is done
  draining = true;
  try {
    queue.Drain();
  } catch (...) {
    draining = false;
    throw;
  }
  draining = false;
  if (queue.HasPending()) QMetaObject::invokeMethod(qApp, &DrainOnce, Qt::QueuedConnection);
}

}  // namespace

void InstallQtHandOff() {
  MainThreadQueue& queue = MainThreadQueue::Instance();
  queue.SetMainThread();
  queue.SetWakeHandler([] { QMetaObject::invokeMethod(qApp, &DrainOnce, Qt::QueuedConnection); });
}

void RemoveQtHandOff() { MainThreadQueue::Instance().SetWakeHandler({}); }

}  // namespace qv
