// The program's start-up on a real X display: the windows of a run, the
// bundled example project opened from the command line, a short worker
// behind the progress dialog, a class selected; then a grab of the screen.
// Checks: the main window is mapped, the grab is not one colour, the class
// tree's rows are on it.  Exit 0 when every check holds, 1 otherwise; a
// watchdog ends a run that hangs with 2.
//
//   xvfb_check [--write FILE.png]   (FILE gets the grab, on purpose only)
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/qvapplication.h"
#include "desk/mainform.h"
#include "desk/starter.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

class ShortJob : public qv::TThread {
 public:
  ~ShortJob() override { TerminateAndWait(); }

 protected:
  void Execute() override {
    for (int i = 1; i <= 50 && !Terminated(); ++i) {
      qv::BusyStatusLine("Step " + std::to_string(i) + " of 50");
      qv::BusyProgressPosition(i * 2);
      qv::LogMessage("Checked: ", "step " + std::to_string(i));
    }
    qv::BusyDone();
  }
};

int failures = 0;

void Check(bool ok, const char* what) {
  std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

bool OneColour(const QImage& image, const QRect& area) {
  const QRect r = area.intersected(image.rect());
  if (r.isEmpty()) return true;
  const QRgb first = image.pixel(r.topLeft());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qv::QvApplication app(argc, argv);
  QString writeTo;
  const QStringList args = app.arguments();
  if (const qsizetype i = args.indexOf("--write"); i >= 0 && i + 1 < args.size())
    writeTo = args[i + 1];

  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    std::fprintf(stderr, "WATCHDOG: the start-up did not finish\n");
    std::_Exit(2);
  });
  watchdog.start(90000);

  // The example is opened from a copy: opening a project may write beside it.
  QTemporaryDir tmp;
  const QString example = QStringLiteral(QV_SOURCE_DIR "/examples");
  for (const QString& name : QDir(example).entryList(QDir::Files))
    QFile::copy(example + "/" + name, tmp.filePath(name));
  const std::string project = QFile::encodeName(tmp.filePath("Example.tpc")).toStdString();

  qv::InstallQtHandOff();
  int rc = 0;
  {
    qv::ProgramWindows windows;
    qv::MainWindow& window = windows.Main();
    window.resize(1000, 700);
    window.show();
    Check(QTest::qWaitForWindowExposed(&window, 20000), "main window mapped");
    qv::FormShow({project});
    Check(!qv::QuorvelForm->ProjectFileName.empty(), "example project opened");

    ShortJob job;
    Check(qv::RunJob(job, "Importing Header File(s)", 100) == qv::mrOk,
          "worker behind the progress dialog ended with OK");

    // Select the first class of the class/topic tree.
    window.treePages()->setCurrentWidget(window.topicsView());
    qv::TTreeView& topics = qv::QuorvelForm->TopicsTreeView;
    qv::TTreeNode* node = topics.Items.GetFirstNode();
    while (node != nullptr && (node->getFirstChild() == nullptr || node->Text().rfind('T', 0) != 0))
      node = node->getNextSibling();
    if (node == nullptr) node = topics.Items.GetFirstNode();
    Check(node != nullptr && topics.SetSelected(node), "a class selected");
    QTest::qWait(300);

    const QImage grab =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    Check(!grab.isNull() && !OneColour(grab, grab.rect()), "grab is not one colour");
    QTreeView* tree = window.topicsView();
    const QRect firstRow = tree->visualRect(tree->model()->index(0, 0));
    const QRect onWindow(tree->viewport()->mapTo(&window, firstRow.topLeft()), firstRow.size());
    Check(tree->model()->rowCount() > 0 && !OneColour(grab, onWindow), "tree rows shown");
    if (!writeTo.isEmpty()) Check(grab.save(writeTo, "PNG"), "screenshot written");
    rc = failures == 0 ? 0 : 1;
  }
  qv::RemoveQtHandOff();
  return rc;
}
