// The import, Help menu and About commands through the Qt window on the
// offscreen platform: the About box, the deleted-topics dialog and the help
// window, with modal dialogs answered by a timer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>

#include "../platform/tempfolder.h"
#include "../platform/watchdog.h"
#include "app/aboutbox.h"
#include "app/commandviews.h"
#include "app/deletedformdialog.h"
#include "desk/deletedform.h"
#include "app/handoff.h"
#include "app/helpbrowser.h"
#include "app/mainwindow.h"
#include "desk/generatecommands.h"
#include "desk/helpmenu.h"
#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "services/globals.h"

namespace qv {
namespace {

// Runs `answer` on the modal widget that shows next.
void WhenModalShows(std::function<void(QWidget*)> answer) {
  // A command that opens a modal dialog does not return until the dialog closes, so the answer
  // must be set up before the command is triggered. The timer fires inside the dialog's own event
  // loop.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // Stopped before the answer runs, since the answer may process events and would otherwise be
    // started again. deleteLater is used because the timer is still delivering its signal.
    timer->stop();
    timer->deleteLater();
    answer(modal);
  });
  timer->start();
}

class CommandViewsTest : public ::testing::Test {
 protected:
  // Each test starts with empty form hooks, a new main form and the data folder of the source
  // tree. The compiler finder is a global that a test may replace, so its value is kept here for
  // TearDown.
  void SetUp() override {
    InstallQtHandOff();
    UseHeadlessDialogs();
    MainFormHooks() = {};
    SetDataFolder(std::string(QV_SOURCE_DIR) + "/data/");
    ConstructMainForm();
    savedFinder = CompilerFinder();
  }
  void TearDown() override {
    // A finder set by a test refers to local variables of the test body, which are gone by now, so
    // it must not stay installed.
    CompilerFinder() = savedFinder;
    SetDataFolder("");
    MainFormHooks() = {};
    RemoveQtHandOff();
  }

  // Stops a test that hangs, for instance because a modal dialog is left without an answer.
  test::Watchdog watchdog{"command views test", std::chrono::seconds(60)};
  testing::TempFolder tmp;
  // Keeps the tests away from the user's own settings. Declared after tmp because its value uses
  // tmp's path; members are built in the order of declaration.
  testing::ScopedEnv config{"XDG_CONFIG_HOME", tmp.Path() + "/config"};
  GlobalsScope globals;
  TOpenProject lists;
  std::function<std::string(bool)> savedFinder;
};

TEST_F(CommandViewsTest, TheAboutBoxShowsDashesWithoutACompilerAndNothingForAnUnversionedOne) {
  // "---" is the text without a compiler and the empty string the one for a compiler without a
  // version; the dialog must show both unchanged and not replace the empty one with dashes.
  for (const char* want : {"---", ""}) {
    TAboutBox box;
    box.WinHelpVersion = want;
    AboutBox dialog(box);
    ASSERT_NE(dialog.label("WinHelpVersion"), nullptr);
    EXPECT_EQ(dialog.label("WinHelpVersion")->text().toStdString(), want);
    EXPECT_EQ(dialog.label("HtmlHelpVersion")->text(), "---");
    EXPECT_EQ(dialog.label("Version")->text().toStdString(), box.Version);
    EXPECT_EQ(dialog.windowTitle(), "About Quorvel");
  }

  // Through the Help menu: one search, no question, and OK closes it.
  MainWindow window(*QuorvelForm);
  CommandViews views(&window);
  // The finder will return a file that exists but holds no version, the case in which the label
  // must be empty.
  const std::string plain = tmp.Write("hcrtf.exe", "MZ without a version");
  int searches = 0;
  CompilerFinder() = [&](bool ask) {
    // Opening the About box must look for the compiler without asking the user for it.
    EXPECT_FALSE(ask);
    ++searches;
    return plain;
  };
  // A start value that differs from the expected empty text, so the check below fails if the
  // dialog was never answered.
  std::string shown = "unset";
  WhenModalShows([&shown](QWidget* modal) {
    auto* about = qobject_cast<AboutBox*>(modal);
    ASSERT_NE(about, nullptr);
    shown = about->label("WinHelpVersion")->text().toStdString();
    about->okButton()->click();
  });
  // Returns after the answer above has clicked OK, so the results can be checked directly
  // afterwards.
  window.action(kAboutQuorvel)->trigger();
  EXPECT_EQ(shown, "");
  EXPECT_EQ(searches, 1);
}

TEST_F(CommandViewsTest, TheDeletedTopicsDialogRemovesTheSelectedNamesAndMarksTheProject) {
  MainWindow window(*QuorvelForm);
  CommandViews views(&window);
  for (const char* n : {"TAlpha", "TBeta", "TGamma"}) QuorvelForm->DeletedTopics.Add(n);
  // Cleared after the names are added, so that a set flag at the end comes from the dialog's
  // removal.
  QuorvelForm->ProjectModified = false;
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<DeletedForm*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->removeButton()->isEnabled());
    QTest::keyClick(dialog->list(), Qt::Key_Delete);  // nothing selected: nothing happens
    EXPECT_EQ(dialog->list()->count(), 3);
    // Takes the middle name, so that one name moves up into row 1: TGamma, which must then be
    // selected.
    dialog->list()->item(1)->setSelected(true);
    EXPECT_TRUE(dialog->removeButton()->isEnabled());
    dialog->removeButton()->click();
    EXPECT_EQ(dialog->list()->count(), 2);
    EXPECT_TRUE(dialog->list()->item(1)->isSelected()) << "the name that moved into place";
    dialog->closeButton()->click();
  });
  window.action(kViewDeletedTopics)->trigger();
  // The dialog's removal must have reached the form's own list, with the order of the other names
  // kept.
  ASSERT_EQ(QuorvelForm->DeletedTopics.Count(), 2);
  EXPECT_EQ(QuorvelForm->DeletedTopics.Strings(0), "TAlpha");
  EXPECT_EQ(QuorvelForm->DeletedTopics.Strings(1), "TGamma");
  EXPECT_TRUE(QuorvelForm->ProjectModified);
}

TEST_F(CommandViewsTest, TheHelpWindowShowsContextsContentsAndTheSearch) {
  HelpBrowser help;
  help.ShowContext(kDeletedTopicsHelpContext);
  // A context leads to a page and to a place in it, so the file and the fragment are checked
  // separately.
  EXPECT_TRUE(help.browser()->source().toLocalFile().endsWith("importing.html"));
  EXPECT_EQ(help.browser()->source().fragment(), "deleted-topics");
  EXPECT_TRUE(help.browser()->toPlainText().contains("Permanently deleted topics"));

  // The Help menu commands reach the window through this global pointer, not through an argument.
  SetProgramHelpView(&help);
  SearchforHelpOnClick();
  EXPECT_EQ(help.tabs()->currentIndex(), 1);
  EXPECT_EQ(help.searchEdit()->text(), "culture");
  // Every word, letter case ignored.
  help.searchEdit()->setText("hierarchyx SAVE");
  help.runSearch();
  // One hit shows that the words are joined by "and" and that "SAVE" matches in another letter
  // case.
  ASSERT_EQ(help.results()->count(), 1);
  EXPECT_EQ(help.results()->item(0)->data(Qt::UserRole).toString(), "generating.html");
  ContentsClick();
  EXPECT_EQ(help.tabs()->currentIndex(), 0);
  EXPECT_TRUE(help.browser()->source().toLocalFile().endsWith("index.html"));
  // Must come before help goes out of scope, or the global pointer would refer to a destroyed
  // window.
  SetProgramHelpView(nullptr);
  help.close();
}

// Clicks the contents line of `page` as the user would: through the window
// system, where a window blocked by a modal dialog loses the click.
void ClickContents(HelpBrowser& help, const QString& page) {
  QListWidget* list = help.contents();
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    if (item->data(Qt::UserRole).toString() != page) continue;
    // An item outside the visible part of the list would have its centre outside the viewport, and
    // the click would miss it.
    list->scrollToItem(item);
    // The item's rectangle is in viewport coordinates, but the click goes to the top-level window,
    // so the point is mapped to that window first.
    const QPoint at = list->viewport()->mapTo(&help, list->visualItemRect(item).center());
    QTest::mouseClick(help.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    return;
  }
  ADD_FAILURE() << "no contents line for " << page.toStdString();
}

// Gives the bare file name, without folder or fragment, so pages compare the same whichever place
// in them is shown.
std::string ShownPage(const HelpBrowser& help) {
  return help.browser()->source().fileName().toStdString();
}

// Help asked for in a modal dialog: the window opens beside the dialog, on
// the screen, with the page shown marked in its contents, and takes clicks
// while the dialog waits; also when a further dialog opens after it (a
// question asked again after its Help).
TEST_F(CommandViewsTest, TheHelpWindowOpensBesideAModalDialogAndTakesInput) {
  QWidget mainWindow;
  mainWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
  const QRect room = mainWindow.screen()->availableGeometry();
  // With the dialog near one edge and then the other, a help window with a fixed position could
  // not pass both rounds.
  for (bool dialogOnLeft : {true, false}) {
    HelpBrowser help(&mainWindow);
    QDialog dialog(&mainWindow);
    dialog.resize(300, 200);
    // The dialog is 300 wide, so right() - 310 leaves about 10 pixels at the right edge, matching
    // the 10 at the left.
    dialog.move(dialogOnLeft ? room.left() + 10 : room.right() - 310, room.top() + 10);
    // Set before show, because Qt applies a changed modality to a visible window just after it is
    // hidden and shown again. show is used in place of exec so that the test itself goes on while
    // the dialog blocks.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    help.ShowContext(kDeletedTopicsHelpContext);  // the dialog's Help button
    // Position and clicks mean something once the window is really on the screen, hence the wait
    // before them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_FALSE(help.frameGeometry().intersects(dialog.frameGeometry())) << dialogOnLeft;
    EXPECT_TRUE(room.contains(help.frameGeometry())) << dialogOnLeft;
    EXPECT_EQ(ShownPage(help), "importing.html");
    // The contents list must mark the shown page although the page was opened by context and not
    // by a click in the list.
    ASSERT_NE(help.contents()->currentItem(), nullptr);
    EXPECT_EQ(help.contents()->currentItem()->data(Qt::UserRole).toString().toStdString(),
              "importing.html");

    ClickContents(help, "writing.html");
    EXPECT_EQ(ShownPage(help), "writing.html") << "the help window took the click";
    EXPECT_EQ(help.contents()->currentItem()->data(Qt::UserRole).toString().toStdString(),
              "writing.html");

    // A second modal dialog on top of the first, opened while the help window is already showing,
    // would block that window again if it stayed tied to the first dialog.
    QDialog question(&dialog);
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
    // Lets the window handle what the new dialog set off before the click is sent.
    QCoreApplication::processEvents();
    ClickContents(help, "links.html");
    EXPECT_EQ(ShownPage(help), "links.html") << "beside a dialog opened after it";
    question.hide();
    dialog.hide();
    QCoreApplication::processEvents();
    // With both dialogs hidden, the help window must belong to the main window again and not to a
    // dialog that is destroyed at the end of this round.
    EXPECT_EQ(help.windowHandle()->transientParent(), mainWindow.windowHandle());
  }
}

}  // namespace
}  // namespace qv
