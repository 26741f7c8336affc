// The main window on the offscreen platform: window keys, the status bar,
// the log's right-click, the progress dialog on the Qt event loop with real
// workers, the message boxes' buttons and Esc rule, and the exception display.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "../platform/watchdog.h"
#include "app/busydialog.h"
#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "app/qvapplication.h"
#include "app/richedit/sectioneditor.h"
#include "desk/generatecommands.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/starter.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

// Runs a callable on its own thread and passes it the worker itself, so a test's lambda can poll
// Terminated() or call Synchronize. The lambdas capture test locals by reference, so a worker must
// be declared after the locals its body uses.
class Worker : public TThread {
 public:
  explicit Worker(std::function<void(Worker&)> body) : body_(std::move(body)) {}
  // The thread is ended here and not left to the base class: by the time a base destructor runs,
  // body_ and this Execute override are already gone.
  ~Worker() override { TerminateAndWait(); }
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(Worker&)> body_;
};

// Fixture for the tests below. It installs the Qt hand-off and the headless dialogs, so Dlg() asks
// no real user; tests that need real boxes create their own QtDialogs.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQtHandOff();
    dialogs_ = &UseHeadlessDialogs();
    MainFormHooks() = {};
  }
  // Runs after the test body has returned, so windows local to a test are destroyed before the
  // hooks are cleared and the hand-off is removed.
  void TearDown() override {
    MainFormHooks() = {};
    RemoveQtHandOff();
  }

  // Runs `answer` on the modal widget that shows next.
  static void WhenModalShows(std::function<void(QWidget*)> answer) {
    // The timer has no parent and deletes itself once it has answered. WhenModalShows must be
    // called before the blocking call that opens the dialog, because the timer then fires inside
    // that dialog's own event loop. If no modal widget appears, it keeps polling and would answer
    // the next one.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      // Stopped before answering, since an answer that processes events would otherwise let the
      // timer fire again. deleteLater is needed because this code runs inside the timer's own
      // signal.
      timer->stop();
      timer->deleteLater();
      answer(modal);
    });
    timer->start();
  }

  // Members are built in this order and destroyed in reverse, so the watchdog also spans the setup
  // and teardown of the globals and lists. Each test gets a fresh fixture and with it a fresh 60
  // seconds.
  test::Watchdog watchdog_{"shell test", std::chrono::seconds(60)};
  GlobalsScope globals_;
  TOpenProject lists_;
  HeadlessDialogs* dialogs_ = nullptr;
};

TEST_F(ShellTest, AltArrowsMoveTheVisibleTreeAndFunctionKeysMoveTheFocus) {
  MainWindow window(*QuorvelForm);
  window.show();
  window.activateWindow();
  // Keyboard focus exists only in an active window, so the focus checks below would mean nothing
  // without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  TTreeNode* foo = topics.Items.AddChild(nullptr, "TFoo");
  TTreeNode* bar = topics.Items.AddChild(nullptr, "TBar");
  topics.SetSelected(foo);

  SectionEditor* overview = window.sectionEditor("OverviewSectionRtf");
  ASSERT_NE(overview, nullptr);
  // Two lines give Down somewhere to go: from position 0 it would reach 4, the start of "two". A
  // caret still at 0 therefore proves the editor did not get the key.
  overview->setPlainText("one\ntwo");
  overview->setFocus();
  QTextCursor start = overview->textCursor();
  start.setPosition(0);
  overview->setTextCursor(start);

  QTest::keyClick(overview, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(topics.Selected(), bar) << "the tree of the visible page moved";
  EXPECT_EQ(overview->textCursor().position(), 0) << "the caret stayed";
  // Loading TBar emptied the editors.
  overview->setEnabled(true);
  overview->setPlainText("one\ntwo");
  overview->setFocus();
  overview->setTextCursor(start);
  QTest::keyClick(overview, Qt::Key_Down);
  EXPECT_EQ(topics.Selected(), bar);
  EXPECT_GT(overview->textCursor().position(), 0) << "Down alone is the editor's";

  // F8 reaches a control that is not a tab stop; F7 goes back.
  SectionEditor* description = window.sectionEditor("DescriptionSectionRtf");
  description->setFocusPolicy(Qt::ClickFocus);
  QTest::keyClick(overview, Qt::Key_F8);
  EXPECT_EQ(window.focusWidget(), description);
  QTest::keyClick(description, Qt::Key_F7);
  EXPECT_EQ(window.focusWidget(), overview);

  int winHelp = 0;
  // The replaced handler counts the key without starting a real generation. Expecting exactly 1
  // also catches F9 being handled twice.
  QuorvelForm->Actions[kGenWinHelpAction].OnExecute = [&winHelp] { ++winHelp; };
  QTest::keyClick(window.topicsView(), Qt::Key_F9);
  EXPECT_EQ(winHelp, 1);
}

TEST_F(ShellTest, CompositionStatusBarAndLogRightClick) {
  MainWindow window(*QuorvelForm);
  window.resize(800, 600);
  window.show();
  EXPECT_EQ(window.pageControl()->count(), 4);
  EXPECT_EQ(window.editPage()->count(), 2);
  EXPECT_NE(window.action(kFileSaveAction), nullptr);
  // Both states are read without processing events in between, so the action must follow the
  // modified flag at once.
  EXPECT_FALSE(window.action(kFileSaveAction)->isEnabled());
  MarkProjectModified();
  EXPECT_TRUE(window.action(kFileSaveAction)->isEnabled());
  EXPECT_EQ(window.action(kFileSaveAction)->toolTip(), "Save Help Topic File");

  QuorvelForm->StatusProgress.SetVisible(true);
  // Layouts are applied by the event loop; the geometry comparisons below need the final sizes.
  QApplication::processEvents();
  EXPECT_TRUE(window.statusProgress()->isVisible());
  EXPECT_EQ(window.statusProgress()->geometry(), window.statusPanel(0)->geometry());
  EXPECT_EQ(window.statusPanel(0)->width(), window.statusPanel(0)->parentWidget()->width() / 2);

  // The bar follows a long run of steps: the ends, steps of a thousandth of
  // the range, a new range and hiding always show; smaller steps may wait.
  {
    TProgressBar& bar = QuorvelForm->StatusProgress;
    QProgressBar* shown = window.statusProgress();
    bar.SetMax(500000);
    bar.SetPosition(0);
    EXPECT_EQ(shown->maximum(), 500000);
    EXPECT_EQ(shown->value(), 0);
    struct Step {
      int position;
      int expected;
    };
    // A thousandth of 500000 is 500, measured from the value last shown. 200 is too near 0 and
    // waits; 600 shows; 700 is only 100 further and waits; 1101 is 501 past 600 and shows. 500000
    // shows as the end, 499999 is one step back and waits, and 0 shows as the other end.
    for (const Step& step :
         {Step{200, 0}, Step{600, 600}, Step{700, 600}, Step{1101, 1101}, Step{250000, 250000},
          Step{500000, 500000}, Step{499999, 500000}, Step{0, 0}})
      EXPECT_EQ((bar.SetPosition(step.position), shown->value()), step.expected) << step.position;
    // 300 is under the 500 step, so the bar still shows 0 here. The new range must bring the
    // held-back position with it, which is why 300 is expected after SetMax(400).
    bar.SetPosition(300);
    bar.SetMax(400);
    EXPECT_EQ(shown->maximum(), 400);
    EXPECT_EQ(shown->value(), 300);
    bar.SetVisible(false);
    EXPECT_TRUE(shown->isHidden());
    bar.SetMax(100);
    bar.SetPosition(0);
    bar.SetVisible(true);
    EXPECT_FALSE(shown->isHidden());
  }

  LogMessage("first");
  LogMessage("second");
  QApplication::processEvents();  // the view's current line follows once per turn
  QListView* log = window.errorLogView();
  ASSERT_EQ(log->model()->rowCount(), 2);
  EXPECT_EQ(log->currentIndex().row(), 1);
  // Below the last line the selection stays; on a line it moves there.
  window.logContextMenu(QPoint(5, log->viewport()->height() - 2), false);
  // Two lines do not fill the list, so a point 2 pixels above the viewport's bottom edge hits no
  // line.
  EXPECT_EQ(QuorvelForm->ErrorLog.ItemIndex(), 1);
  window.logContextMenu(log->visualRect(log->model()->index(0, 0)).center(), false);
  EXPECT_EQ(QuorvelForm->ErrorLog.ItemIndex(), 0);
  EXPECT_EQ(log->currentIndex().row(), 0);

  // A tool tip only for a line the list cuts off.
  const std::string longLine(400, 'x');
  LogMessage(longLine);
  QApplication::processEvents();
  // Sends the help event straight to the viewport, where item views receive such events, so no
  // hovering or waiting is needed. Returns an empty string when no tip is visible.
  auto tipAt = [log](int row) {
    QToolTip::hideText();
    const QPoint pos = log->visualRect(log->model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, pos, log->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(log->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipAt(0), QString());
  EXPECT_EQ(tipAt(2), QString::fromStdString(longLine));
}

TEST_F(ShellTest, ProgressDialogRunsWorkersOnTheEventLoop) {
  MainWindow window(*QuorvelForm);
  BusyDialog busy(*BusyForm, &window);
  window.show();

  // Lines and a question in order, then OK.
  int answer = mrNone;
  Worker lines([&](Worker& w) {
    for (int i = 0; i < 10000; ++i) {
      LogMessage("line ", std::to_string(i));
      if (i == 99)
        w.Synchronize([&] { answer = Dlg().MessageDlg("Go on?", mtConfirmation, mbYesNo, 0); });
      BusyFileLine("file " + std::to_string(i));
    }
    BusyDone();
  });
  EXPECT_EQ(RunJob(lines, "Importing Header File(s)"), mrOk);
  EXPECT_EQ(answer, mrYes);
  // The full count right after RunJob shows that queued lines are delivered before it returns. The
  // assertion also guards the index 9999 below.
  ASSERT_EQ(QuorvelForm->ErrorLog.Count(), 10000);
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(9999), "line 9999");
  EXPECT_EQ(busy.windowTitle(), "Importing Header File(s)");
  EXPECT_EQ(busy.fileLine()->text(), "file 9999");
  EXPECT_FALSE(busy.isVisible());

  // Progress lines alone reach the dialog, though only the first after a
  // drain wakes the window at once: the rest wait for the look that is due.
  std::atomic<int> step{0};
  // Worker and main thread go in lockstep: each round queues one file line and one step, then
  // spins until the main thread has run that step. If a later round never got drained, the loop
  // would not end.
  Worker progress([&](Worker&) {
    for (int i = 1; i <= 5; ++i) {
      BusyFileLine("step " + std::to_string(i));
      // i is captured by value because the call runs later on the main thread; step is shared by
      // reference and must be atomic.
      MainThreadQueue::Instance().QueueLatest("test.step", [&step, i] { step = i; });
      while (step < i) std::this_thread::yield();
    }
    BusyDone();
  });
  EXPECT_EQ(RunJob(progress, "Importing Header File(s)"), mrOk);
  EXPECT_EQ(step, 5);
  EXPECT_EQ(busy.fileLine()->text(), "step 5");

  // A worker done before the dialog's loop runs: it opens and closes with 1.
  Worker quick([](Worker&) { BusyDone(); });
  EXPECT_EQ(RunJob(quick, "Creating Html File(s)"), mrOk);

  // Esc is Cancel; the worker is told to stop and the starter waits for it.
  Worker endless([](Worker& w) {
    while (!w.Terminated()) LogMessage("working");
    LogMessage("... Generate ABORTED!");
    BusyDone();
  });
  WhenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(RunJob(endless, "Creating WinHelp File"), mrCancel);
  EXPECT_TRUE(BusyForm->Cancelled());
  // Checked with no further wait: RunJob may return mrCancel only once the worker has ended, and
  // its closing message must already be the last log line.
  EXPECT_TRUE(endless.Finished());
  const TMessageLog& log = QuorvelForm->ErrorLog;
  EXPECT_EQ(log.Line(log.Count() - 1), "... Generate ABORTED!");
}

TEST_F(ShellTest, MessageBoxButtonsAndEscapeRule) {
  QtDialogs dialogs;
  struct Case {
    TMsgDlgButtons buttons;
    int buttonCount;
    int escape;
  };
  // Esc gives Cancel where there is one, otherwise No, otherwise the single OK. In the last row it
  // picks mrNo, not mrNoToAll.
  const Case cases[] = {
      {mbYesNoCancel, 3, mrCancel},
      {mbYesNo, 2, mrNo},
      {mbOK, 1, mrOk},
      {mbOKCancel, 2, mrCancel},
      {mbYes | mbNo | mbYesToAll | mbNoToAll, 4, mrNo},
  };
  for (const Case& c : cases) {
    // Stays -1 if no box was shown, which matches no expected count.
    int shown = -1;
    WhenModalShows([&shown](QWidget* modal) {
      shown = static_cast<int>(qobject_cast<QMessageBox*>(modal)->buttons().size());
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.MessageDlg("Sure?", mtWarning, c.buttons, 0), c.escape);
    EXPECT_EQ(shown, c.buttonCount);
  }

  // A click gives the button's own result.
  for (auto [label, result] :
       {std::pair{"Yes to &All", mrYesToAll}, {"N&o to All", mrNoToAll}, {"&Yes", mrYes}}) {
    // The label is compared with its "&" mnemonic, so it must match exactly; with no match nothing
    // is clicked and the box stays open. The init-capture is needed because C++17 does not let a
    // lambda capture a structured binding by its plain name.
    WhenModalShows([label = QString(label)](QWidget* modal) {
      for (QAbstractButton* b : qobject_cast<QMessageBox*>(modal)->buttons())
        if (b->text() == label) b->click();
    });
    EXPECT_EQ(dialogs.MessageDlg("Sure?", mtConfirmation,
                                 mbYes | mbNo | mbYesToAll | mbNoToAll | mbCancel, 0),
              result);
  }
  WhenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(dialogs.MessageBox("Exit?", "Exiting", MB_YESNOCANCEL | MB_ICONWARNING), mrCancel);
}

TEST_F(ShellTest, FileChooserKeepsFolderAndFilterOfTheRecord) {
  QTemporaryDir dir;
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  QtDialogs dialogs;
  FileDialogRequest request;
  request.Title = "Save Error Log to file";
  request.Filter = "Text files|*.txt|All files|*.*";
  request.DefaultExt = ".txt";
  // The index counts from 1, so 2 preselects "All files"; choosing the text filter in the dialog
  // brings it back as 1.
  request.FilterIndex = 2;
  request.OverwritePrompt = true;
  request.InitialDir = folder;
  QString title, filter;
  WhenModalShows([&](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    title = chooser->windowTitle();
    filter = chooser->selectedNameFilter();
    chooser->selectNameFilter("Text files (*.txt)");
    // Typed without an extension: DefaultExt completes it to "ErrorLog.txt".
    chooser->selectFile("ErrorLog");
    // accept is protected in QFileDialog, but as a slot it can be called by name.
    QMetaObject::invokeMethod(chooser, "accept");
  });
  ASSERT_TRUE(dialogs.SaveFileDialog(request));
  EXPECT_EQ(title, "Save Error Log to file");
  EXPECT_EQ(filter, "All files (*)");
  EXPECT_EQ(request.FileName, folder + "/ErrorLog.txt");
  EXPECT_EQ(request.InitialDir, folder);
  EXPECT_EQ(request.FilterIndex, 1);

  WhenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  // The request still holds the first call's results. Cancelling must return false and leave the
  // folder as it was.
  EXPECT_FALSE(dialogs.SaveFileDialog(request));
  EXPECT_EQ(request.InitialDir, folder);
}

// A mask typed into the name field becomes the chooser's filter; the
// chooser stays open on it.  Its Help button opens the request's help page.
TEST_F(ShellTest, FileChooserTakesATypedMaskAndHasItsHelpButton) {
  QTemporaryDir dir;
  QtDialogs dialogs;
  FileDialogRequest request;
  request.Title = "Import Pascal / C++ Header files";
  request.Filter = "C++ Header files|*.hpp;*.h";
  request.MultiSelect = true;
  request.HelpContext = 1;
  request.InitialDir = QFile::encodeName(dir.path()).toStdString();
  struct Launcher : THelpLauncher {
    std::vector<int> shown;
    void ShowContext(int context) override { shown.push_back(context); }
  } launcher;
  // The launcher is registered by address and lives on this test's stack, so it is unregistered
  // below before it goes out of scope.
  SetHelpLauncher(&launcher);
  QString filter;
  bool open = false;
  WhenModalShows([&](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    // The inner lambda runs after the outer one has returned, so chooser is copied, while filter
    // and open belong to the test and stay valid. With chooser as context object, the call is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(50, chooser, [&, chooser] {
      auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      QTest::keyClicks(name, "q*.h");
      QTest::keyClick(name, Qt::Key_Return);
      // Read before reject() closes the chooser; Return on a mask must neither accept the dialog
      // nor close it.
      filter = chooser->selectedNameFilter();
      open = chooser->isVisible();
      if (auto* help = chooser->findChild<QAbstractButton*>("HelpButton")) help->click();
      chooser->reject();
    });
  });
  EXPECT_FALSE(dialogs.OpenFileDialog(request));
  SetHelpLauncher(nullptr);
  EXPECT_EQ(filter, "q*.h (q*.h)");
  EXPECT_TRUE(open);
  EXPECT_EQ(launcher.shown, std::vector<int>{1});
}

TEST_F(ShellTest, ExceptionsShowInAnErrorBox) {
  QvApplication::ShowException(std::make_exception_ptr(std::runtime_error("broken")));
  // An int carries no message and is no std::exception, yet it must still produce a box, with
  // empty text.
  QvApplication::ShowException(std::make_exception_ptr(42));
  const auto asked = dialogs_->Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Text, "broken");
  EXPECT_EQ(asked[0].Type, mtError);
  EXPECT_EQ(asked[1].Text, "");
}

}  // namespace
}  // namespace qv
