// The program's start-up on a real X display: the windows of a run, the
// bundled example project opened from the command line, a short worker
// behind the progress dialog, a class selected; then a grab of the screen.
// Checks: the main window is mapped, the grab is not one colour, the class
// tree's rows are on it; the Examples tab shows its three titles, Delphi,
// C++ and C# from the top; a bullet list typed into the Description editor
// shows its bullets; a right-click on the class shows the tree menu with
// its commands; Ctrl+Alt+T shows the template editor and back; after a Find
// (Ctrl+F, the real dialog) F3 goes on to the next matching topic.  Exit 0
// when every check holds, 1 otherwise; a watchdog ends a run that hangs
// with 2.
//
//   xvfb_check [--write FILE.png] [--shots FOLDER]
// FILE gets the first grab (on purpose only); FOLDER gets a grab of each
// step (the test's output, kept beside the build).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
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
#include <vector>

#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/qvapplication.h"
#include "app/richedit/sectioneditor.h"
#include "desk/mainform.h"
#include "desk/starter.h"
#include "desk/treeedit.h"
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

// IMAGE saved as NAME in FOLDER (nothing without a folder).
void SaveShot(const QImage& image, const QString& folder, const QString& name) {
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  Check(image.save(folder + "/" + name, "PNG"), qPrintable("screenshot " + name));
}

// A grab of the whole screen (menus are windows of their own) into FOLDER.
void Shot(const QString& folder, const QString& name) {
  SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), folder, name);
}

}  // namespace

int main(int argc, char** argv) {
  qv::QvApplication app(argc, argv);
  QString writeTo;
  const QStringList args = app.arguments();
  if (const qsizetype i = args.indexOf("--write"); i >= 0 && i + 1 < args.size())
    writeTo = args[i + 1];
  QString shots;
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
    Shot(shots, "1-window.png");

    // Without a window manager the window takes the keyboard itself.
    window.activateWindow();
    Check(QTest::qWaitForWindowActive(&window, 5000), "main window active");

    // A right-click on the class: the tree menu with its commands.
    const QModelIndex cls = window.topicsModel()->indexOf(node);
    tree->scrollTo(cls);
    // What the right button's press makes (QTest's clicks make no context-menu event).
    const QPoint at = tree->visualRect(cls).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &rightClick);
    auto* menu = window.findChild<QMenu*>(qv::kTreePopup);
    Check(menu != nullptr && QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000),
          "right-click on a class shows the tree menu");
    if (menu != nullptr) {
      std::vector<std::string> shown;
      for (QAction* a : menu->actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
          shown.push_back(a->objectName().toStdString());
      bool all = true;
      for (const char* name : {qv::kAddComponent, qv::kInsertAddPropertyAction,
                               qv::kDuplicateClassAction, qv::kGlyphAdd})
        all = all && std::find(shown.begin(), shown.end(), name) != shown.end();
      Check(all, "the tree menu offers Add Class/Topic, Add Property, Duplicate Class, bitmap");
      QTest::qWait(200);
      Shot(shots, "2-tree-menu.png");
      menu->close();
    }

    // Ctrl+Alt+T: the template editor, and back.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    Check(window.editPage()->currentIndex() == 1, "Ctrl+Alt+T shows the template editor");
    QTest::qWait(300);
    Shot(shots, "3-templates.png");
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : tree,
                    Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    Check(window.editPage()->currentIndex() == 0, "Ctrl+Alt+T again shows the topics");

    // Ctrl+F in the tree, "Shape" in the real dialog; F3 goes on to the next match.
    topics.SetSelected(topics.Items.GetFirstNode());
    tree->setFocus();
    QTimer::singleShot(300, [shots] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      if (auto* text = dialog->findChild<QComboBox*>("FindTextCombo")) text->setEditText("Shape");
      QTest::qWait(200);
      Shot(shots, "4-find.png");
      if (auto* ok = dialog->findChild<QAbstractButton*>("FindOk")) ok->click();
    });
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    qv::TTreeNode* found = topics.Selected();
    Check(found != nullptr && found->Text().find("Shape") != std::string::npos,
          "Find selects a topic named with the text");
    window.activateWindow();
    Check(QTest::qWaitForWindowActive(&window, 5000), "main window active after the dialog");
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : tree,
                    Qt::Key_F3);
    qv::TTreeNode* next = topics.Selected();
    Check(next != nullptr && next != found && next->Text().find("Shape") != std::string::npos,
          "F3 goes on to the next match");

    auto grabWindow = [&window] {
      QTest::qWait(300);
      return window.screen()
          ->grabWindow(window.winId())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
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
    SaveShot(examples, shots, "5-examples.png");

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
        QTextCursor blockStart(b);
        const QRect caret = description->cursorRect(blockStart);
        blockStart.movePosition(QTextCursor::NextCharacter);
        const QRect after = description->cursorRect(blockStart);
        const QRect glyph(caret.left(), caret.top(), std::max(after.left() - caret.left(), 1),
                          caret.height());
        bullets = bullets && b.text().startsWith(QChar(0x2022)) &&
                  !OneColour(list, onGrab(description->viewport(), glyph));
      }
      SaveShot(list, shots, "6-bullets.png");
      description->document()->undo();
    }
    Check(bullets, "bullets drawn in the Description editor");
    qv::QuorvelForm->ProjectModified = false;
    rc = failures == 0 ? 0 : 1;
  }
  qv::RemoveQtHandOff();
  return rc;
}
