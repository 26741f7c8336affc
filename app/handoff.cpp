#include "app/handoff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>

#include "platform/thread.h"

namespace qv {

namespace {

bool draining = false;
bool lookAgainArmed = false;

// One turn of draining takes what arrives within this time, so that a worker
// handing over line after line (each waiting for the last) costs one repaint
// per turn instead of one per line; the window still answers between turns.
constexpr auto kTurn = std::chrono::milliseconds(8);
// How long a turn sleeps waiting for a worker's next hand-off before it ends.
constexpr auto kFollowUp = std::chrono::microseconds(200);

void DrainOnce();

// QueueLatest items (progress lines) issued soon after a drain do not wake
// this thread at once: the queue asks once per drain to look again when they
// are due.  One timer at a time; a later ask within its time is covered.
void LookAgainIn(std::chrono::steady_clock::duration delay) {
  if (lookAgainArmed) return;
  lookAgainArmed = true;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
  QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, qApp, [] {
    lookAgainArmed = false;
    DrainOnce();
  });
}

void DrainOnce() {
  using Clock = std::chrono::steady_clock;
  MainThreadQueue& queue = MainThreadQueue::Instance();
  if (draining) return;  // the outer drain looks again when it is done
  draining = true;
  const Clock::time_point end = Clock::now() + kTurn;
  try {
    // A turn ends when nothing more comes; a wake that finds the queue
    // already drained costs nothing more than the look.
    for (;;) {
      const int count = queue.Drain();
      if (count == 0 || Clock::now() >= end) break;
      if (!queue.WaitForUrgentWork(kFollowUp)) break;
    }
  } catch (...) {
    draining = false;
    throw;
  }
  draining = false;
  if (queue.HasUrgentWork())
    QMetaObject::invokeMethod(qApp, &DrainOnce, Qt::QueuedConnection);
  else if (queue.HasPending())
    LookAgainIn(queue.LatestInterval());
}

}  // namespace

void InstallQtHandOff() {
  MainThreadQueue& queue = MainThreadQueue::Instance();
  queue.SetMainThread();
  queue.SetWakeHandler([] { QMetaObject::invokeMethod(qApp, &DrainOnce, Qt::QueuedConnection); });
  queue.SetLateWakeHandler([](std::chrono::steady_clock::duration delay) {
    QMetaObject::invokeMethod(
        qApp, [delay] { LookAgainIn(delay); }, Qt::QueuedConnection);
  });
}

void RemoveQtHandOff() {
  MainThreadQueue& queue = MainThreadQueue::Instance();
  queue.SetWakeHandler({});
  queue.SetLateWakeHandler({});
}

bool InHandOffTurn() { return draining; }

}  // namespace qv
