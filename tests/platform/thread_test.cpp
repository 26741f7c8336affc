#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "tests/platform/watchdog.h"

namespace qv {
namespace {

// A worker in the shape of the import worker: many log lines, one question,
// a terminated test between steps and an aborted line.
class ChattyWorker : public TThread {
 public:
  explicit ChattyWorker(std::vector<std::string>& log) : log_(log) {}
  ~ChattyWorker() override { TerminateAndWait(); }

  int answer = mrNone;

 protected:
  void Execute() override {
    for (int i = 0; i < 1000 && !Terminated(); ++i)
      Synchronize([this, i] { log_.push_back("line " + std::to_string(i)); });
    int a = mrNone;
    Synchronize([&a] {
      a = Dlg().MessageDlg("State changed", mtConfirmation, mbYes | mbNo | mbNoToAll | mbYesToAll,
                           0);
    });
    answer = a;
    if (Terminated()) {
      Synchronize([this] { log_.push_back("... Import ABORTED!"); });
      return;
    }
    Synchronize([this] { log_.push_back("done"); });
  }

 private:
  std::vector<std::string>& log_;
};

TEST(ThreadTest, CancelWhileWorkerIsBlockedInsideAHandOff) {
  test::Watchdog watchdog("cancel during a hand-off");
  HeadlessDialogs& dialogs = UseHeadlessDialogs();
  dialogs.PushAnswer(mrNoToAll);
  auto& queue = MainThreadQueue::Instance();

  std::vector<std::string> log;
  ChattyWorker worker(log);
  worker.Start();
  // The GUI thread applies hand-offs until the worker sits waiting for its
  // question's answer, then cancels: terminate and wait, which must keep
  // applying hand-offs or the two threads would wait for each other.  (A
  // drain runs only work issued before it began, so the question, issued
  // after the last line was applied, is still pending.)
  while (log.size() < 1000) queue.Drain();
  while (!queue.HasPending()) std::this_thread::yield();
  EXPECT_TRUE(dialogs.Asked().empty());
  worker.Terminate();
  worker.WaitFor();

  ASSERT_EQ(log.size(), 1001u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(log[i], "line " + std::to_string(i));
  EXPECT_EQ(log.back(), "... Import ABORTED!");
  EXPECT_EQ(worker.answer, mrNoToAll);
  auto asked = dialogs.Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, "State changed");
  EXPECT_FALSE(queue.HasPending());
}

TEST(ThreadTest, QueueLatestReplacesPendingItemAndKeepsOrder) {
  auto& queue = MainThreadQueue::Instance();
  std::vector<std::string> seen;
  queue.QueueLatest("pos", [&] { seen.push_back("pos 1"); });
  queue.Queue([&] { seen.push_back("max 100"); });
  queue.QueueLatest("file", [&] { seen.push_back("file a"); });
  queue.QueueLatest("pos", [&] { seen.push_back("pos 50"); });
  queue.Queue([&] { seen.push_back("log"); });
  EXPECT_EQ(queue.Drain(), 4);
  // The later position replaces the pending one and runs after the maximum.
  EXPECT_EQ(seen, (std::vector<std::string>{"max 100", "file a", "pos 50", "log"}));
  // Once run, the key is free again.
  queue.QueueLatest("pos", [&] { seen.push_back("pos 60"); });
  EXPECT_EQ(queue.Drain(), 1);
  EXPECT_EQ(seen.back(), "pos 60");
}

TEST(ThreadTest, WakeHandlerIsCalledOncePerRoundAndDrainRunsOnlyEarlierWork) {
  auto& queue = MainThreadQueue::Instance();
  std::atomic<int> wakes{0};
  queue.SetWakeHandler([&] { ++wakes; });
  int runs = 0;
  queue.Queue([&] {
    ++runs;
    queue.Queue([&] { ++runs; });  // issued while draining: next round
  });
  queue.Queue([&] { ++runs; });
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue.Drain(), 2);
  EXPECT_EQ(wakes, 2);  // the item issued meanwhile asked for another round
  EXPECT_EQ(queue.Drain(), 1);
  EXPECT_EQ(runs, 3);
  queue.SetWakeHandler(nullptr);
}

class ThrowingWorker : public TThread {
 public:
  ~ThrowingWorker() override { TerminateAndWait(); }
  std::string caught;

 protected:
  void Execute() override {
    try {
      Synchronize([] { throw std::runtime_error("bad tree node"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    SetReturnValue(7);
    throw std::logic_error("worker failed");
  }
};

TEST(ThreadTest, ExceptionsReachTheWorkerAndTheOwner) {
  test::Watchdog watchdog("exception hand-off");
  ThrowingWorker worker;
  worker.Start();
  EXPECT_EQ(worker.WaitFor(), 7);
  EXPECT_EQ(worker.caught, "bad tree node");
  ASSERT_TRUE(worker.FatalException());
  EXPECT_THROW(std::rethrow_exception(worker.FatalException()), std::logic_error);

  // On the GUI thread itself Synchronize runs at once and throws directly.
  bool ran = false;
  Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_THROW(Synchronize([] { throw std::runtime_error("x"); }), std::runtime_error);
}

class IdleWorker : public TThread {
 public:
  ~IdleWorker() override { TerminateAndWait(); }
  void Post(std::function<void()> fn) { Queue(std::move(fn)); }

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::yield();
  }
};

TEST(ThreadTest, DestroyingAThreadStopsItAndDropsItsQueuedWork) {
  test::Watchdog watchdog("thread destruction");
  auto& queue = MainThreadQueue::Instance();
  {
    IdleWorker worker;
    worker.Start();
  }  // terminates and waits for the running thread
  bool ran = false;
  {
    IdleWorker never;  // never started: WaitFor returns at once
    EXPECT_EQ(never.WaitFor(), 0);
    never.Post([&] { ran = true; });
  }  // its pending item would use a dead object: dropped
  EXPECT_EQ(queue.Drain(), 0);
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, WaitUntilOnAnotherThreadWaitsWithoutDraining) {
  test::Watchdog watchdog("WaitUntil off the GUI thread");
  auto& queue = MainThreadQueue::Instance();
  std::atomic<bool> flag{false};
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    queue.WaitUntil([&] { return flag.load(); });
    returned = true;
  });
  queue.Queue([] {});  // must stay for the GUI thread
  flag = true;
  queue.Notify();
  waiter.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(queue.Drain(), 1);
}

TEST(ThreadTest, LatestItemsSoonAfterADrainWaitForTheNextDrainWithoutAWake) {
  auto& queue = MainThreadQueue::Instance();
  queue.SetLatestInterval(std::chrono::hours(1));
  std::atomic<int> wakes{0};
  std::atomic<int> lateWakes{0};
  queue.SetWakeHandler([&] { ++wakes; });
  queue.SetLateWakeHandler([&](std::chrono::steady_clock::duration) { ++lateWakes; });
  std::vector<std::string> seen;
  queue.Queue([&] { seen.push_back("log 1"); });
  EXPECT_EQ(queue.Drain(), 1);
  const int woken = wakes;
  // Progress lines soon after a drain wake nobody; the first asks once for a
  // look when they are due, and the latest per key wins.
  queue.QueueLatest("file", [&] { seen.push_back("file a"); });
  queue.QueueLatest("status", [&] { seen.push_back("status 1"); });
  queue.QueueLatest("file", [&] { seen.push_back("file b"); });
  EXPECT_EQ(wakes, woken);
  EXPECT_EQ(lateWakes, 1);
  EXPECT_TRUE(queue.HasPending());
  EXPECT_FALSE(queue.HasUrgentWork());
  // Anything else wakes at once and takes them along, in order.
  queue.Queue([&] { seen.push_back("log 2"); });
  EXPECT_EQ(wakes, woken + 1);
  EXPECT_TRUE(queue.HasUrgentWork());
  EXPECT_EQ(queue.Drain(), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"log 1", "status 1", "file b", "log 2"}));
  // Once the interval is over a progress line wakes at once.
  queue.SetLatestInterval(std::chrono::steady_clock::duration::zero());
  queue.QueueLatest("file", [&] { seen.push_back("file c"); });
  EXPECT_EQ(wakes, woken + 2);
  EXPECT_EQ(lateWakes, 1);
  EXPECT_EQ(queue.Drain(), 1);
  queue.SetWakeHandler(nullptr);
  queue.SetLateWakeHandler(nullptr);
  queue.SetLatestInterval(MainThreadQueue::kLatestInterval);
}

// Every drain re-arms the late-wake request: a burst of progress lines after
// each drain asks once for a later look, round after round.
TEST(ThreadTest, EachDrainReArmsTheLateWake) {
  auto& queue = MainThreadQueue::Instance();
  queue.SetLatestInterval(std::chrono::hours(1));
  std::atomic<int> lateWakes{0};
  queue.SetLateWakeHandler([&](std::chrono::steady_clock::duration) { ++lateWakes; });
  queue.Queue([] {});
  EXPECT_EQ(queue.Drain(), 1);
  for (int round = 1; round <= 3; ++round) {
    queue.QueueLatest("file", [] {});
    queue.QueueLatest("file", [] {});
    EXPECT_EQ(lateWakes, round);
    EXPECT_EQ(queue.Drain(), 1);
  }
  queue.SetLateWakeHandler(nullptr);
  queue.SetLatestInterval(MainThreadQueue::kLatestInterval);
}

TEST(ThreadTest, WaitingGuiThreadAppliesProgressThatDidNotWakeIt) {
  test::Watchdog watchdog("progress lines without a wake");
  auto& queue = MainThreadQueue::Instance();
  queue.SetLatestInterval(std::chrono::milliseconds(5));
  std::atomic<int> shown{0};
  std::thread worker([&] {
    // Each line but the first comes soon after the drain that showed the
    // last one, and nothing else is handed over.
    for (int i = 1; i <= 5; ++i) {
      queue.QueueLatest("status", [&shown, i] { shown = i; });
      while (shown < i) std::this_thread::yield();
    }
  });
  queue.WaitUntil([&] { return shown == 5; });
  worker.join();
  EXPECT_FALSE(queue.HasPending());
  queue.SetLatestInterval(MainThreadQueue::kLatestInterval);
}

}  // namespace
}  // namespace qv
