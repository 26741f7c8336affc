#include "platform/thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// A synchronized hand-off taken by an awake GUI thread is answered within a
// microsecond or two, and a worker handing over work after work comes back
// about as soon, while putting a thread to sleep and waking it costs a system
// call on each side and tens of microseconds.  So the waiting worker, and the
// window's turn waiting for a worker's next hand-off, spin this long on a
// flag (a pause instruction between looks, no system call) before they sleep.
// Idle waits never spin.
constexpr auto kSpinBeforeSleeping = std::chrono::microseconds(20);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

template <class Ready>
bool SpinBriefly(Ready ready) {
  const Clock::time_point until = Clock::now() + kSpinBeforeSleeping;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (ready()) return true;
      CpuRelax();
    }
    if (Clock::now() >= until) return ready();
  }
}

void WriteLostException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception in queued GUI work: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown exception in queued GUI work\n");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// MainThreadQueue

MainThreadQueue& MainThreadQueue::Instance() {
  static MainThreadQueue queue;
  return queue;
}

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void MainThreadQueue::SetMainThread() { mainThread_.store(std::this_thread::get_id()); }

bool MainThreadQueue::IsMainThread() const {
  return mainThread_.load() == std::this_thread::get_id();
}

// The waiters are told after the lock is let go, so that a woken thread does
// not find it still held.
void MainThreadQueue::WakeIfNeeded(std::unique_lock<std::mutex>& lock) {
  if (wakePending_ || !wake_) {
    lock.unlock();
    cv_.notify_all();
    return;
  }
  wakePending_ = true;
  auto handler = wake_;
  lock.unlock();
  cv_.notify_all();
  (*handler)();
}

void MainThreadQueue::Enqueue(const TaskPtr& task) {
  std::unique_lock lock(mutex_);
  task->seq = nextSeq_++;
  if (task->latest) {
    auto it = latest_.find(task->key);
    if (it != latest_.end()) {
      tasks_.erase(it->second);
      latest_.erase(it);
    }
    tasks_.push_back(task);
    latest_.emplace(task->key, std::prev(tasks_.end()));
  } else {
    tasks_.push_back(task);
  }
  // A QueueLatest item soon after a drain waits for the next one.  The time
  // is taken under the lock: a waiting GUI thread that found the interval
  // over and went to sleep must be woken by what comes after.
  if (task->latest) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = lastDrain_ + latestInterval_;
    if (now < due) {
      if (lateWakeAsked_ || !lateWake_) return;
      lateWakeAsked_ = true;
      auto handler = lateWake_;
      lock.unlock();
      (*handler)(due - now);
      return;
    }
  }
  urgentPending_ = true;
  WakeIfNeeded(lock);
}

void MainThreadQueue::Post(std::function<void()> fn, const void* owner) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  task->owner = owner;
  task->sync = true;
  Enqueue(task);
  SpinBriefly([&] { return task->finished.load(std::memory_order_acquire); });
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return task->done; });
  // The exception now belongs to this thread alone.
  std::exception_ptr error = std::move(task->error);
  task->error = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void MainThreadQueue::Queue(std::function<void()> fn, const void* owner) {
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  task->owner = owner;
  Enqueue(task);
}

void MainThreadQueue::QueueLatest(const std::string& key, std::function<void()> fn,
                                  const void* owner) {
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  task->owner = owner;
  task->latest = true;
  task->key = key;
  Enqueue(task);
}

void MainThreadQueue::RunTask(const TaskPtr& task) {
  std::exception_ptr error;
  try {
    task->fn();
  } catch (...) {
    error = std::current_exception();
  }
  // Release what the work captured on this thread, before the poster goes on.
  task->fn = nullptr;
  if (task->sync) {
    {
      std::lock_guard lock(mutex_);
      task->error = std::move(error);
      task->done = true;
      task->finished.store(true, std::memory_order_release);
    }
    cv_.notify_all();
    return;
  }
  if (error) {
    std::shared_ptr<const std::function<void(std::exception_ptr)>> handler;
    {
      std::lock_guard lock(mutex_);
      handler = onError_;
    }
    if (handler)
      (*handler)(error);
    else
      WriteLostException(error);
  }
}

int MainThreadQueue::Drain() {
  std::uint64_t limit;
  {
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    urgentPending_ = false;
    lateWakeAsked_ = false;
    limit = nextSeq_ - 1;
    if (!tasks_.empty()) lastDrain_ = Clock::now();
  }
  int count = 0;
  for (;;) {
    TaskPtr task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty() || tasks_.front()->seq > limit) break;
      task = tasks_.front();
      tasks_.pop_front();
      if (task->latest) latest_.erase(task->key);
    }
    RunTask(task);
    ++count;
  }
  std::unique_lock lock(mutex_);
  // Work issued while draining that wakes the GUI thread: ask for another round.
  if (urgentPending_) WakeIfNeeded(lock);
  return count;
}

bool MainThreadQueue::HasPending() const {
  std::lock_guard lock(mutex_);
  return !tasks_.empty();
}

bool MainThreadQueue::HasUrgentWork() const {
  std::lock_guard lock(mutex_);
  return urgentPending_ && !tasks_.empty();
}

bool MainThreadQueue::WaitForUrgentWork(Clock::duration timeout) {
  const Clock::time_point start = Clock::now();
  if (timeout > kSpinBeforeSleeping)
    SpinBriefly([&] { return urgentPending_.load(std::memory_order_acquire); });
  timeout -= std::min<Clock::duration>(timeout, Clock::now() - start);
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return urgentPending_ && !tasks_.empty(); });
}

void MainThreadQueue::RemoveOwned(const void* owner) {
  if (!owner) return;
  std::lock_guard lock(mutex_);
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    const TaskPtr& task = *it;
    if (task->owner == owner && !task->sync) {
      if (task->latest) latest_.erase(task->key);
      it = tasks_.erase(it);
    } else {
      ++it;
    }
  }
}

void MainThreadQueue::SetWakeHandler(std::function<void()> handler) {
  std::unique_lock lock(mutex_);
  wake_ = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
  wakePending_ = false;
  if (!tasks_.empty()) WakeIfNeeded(lock);  // work that arrived before the handler
}

void MainThreadQueue::SetLateWakeHandler(std::function<void(Clock::duration)> handler) {
  std::lock_guard lock(mutex_);
  lateWake_ = handler
                  ? std::make_shared<const std::function<void(Clock::duration)>>(std::move(handler))
                  : nullptr;
  lateWakeAsked_ = false;
}

Clock::duration MainThreadQueue::LatestInterval() const {
  std::lock_guard lock(mutex_);
  return latestInterval_;
}

void MainThreadQueue::SetLatestInterval(Clock::duration interval) {
  std::lock_guard lock(mutex_);
  latestInterval_ = interval;
}

void MainThreadQueue::SetErrorHandler(std::function<void(std::exception_ptr)> handler) {
  std::lock_guard lock(mutex_);
  onError_ =
      handler ? std::make_shared<const std::function<void(std::exception_ptr)>>(std::move(handler))
              : nullptr;
}

void MainThreadQueue::WaitUntil(const std::function<bool()>& done) {
  const bool gui = IsMainThread();
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      seen = generation_;
    }
    if (gui) Drain();
    if (done()) return;
    std::unique_lock lock(mutex_);
    if (!gui) {
      cv_.wait(lock, [&] { return generation_ != seen; });
      continue;
    }
    const auto woken = [&] { return generation_ != seen || (urgentPending_ && !tasks_.empty()); };
    // QueueLatest items that did not wake this thread are due
    // latestInterval_ after the last drain; with none pending by then it
    // sleeps until woken (a later one finds the interval over and wakes it).
    if (cv_.wait_until(lock, lastDrain_ + latestInterval_, woken) || !tasks_.empty()) continue;
    cv_.wait(lock, woken);
  }
}

void MainThreadQueue::Notify() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  cv_.notify_all();
}

// ---------------------------------------------------------------------------
// TThread

TThread::TThread(bool /*createSuspended*/) {
  // Pins the GUI thread before any worker can ask for the queue.
  MainThreadQueue::Instance();
}

TThread::~TThread() {
  if (thread_.joinable()) {
    Terminate();
    WaitFor();
  }
  MainThreadQueue::Instance().RemoveOwned(this);
}

void TThread::Start() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    std::lock_guard lock(errorMutex_);
    fatal_ = std::current_exception();
  }
  if (OnTerminate) {
    try {
      MainThreadQueue::Instance().Post(OnTerminate, this);
    } catch (...) {
      // Nobody could take it: the thread ends all the same.
    }
  }
  finished_.store(true, std::memory_order_release);
  MainThreadQueue::Instance().Notify();
}

void TThread::Terminate() { terminated_.store(true, std::memory_order_release); }

int TThread::WaitFor() {
  if (!started_) return ReturnValue();
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id())
    throw std::logic_error("TThread::WaitFor called from the thread itself");
  MainThreadQueue::Instance().WaitUntil([this] { return Finished(); });
  if (thread_.joinable()) thread_.join();
  return ReturnValue();
}

void TThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard lock(errorMutex_);
  return fatal_;
}

void TThread::Synchronize(std::function<void()> fn) {
  MainThreadQueue::Instance().Post(std::move(fn), this);
}

void TThread::Queue(std::function<void()> fn) {
  MainThreadQueue::Instance().Queue(std::move(fn), this);
}

void TThread::QueueLatest(const std::string& key, std::function<void()> fn) {
  MainThreadQueue::Instance().QueueLatest(key, std::move(fn), this);
}

}  // namespace qv
