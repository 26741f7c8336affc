// Jobs behind the progress dialog with real worker threads and the headless
// showing: hand-offs in order, Cancel while a worker waits in a hand-off, a
// worker done before the showing, and a stale end signal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "../platform/watchdog.h"
#include "desk/starter.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

// Runs jobs through RunJob, with a thread whose work is a function supplied by each test. The
// worker reaches the main thread through log lines, progress, end signals and Synchronize, which
// wait in MainThreadQueue until the main thread applies them. Where timing matters, a StepView
// takes the place of the modal wait and decides when the queue is drained or Cancel is pressed.
// Tests then compare RunJob's result with the form and the log.
class Worker : public TThread {
 public:
  explicit Worker(std::function<void(Worker&)> body) : body_(std::move(body)) {}
  // The wait has to happen in this destructor: afterwards body_ is gone, and a thread still inside
  // Execute would be using a destroyed object.
  ~Worker() override { TerminateAndWait(); }
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(Worker&)> body_;
};

// A showing that runs a step of the test instead of waiting.
struct StepView : TBusyView {
  std::function<void(TBusyForm&)> step;
  void RunModal(TBusyForm& form) override { step(form); }
};

class StarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
  }
  // The view is a local of the test that has just ended, so the form must not keep its address.
  void TearDown() override { BusyForm->SetView(nullptr); }

  static void WaitForPending() {
    while (!MainThreadQueue::Instance().HasPending())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  test::Watchdog watchdog_{"starter test"};
  GlobalsScope globals_;
  HeadlessDialogs* dialogs_ = nullptr;
};

TEST_F(StarterTest, LinesAndAQuestionArriveInOrderThenOk) {
  int answer = mrNone;
  int linesBeforeQuestion = -1;
  Worker worker([&](Worker& w) {
    for (int i = 0; i < 10000; ++i) {
      LogMessage("line ", std::to_string(i));
      if (i == 4999)
        w.Synchronize([&] {
          linesBeforeQuestion = QuorvelForm->ErrorLog.Count();
          answer = Dlg().MessageDlg("Go on?", mtConfirmation, mbYesNo, 0);
        });
    }
    BusyProgressPosition(50);
    BusyDone();
  });
  EXPECT_EQ(RunJob(worker, "Importing Header File(s)", 100), mrOk);
  EXPECT_EQ(BusyForm->Caption(), "Importing Header File(s)");
  EXPECT_EQ(BusyForm->FileProgressBar.Position(), 50);
  EXPECT_EQ(answer, mrYes);
  EXPECT_EQ(linesBeforeQuestion, 5000);
  const TMessageLog& log = QuorvelForm->ErrorLog;
  ASSERT_EQ(log.Count(), 10000);
  for (int i : {0, 4999, 5000, 9999}) EXPECT_EQ(log.Line(i), "line " + std::to_string(i));
  EXPECT_EQ(log.ItemIndex(), 9999);
  EXPECT_TRUE(worker.Finished());
}

TEST_F(StarterTest, CancelWhileTheWorkerWaitsInAHandOff) {
  Worker worker([](Worker& w) {
    while (!w.Terminated()) LogMessage("working");
    LogMessage("... Import ABORTED!");
    BusyDone();
  });
  StepView view;
  view.step = [](TBusyForm& form) {
    // Draining first lets the worker go on to its next line, so the wait that follows sees a fresh
    // hand-off. Cancel must then both end the worker's loop and release that hand-off, or RunJob
    // would wait forever.
    MainThreadQueue::Instance().Drain();
    WaitForPending();  // the worker now waits in a hand-off nobody applies yet
    form.CancelClick();
  };
  BusyForm->SetView(&view);
  EXPECT_EQ(RunJob(worker, "Creating WinHelp File"), mrCancel);
  EXPECT_TRUE(worker.Finished()) << "the starter waited for the worker";
  EXPECT_TRUE(BusyForm->Cancelled());
  const TStringList& lines = QuorvelForm->ErrorLog.Items();
  EXPECT_EQ(lines.Strings(lines.Count() - 1), "... Import ABORTED!");
  int aborted = 0;
  for (int i = 0; i < lines.Count(); ++i) aborted += lines.Strings(i) == "... Import ABORTED!";
  EXPECT_EQ(aborted, 1);
}

TEST_F(StarterTest, AWorkerDoneBeforeTheShowingEndsItAtOnce) {
  std::atomic<bool> signalled{false};
  Worker worker([&](Worker&) {
    signalled = true;
    BusyDone();
  });
  StepView view;
  view.step = [&](TBusyForm& form) {
    EXPECT_EQ(form.ModalResult(), mrNone) << "reset by the showing";
    // The flag is set before BusyDone, so once something is pending it must be true. The result
    // stays mrNone until the drain applies the signal.
    WaitForPending();
    EXPECT_TRUE(signalled);
    MainThreadQueue::Instance().Drain();
    EXPECT_EQ(form.ModalResult(), mrOk);
  };
  BusyForm->SetView(&view);
  EXPECT_EQ(RunJob(worker, "Creating Html File(s)"), mrOk);
}

TEST_F(StarterTest, AStaleEndSignalIsDropped) {
  const int stale = BusyForm->BeginJob();
  int resultAfterStale = -1;
  Worker worker([&](Worker& w) {
    BusyDone(stale);
    // Hand-offs keep their order, so the stale signal has been handled by the time this reads the
    // result. The initial -1 tells a step that never ran from mrNone.
    w.Synchronize([&] { resultAfterStale = BusyForm->ModalResult(); });
    // Ends without its own signal: the end of its thread closes its showing.
  });
  EXPECT_EQ(RunJob(worker, "Quorvel Updraft"), mrOk);
  EXPECT_EQ(resultAfterStale, mrNone);
  EXPECT_NE(BusyForm->JobToken(), stale);
}

TEST_F(StarterTest, WithoutAProgressDialogTheWorkerJustRuns) {
  DestroyGlobals();
  bool ran = false;
  Worker worker([&](Worker&) { ran = true; });
  EXPECT_EQ(RunJob(worker, "x"), mrOk);
  EXPECT_TRUE(ran);
  // TearDown uses BusyForm, so the globals must exist again before the test ends.
  CreateGlobals();
}

}  // namespace
}  // namespace qv
