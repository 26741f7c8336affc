// The program's start-up on a real X display: the windows of a run, the
// bundled example project opened from the command line, a short worker
// behind the progress dialog, a class selected; then a grab of the screen.
// Checks: the main window is mapped, the grab is not one colour, the class
// tree's rows are on it; the Examples tab shows its three titles, Delphi,
// C++ and C# from the top; a bullet list typed into the Description editor
// shows its bullets.  Exit 0 when every check holds, 1 otherwise; a watchdog
// ends a run that hangs with 2.
//
//   xvfb_check [--write FILE.png] [--shots DIR]
// FILE gets the first grab, on purpose only.  The grabs of the Examples tab
// and of the bullet list are test output: "xvfb-examples.png" and
// "xvfb-bullets.png" in DIR (default: the current folder).
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTextBlock>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/qvapplication.h"
#include "app/richedit/sectioneditor.h"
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
  QString shots = QStringLiteral(".");
  if (const qsizetype i = args.indexOf("--shots"); i >= 0 && i + 1 < args.size())
    shots = args[i + 1];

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

    auto grabWindow = [&window] {
      QTest::qWait(300);
      return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(
          QImage::Format_RGB32);
    };
    auto onGrab = [&window](QWidget* w, const QRect& r) {
      return QRect(w->mapTo(&window, r.topLeft()), r.size());
    };

    // The Examples tab: a title above each editor, Delphi, C++, C# from the top.
    QTabWidget* pages = window.pageControl();
    pages->setCurrentIndex(pages->count() - 1);
    const QImage examples = grabWindow();
    int lastTop = -1;
    bool titles = true, order = true;
    for (const char* name :
         {"DelphiExampleTitleCaption", "BcbExampleTitleCaption", "CsExampleTitleCaption"}) {
      auto* label = window.findChild<QLabel*>(name);
      if (label == nullptr || !label->isVisible() || label->text().trimmed().isEmpty() ||
          OneColour(examples, onGrab(label, label->contentsRect()))) {
        titles = false;
        continue;
      }
      const int top = label->mapTo(&window, QPoint(0, 0)).y();
      order = order && top > lastTop;
      lastTop = top;
    }
    Check(titles, "Examples tab shows its three titles");
    Check(order, "Examples titles run Delphi, C++, C# from the top");
    Check(examples.save(shots + "/xvfb-examples.png", "PNG"), "Examples tab screenshot written");

    // A bullet list in the Description editor, made with the bullet command's
    // insertion: the Symbol bullet is drawn.
    pages->setCurrentIndex(0);
    auto* description = window.findChild<qv::SectionEditor*>("DescriptionSectionRtf");
    bool bullets = false;
    if (description != nullptr && description->isEnabled()) {
      description->setFocus();
      description->selectAll();
      description->textCursor().removeSelectedText();
      for (const char* item : {"First point", "Second point", "Third point"}) {
        description->InsertBulletText("Symbol", "\xb7");
        description->moveCursor(QTextCursor::EndOfBlock);
        description->insertPlainText(QString::fromLatin1(item));
        description->textCursor().insertBlock();
      }
      const QImage list = grabWindow();
      bullets = true;
      for (QTextBlock b = description->document()->begin(); b.isValid() && b.length() > 1;
           b = b.next()) {
        QTextCursor at(b);
        const QRect caret = description->cursorRect(at);
        at.movePosition(QTextCursor::NextCharacter);
        const QRect next = description->cursorRect(at);
        const QRect glyph(caret.left(), caret.top(), std::max(next.left() - caret.left(), 1),
                          caret.height());
        bullets = bullets && b.text().startsWith(QChar(0x2022)) &&
                  !OneColour(list, onGrab(description->viewport(), glyph));
      }
      Check(list.save(shots + "/xvfb-bullets.png", "PNG"), "bullet list screenshot written");
      description->document()->undo();
    }
    Check(bullets, "bullets drawn in the Description editor");
    qv::QuorvelForm->ProjectModified = false;
    rc = failures == 0 ? 0 : 1;
  }
  qv::RemoveQtHandOff();
  return rc;
}
