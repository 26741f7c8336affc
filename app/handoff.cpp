#include "app/handoff.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <thread>

#include "platform/thread.h"

namespace qv {

namespace {

bool draining = false;

// One turn of draining takes what arrives within this time, so that a worker
// handing over line after line (each waiting for the last) costs one repaint
// per turn instead of one per line; the window still answers between turns.
constexpr auto kTurn = std::chrono::milliseconds(8);
// How long a turn waits for a worker's next hand-off before it ends.
constexpr auto kFollowUp = std::chrono::microseconds(200);

void DrainOnce() {
  using Clock = std::chrono::steady_clock;
  MainThreadQueue& queue = MainThreadQueue::Instance();
  if (draining) return;  // the outer drain looks again when it is done
  draining = true;
  const Clock::time_point end = Clock::now() + kTurn;
  try {
    // A turn ends when nothing more comes; a wake that finds the queue
    // already drained costs nothing more than the look.
    while (queue.Drain() > 0 && Clock::now() < end) {
      const Clock::time_point wait = Clock::now() + kFollowUp;
      while (!queue.HasPending() && Clock::now() < wait) std::this_thread::yield();
      if (!queue.HasPending()) break;
    }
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

bool InHandOffTurn() { return draining; }

}  // namespace qv
