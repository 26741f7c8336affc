// Worker threads and the hand-off of work to the GUI thread.
//
// The GUI thread is the one thread that touches the program's visible state
// (trees, message log, progress dialog, dialogs).  Workers hand it small
// pieces of work through the one MainThreadQueue:
//   - Synchronize / Post: run fn on the GUI thread and wait for it (in order);
//   - Queue: run fn later, in order, without waiting;
//   - QueueLatest: like Queue, but a later item with the same key replaces a
//     pending one (progress bar, file and status lines updated per line).
//
// Waking the GUI thread costs a system call on each side, so only work that
// someone waits for or that must show at once wakes it: Post and Queue items,
// and a QueueLatest item when the last drain is LatestInterval() or more ago.
// A QueueLatest item issued sooner waits (replaced by later ones) for the
// next drain, due LatestInterval() after the last one: the GUI thread's waits
// time out then, and app/ is asked once per drain to look again then.
//
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace qv {

class MainThreadQueue {
 public:
  // The one queue of the run.  The thread that first calls Instance() is the
  // GUI thread until SetMainThread() says otherwise.
  static MainThreadQueue& Instance();

  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Makes the calling thread the GUI thread (the program calls it once at
  // start-up, before any worker exists).
  void SetMainThread();
  bool IsMainThread() const;

  // Runs fn on the GUI thread and waits until it returned; an exception
  // thrown by fn is rethrown here.  On the GUI thread fn runs at once.
  void Post(std::function<void()> fn, const void* owner = nullptr);
  // Runs fn on the GUI thread later, in order with every other item.
  void Queue(std::function<void()> fn, const void* owner = nullptr);
  // Like Queue; a pending item with the same key is dropped and fn is
  // appended at the end, so it still runs after everything issued before it.
  void QueueLatest(const std::string& key, std::function<void()> fn, const void* owner = nullptr);

  // How often QueueLatest items alone make the GUI thread drain at most.
  static constexpr std::chrono::milliseconds kLatestInterval{30};
  std::chrono::steady_clock::duration LatestInterval() const;
  // Tests shorten or lengthen it; zero: every item wakes at once.
  void SetLatestInterval(std::chrono::steady_clock::duration interval);

  // Runs, on the calling (GUI) thread, the items that were pending when it
  // was called, in order (also QueueLatest items that wait for a drain).
  // Items posted meanwhile wait for the next Drain.  Returns the number of
  // items run.  Reentrant: an item may drain again.
  int Drain();
  bool HasPending() const;
  // Work is pending that asked to wake the GUI thread (not only QueueLatest
  // items waiting for the next drain).  GUI thread.
  bool HasUrgentWork() const;
  // On the GUI thread: waits until HasUrgentWork() or until timeout passed
  // (spinning for a few microseconds first, without system calls, as a
  // worker handing over work after work comes back that soon); returns
  // HasUrgentWork().
  bool WaitForUrgentWork(std::chrono::steady_clock::duration timeout);

  // Drops the not-yet-run Queue/QueueLatest items of one owner (a thread
  // object about to be destroyed).  Synchronized items are never dropped.
  void RemoveOwned(const void* owner);

  // Called (from any thread) when work that wakes the GUI thread arrives and
  // no wake is outstanding, and at once when work is already pending; app/
  // schedules a Drain() on the event loop from it.  Empty: no handler.
  void SetWakeHandler(std::function<void()> handler);
  // Called (from any thread) for the first QueueLatest item that waits for
  // the next drain after a drain, with the time until that drain is due;
  // app/ arms a timer from it.  Without it only the GUI thread's waits
  // (WaitUntil, TThread::WaitFor) apply such items.  Empty: no handler.
  void SetLateWakeHandler(std::function<void(std::chrono::steady_clock::duration)> handler);

  // Where an exception thrown by a Queue/QueueLatest item goes (nobody
  // waits for those).  Default: written to stderr.
  void SetErrorHandler(std::function<void(std::exception_ptr)> handler);

  // Waits until done() is true.  On the GUI thread it drains the queue while
  // it waits, sleeping in between until work wakes it (or, for QueueLatest
  // items alone, until LatestInterval() after the last drain); on any other
  // thread it only waits.  done() is checked after every drain and every
  // Notify().
  void WaitUntil(const std::function<bool()>& done);
  // Wakes every WaitUntil so that it checks its condition again.
  void Notify();

 private:
  MainThreadQueue();

  struct Task {
    std::function<void()> fn;
    const void* owner = nullptr;
    std::uint64_t seq = 0;
    bool latest = false;  // a QueueLatest item, coalesced by key
    std::string key;
    // Synchronized items only: completion and the exception for the poster.
    bool sync = false;
    bool done = false;
    std::atomic<bool> finished{false};  // `done`, readable without the lock
    std::exception_ptr error;
  };
  using TaskPtr = std::shared_ptr<Task>;

  void Enqueue(const TaskPtr& task);
  void WakeIfNeeded(std::unique_lock<std::mutex>& lock);
  void RunTask(const TaskPtr& task);

  mutable std::mutex mutex_;
  std::condition_variable cv_;  // work arrived, a task finished, Notify()
  std::list<TaskPtr> tasks_;
  std::unordered_map<std::string, std::list<TaskPtr>::iterator> latest_;
  std::uint64_t nextSeq_ = 1;
  std::uint64_t generation_ = 0;
  // Work that asked to wake the GUI thread was issued since the last drain
  // began (changed under the lock; read without it by short spins).
  std::atomic<bool> urgentPending_{false};
  // When the last drain that found work began (QueueLatest items issued
  // within latestInterval_ of it wait for the next drain).
  std::chrono::steady_clock::time_point lastDrain_{};
  std::chrono::steady_clock::duration latestInterval_ = kLatestInterval;
  bool lateWakeAsked_ = false;  // since the last drain began
  bool wakePending_ = false;
  std::shared_ptr<const std::function<void()>> wake_;
  std::shared_ptr<const std::function<void(std::chrono::steady_clock::duration)>> lateWake_;
  std::shared_ptr<const std::function<void(std::exception_ptr)>> onError_;
  std::atomic<std::thread::id> mainThread_;
};

// Base of the worker threads.  Created suspended; the owner hands it its
// inputs, calls Start(), and later WaitFor() (which drains the GUI queue).
//
// A thread object can never start itself from its constructor: Execute() is
// virtual and the derived object is not complete yet.  createSuspended=false
// is accepted for the familiar vocabulary; such a thread starts with the first
// Start() call like any other (StartThread<T>(...) builds and starts one).
//
// Destruction: ~TThread terminates and waits for a running thread, but by then
// the derived part is already gone.  A derived class whose Execute() uses its
// own members calls TerminateAndWait() in its destructor.
class TThread {
 public:
  explicit TThread(bool createSuspended = true);
  virtual ~TThread();

  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Execute() on a new thread; a second call does nothing.
  void Start();
  // Asks the thread to stop: Execute() tests Terminated() between steps.
  void Terminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // Waits until Execute() has returned and gives ReturnValue.  On the GUI
  // thread it keeps draining the MainThreadQueue while it waits.  A thread
  // that was never started returns at once.  Not callable from the thread itself.
  int WaitFor();
  // Terminate() and WaitFor().
  void TerminateAndWait();

  bool Started() const { return started_; }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  int ReturnValue() const { return returnValue_.load(); }
  // The exception that ended Execute(), if any (never rethrown by the base).
  std::exception_ptr FatalException() const;

  // Runs on the GUI thread once Execute() has returned (also by an
  // exception), before Finished() turns true; the worker waits for it.
  // Set it before Start().  An exception it throws is dropped.
  std::function<void()> OnTerminate;

 protected:
  virtual void Execute() = 0;

  // Runs fn on the GUI thread and waits for it; fn's exception is rethrown here.
  void Synchronize(std::function<void()> fn);
  // Runs fn on the GUI thread later, without waiting.  Items still pending
  // when this object is destroyed are dropped, so fn may use the object.
  void Queue(std::function<void()> fn);
  void QueueLatest(const std::string& key, std::function<void()> fn);
  void SetReturnValue(int value) { returnValue_.store(value); }

 private:
  void Run();

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> returnValue_{0};
  bool started_ = false;
  mutable std::mutex errorMutex_;
  std::exception_ptr fatal_;
};

// Builds a thread object and starts it.
template <class T, class... Args>
std::unique_ptr<T> StartThread(Args&&... args) {
  auto t = std::make_unique<T>(std::forward<Args>(args)...);
  t->Start();
  return t;
}

// Runs fn on the GUI thread and waits (for code that is not a TThread).
inline void Synchronize(std::function<void()> fn) {
  MainThreadQueue::Instance().Post(std::move(fn));
}

}  // namespace qv
