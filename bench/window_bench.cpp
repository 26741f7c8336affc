// window_bench PROJECT.tpc [SAVED.tpc]: a project at full size in a shown main
// window (offscreen), through the window's own actions: File > Open (the file
// chooser answers with PROJECT.tpc; opening shows the first topic in the
// section editors and the topic panel), a repaint of the three trees, the
// first topic selected, its class expanded, with SAVED.tpc File > Save As
// (the editors hand their text back), then File > New and a repaint.  Prints
// one line
//   topics=N open_s=S open_cpu_s=S open_ginstr=G select_s=S save_s=S new_s=S
//   new_cpu_s=S new_ginstr=G peak_rss_kb=N
// (save_s=0 without SAVED.tpc)
// with wall and process CPU seconds of each step (events processed and the
// trees painted included) and its user-space instructions in billions (-1
// where the kernel does not let the program count them).
#include <QAction>
#include <QApplication>
#include <QTreeView>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/treemodel.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// This thread's user-space instructions; -1 without a counter.
class Instructions {
 public:
  Instructions() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~Instructions() {
    if (fd_ >= 0) close(fd_);
  }
  Instructions(const Instructions&) = delete;
  Instructions& operator=(const Instructions&) = delete;
  long long Now() const {
    long long count = 0;
    if (fd_ < 0 || read(fd_, &count, sizeof count) != sizeof count) return -1;
    return count;
  }

 private:
  int fd_ = -1;
};

const Instructions& Counter() {
  static const Instructions counter;
  return counter;
}

struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  long long instructions = Counter().Now();
  double GigaInstructions() const {
    const long long now = Counter().Now();
    return now < 0 || instructions < 0 ? -1.0 : static_cast<double>(now - instructions) / 1e9;
  }
  double Wall() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  }
  double Cpu() const { return CpuSeconds() - cpu; }
};

// Events handled and every tree painted, as a user would see them.
void Settle(qv::MainWindow& window) {
  QApplication::processEvents();
  for (QTreeView* view : {window.hierarchyView(), window.topicsView(), window.contentsView()})
    view->viewport()->repaint();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: window_bench PROJECT.tpc [SAVED.tpc]\n");
    return 2;
  }
  const std::string project = argv[1];
  const std::string saved = argc == 3 ? argv[2] : "";
  qv::InstallQtHandOff();
  int rc = 0;
  {
    qv::ProgramWindows windows;
    auto headless = std::make_unique<qv::HeadlessDialogs>();
    qv::HeadlessDialogs& dialogs = *headless;
    dialogs.SetDefaultAnswer(qv::mrNo);
    std::unique_ptr<qv::Dialogs> qtDialogs = qv::SetDialogs(std::move(headless));
    qv::MainWindow& window = windows.Main();
    window.resize(1200, 800);
    window.show();
    Settle(window);

    dialogs.PushFiles({project});
    Clock open;
    window.action(qv::kFileOpenAction)->trigger();
    Settle(window);
    const double openWall = open.Wall(), openCpu = open.Cpu(), openInstr = open.GigaInstructions();
    const int topics = qv::QuorvelForm->TopicsTreeView.Items.Count();

    // The first top-level topic: selected, then opened.
    Clock select;
    QTreeView* topicsView = window.topicsView();
    const QModelIndex first = topicsView->model()->index(0, 0);
    topicsView->setCurrentIndex(first);
    topicsView->expand(first);
    Settle(window);
    const double selectWall = select.Wall();
    if (qv::QuorvelForm->TopicsTreeView.Selected() == nullptr) rc = 1;

    double saveWall = 0;
    if (!saved.empty()) {
      dialogs.PushFiles({saved});
      Clock save;
      window.action(qv::kSaveAs)->trigger();
      Settle(window);
      saveWall = save.Wall();
    }

    Clock close;
    window.action(qv::kFileNewAction)->trigger();
    Settle(window);
    const double newWall = close.Wall(), newCpu = close.Cpu(), newInstr = close.GigaInstructions();
    if (qv::QuorvelForm->TopicsTreeView.Items.Count() != 0) rc = 1;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "topics=%d open_s=%.3f open_cpu_s=%.3f open_ginstr=%.2f select_s=%.3f save_s=%.3f "
        "new_s=%.3f "
        "new_cpu_s=%.3f new_ginstr=%.2f peak_rss_kb=%ld\n",
        topics, openWall, openCpu, openInstr, selectWall, saveWall, newWall, newCpu, newInstr,
        usage.ru_maxrss);
    qv::SetDialogs(std::move(qtDialogs));
  }
  qv::RemoveQtHandOff();
  return rc;
}
