/*
 * Runs real worker threads against the progress form and checks how a showing ends. A worker
 * queues its progress and end signals to MainThreadQueue; the main thread, inside RunWorker or
 * ShowModal, takes them from there and closes the form. Items still queued after that need a Drain
 * before the form's last state can be checked. BusyForm and QuorvelForm are globals, so a
 * GlobalsScope has to exist before they are used.
 */
#include "services/busyform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "tests/platform/watchdog.h"

namespace qv {
namespace {

// A worker that behaves like the import worker: a file line and a log line
// per step, one question to the user, the aborted line, the end signal.
class ImportLikeWorker : public TThread {
 public:
  // cancelAfter is the step at which Cancel is queued; -1 matches no step, as i starts at 0.
  explicit ImportLikeWorker(int cancelAfter) : cancelAfter_(cancelAfter) {}
  // The thread is ended here and not left to the base class, because Execute uses members that are
  // gone once this destructor has finished.
  ~ImportLikeWorker() override { TerminateAndWait(); }
  int answer = mrNone;

 protected:
  void Execute() override {
    for (int i = 0; i < 1000 && !Terminated(); ++i) {
      BusyFileLine("unit" + std::to_string(i) + ".pas");
      BusyProgressPosition(i);
      if (i == cancelAfter_)  // the user presses Cancel now
        MainThreadQueue::Instance().Queue([] { BusyForm->CancelClick(); });
      LogTo(&QuorvelForm->ErrorLog, "line " + std::to_string(i));
    }
    int a = mrNone;
    // The lambda writes to the local a by reference, so this call has to block until the main
    // thread has run it.
    Synchronize(
        [&a] { a = Dlg().MessageDlg("Protected changed", mtConfirmation, mbYes | mbNo, 0); });
    answer = a;
    if (Terminated()) LogTo(&QuorvelForm->ErrorLog, "... Import ABORTED!");
    BusyDone();
  }

 private:
  int cancelAfter_;
};

TEST(BusyFormTest, CancelDuringHandOffsEndsWithoutDeadlockAndKeepsLinesInOrder) {
  // Declared first and so destroyed last: the limit also covers the ends of the worker and the
  // globals.
  test::Watchdog watchdog("cancelled import");
  GlobalsScope globals;
  HeadlessDialogs& dialogs = UseHeadlessDialogs();
  dialogs.PushAnswer(mrNo);

  ImportLikeWorker worker(/*cancelAfter=*/499);
  EXPECT_EQ(BusyForm->RunWorker(worker, "Importing Header File(s)"), mrCancel);
  EXPECT_TRUE(BusyForm->Cancelled());
  EXPECT_FALSE(BusyForm->Visible());
  EXPECT_EQ(BusyForm->Caption(), "Importing Header File(s)");
  EXPECT_TRUE(worker.Finished());

  const TMessageLog& log = QuorvelForm->ErrorLog;
  ASSERT_GE(log.Count(), 501);
  int lines = log.Count() - 1;
  for (int i = 0; i < lines; ++i) ASSERT_EQ(log.Line(i), "line " + std::to_string(i));
  EXPECT_EQ(log.Line(lines), "... Import ABORTED!");
  EXPECT_EQ(log.ItemIndex(), lines);
  EXPECT_EQ(worker.answer, mrNo);
  EXPECT_EQ(dialogs.Asked().size(), 1u);
  MainThreadQueue::Instance().Drain();  // progress items issued after the cancel
}

TEST(BusyFormTest, FinishedWorkerEndsTheShowingWithOk) {
  test::Watchdog watchdog("finished worker");
  GlobalsScope globals;
  ImportLikeWorker worker(/*cancelAfter=*/-1);
  EXPECT_EQ(BusyForm->RunWorker(worker, "Creating WinHelp File"), mrOk);
  EXPECT_FALSE(BusyForm->Cancelled());
  EXPECT_EQ(QuorvelForm->ErrorLog.Count(), 1000);
  MainThreadQueue::Instance().Drain();
  // The last step is 999. This worker sends no maximum, so position 999 is cut to 100.
  EXPECT_EQ(BusyForm->FileNameText.Caption(), "unit999.pas");
  EXPECT_EQ(BusyForm->FileProgressBar.Position(), 100);  // held within Max
}

class DoneAtOnce : public TThread {
 public:
  ~DoneAtOnce() override { TerminateAndWait(); }

 protected:
  void Execute() override { BusyDone(); }
};

TEST(BusyFormTest, EndSignalIssuedBeforeTheShowingStillEndsIt) {
  test::Watchdog watchdog("early end signal");
  GlobalsScope globals;
  DoneAtOnce worker;
  // The loop below only looks at the queue and runs nothing, so the end signal is already waiting
  // when ShowModal begins.
  worker.Start();
  while (!MainThreadQueue::Instance().HasPending()) std::this_thread::yield();
  BusyForm->SetModalResult(mrCancel);  // left over from an earlier showing
  // Showing resets the result; the pending end signal then closes it with OK.
  EXPECT_EQ(BusyForm->ShowModal(), mrOk);
  worker.WaitFor();
}

class FailingWorker : public TThread {
 public:
  ~FailingWorker() override { TerminateAndWait(); }

 protected:
  void Execute() override {
    BusyFileLine("unit1.pas");
    throw std::runtime_error("parse stack overflow");  // no end signal
  }
};

TEST(BusyFormTest, WorkerThatEndsWithoutItsEndSignalStillEndsTheShowing) {
  test::Watchdog watchdog("worker without end signal");
  GlobalsScope globals;
  FailingWorker worker;
  bool ownHandlerRan = false;
  // RunWorker has to notice the thread's end without taking the place of this handler. The result
  // is still mrOk, so a caller learns of the failure from FatalException.
  worker.OnTerminate = [&] { ownHandlerRan = true; };
  EXPECT_EQ(BusyForm->RunWorker(worker, "Importing Header File(s)"), mrOk);
  EXPECT_TRUE(ownHandlerRan);
  EXPECT_TRUE(worker.FatalException());
  EXPECT_FALSE(BusyForm->Visible());
  MainThreadQueue::Instance().Drain();
}

TEST(BusyFormTest, ProgressHelpersCoalesceAndNotify) {
  GlobalsScope globals;
  std::vector<TBusyForm::Part> parts;
  BusyForm->OnChange.Subscribe([&](TBusyForm::Part p) { parts.push_back(p); });
  BusyProgressMax(2000);
  BusyFileLine("a.pas");
  BusyProgressPosition(10);
  BusyFileLine("b.pas");
  BusyStatusLine("File 2 of 2");
  BusyProgressPosition(1500);
  // Six calls leave four items: a later file name or position replaces the waiting one and runs in
  // the later call's turn. What runs is maximum 2000, b.pas, the status line, position 1500.
  EXPECT_EQ(MainThreadQueue::Instance().Drain(), 4);
  EXPECT_EQ(BusyForm->FileNameText.Caption(), "b.pas");
  EXPECT_EQ(BusyForm->FileCountLabel.Caption(), "File 2 of 2");
  EXPECT_EQ(BusyForm->FileProgressBar.Max(), 2000);
  EXPECT_EQ(BusyForm->FileProgressBar.Position(), 1500);
  using P = TBusyForm::Part;
  EXPECT_EQ(parts, (std::vector<P>{P::Progress, P::FileName, P::Status, P::Progress}));

  // With no progress dialog the pending changes are dropped quietly.
  BusyFileLine("c.pas");
  DestroyGlobals();
  // The item is still taken from the queue and counted, though its form is gone.
  EXPECT_EQ(MainThreadQueue::Instance().Drain(), 1);
}

TEST(BusyFormTest, ModalLoopHookAndEscape) {
  GlobalsScope globals;
  int loops = 0;
  struct View : TBusyView {
    int& loops;
    explicit View(int& l) : loops(l) {}
    void RunModal(TBusyForm& form) override {
      ++loops;
      // ShowModal has to make the form visible and clear the old result before it calls the view.
      EXPECT_TRUE(form.Visible());
      EXPECT_EQ(form.ModalResult(), mrNone);
      form.CancelClick();  // Esc presses Cancel
    }
  } view(loops);
  BusyForm->SetView(&view);
  EXPECT_EQ(BusyForm->ShowModal(), mrCancel);
  EXPECT_EQ(loops, 1);
  EXPECT_TRUE(BusyForm->Cancelled());
  BusyForm->SetCancelled(false);  // a command script clears it when it starts
  EXPECT_FALSE(BusyForm->Cancelled());
}

}  // namespace
}  // namespace qv
