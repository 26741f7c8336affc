// log_bench [LINES]: the message log of a shown main window (offscreen) at
// size.  Times LINES lines (default 200,000) logged on the GUI thread, the
// same number handed over by a worker behind the progress dialog, and a
// repaint of the log scrolled to its end, clicks and a clear.
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "desk/mainform.h"
#include "desk/starter.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

class Logger : public qv::TThread {
 public:
  explicit Logger(int lines) : lines_(lines) {}
  ~Logger() override { TerminateAndWait(); }

 protected:
  void Execute() override {
    for (int i = 0; i < lines_ && !Terminated(); ++i)
      qv::LogMessage("Type already exists: ", "TWorker" + std::to_string(i));
    qv::BusyDone();
  }

 private:
  int lines_;
};

void Report(const char* what, const QElapsedTimer& t, int lines) {
  const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  std::printf("%-40s %10.1f ms  %8.2f us/line\n", what, ms, ms * 1000.0 / lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
  qv::InstallQtHandOff();
  {
    qv::ProgramWindows windows;
    qv::MainWindow& window = windows.Main();
    window.show();
    QApplication::processEvents();
    QListView* log = window.errorLogView();

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < lines; ++i)
      qv::LogMessage("Class not imported:", std::string(1, 'T').append(std::to_string(i)));
    QApplication::processEvents();
    log->viewport()->repaint();
    Report("GUI thread: log, show last line", t, lines);

    t.restart();
    Logger worker(lines);
    qv::RunJob(worker, "Importing Header File(s)");
    QApplication::processEvents();
    log->viewport()->repaint();
    Report("worker behind the progress dialog", t, lines);

    t.restart();
    for (int i = 0; i < 1000; ++i) {
      qv::QuorvelForm->ErrorLog.SetItemIndex(i * (2 * lines / 1000));
      qv::ErrorLogClick();
    }
    QApplication::processEvents();
    log->viewport()->repaint();
    Report("1,000 clicks across the log", t, 1000);

    t.restart();
    qv::ClearMessagesClick();
    QApplication::processEvents();
    Report("clear", t, 2 * lines);
    std::printf("rows in the view after clear: %d\n", log->model()->rowCount());

    // 4 MB in one line against the same bytes in 1,000 lines: logged, shown,
    // hovered and cleared.
    const auto bytes = [&](int count, std::size_t size) {
      QElapsedTimer clock;
      clock.start();
      for (int i = 0; i < count; ++i) qv::LogMessage("Long: ", std::string(size, 'x'));
      QApplication::processEvents();
      log->viewport()->repaint();
      log->scrollToTop();
      log->viewport()->repaint();
      qv::ClearMessagesClick();
      QApplication::processEvents();
      return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    const double many = bytes(1000, 4096);
    const double one = bytes(1, 4096 * 1000);
    std::printf("4 MB: one line %.1f ms, 1,000 lines %.1f ms, ratio %.2f\n", one, many, one / many);
  }
  qv::RemoveQtHandOff();
  return 0;
}
