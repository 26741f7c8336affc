// The window side of command scripts on the offscreen platform: input to the
// main window is swallowed while a script runs and a held Esc is seen; the
// imported-files dialog returns the chosen lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../platform/watchdog.h"
#include "app/filelistform.h"
#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/richedit/sectioneditor.h"
#include "app/scriptfilter.h"
#include "desk/commandscript.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "services/globals.h"

namespace qv {
namespace {

// The hooks and script actions are shared by the whole process, so TearDown clears them for the
// next test. It runs before the members are destroyed, while globals_ is still in place.
class ScriptWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQtHandOff();
    UseHeadlessDialogs();
    MainFormHooks() = {};
  }
  void TearDown() override {
    MainFormHooks() = {};
    ScriptActions() = {};
    RemoveQtHandOff();
  }

  // Declared first and so destroyed last, after the globals and the lists.
  test::Watchdog watchdog_{"script window test", std::chrono::seconds(60)};
  GlobalsScope globals_;
  TOpenProject lists_;
};

TEST_F(ScriptWindowTest, WhileAScriptRunsTheWindowTakesNoInputButSeesEsc) {
  MainWindow window(*QuorvelForm);
  window.show();
  window.activateWindow();
  // Key events and shortcuts depend on the active window, so the test stops here if the window
  // never becomes active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  SectionEditor* overview = window.sectionEditor("OverviewSectionRtf");
  ASSERT_NE(overview, nullptr);
  overview->setFocus();
  int triggered = 0;
  auto* action = new QAction(&window);
  // A key combination the window itself leaves free.
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_K));
  window.addAction(action);
  QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });

  // Declared after the window, so it is destroyed before it. Both are unbound at the end of the
  // test, while they still exist.
  ScriptInputFilter filter(window);
  BindScriptWindow(&window, &filter);
  ScriptActions().ScriptRunning(true);
  QTest::keyClick(overview, Qt::Key_A);
  EXPECT_TRUE(overview->toPlainText().isEmpty()) << "typing is swallowed";
  QTest::keyClick(overview, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(triggered, 0) << "no shortcut runs";
  // A press without a release leaves Esc held. Events are processed before the state is asked for,
  // as in a running script.
  QTest::keyPress(overview, Qt::Key_Escape);
  ScriptActions().ProcessEvents();
  EXPECT_TRUE(ScriptActions().EscapeHeld());
  QTest::keyRelease(overview, Qt::Key_Escape);
  EXPECT_FALSE(ScriptActions().EscapeHeld());
  ScriptActions().ScriptRunning(false);

  // The same two inputs now get through, which shows that the script state blocked them earlier,
  // not a missing focus or a dead shortcut.
  QTest::keyClick(overview, Qt::Key_A);
  EXPECT_EQ(overview->toPlainText(), "a");
  QTest::keyClick(overview, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(triggered, 1);
  BindScriptWindow(nullptr, nullptr);
}

TEST_F(ScriptWindowTest, FileListDialogReturnsTheChosenLines) {
  TFileListForm form;
  TFileListRequest request;
  request.Caption = "Remove Selected Files";
  request.RemoveCaption = "Remove";
  request.Files = {"/src/a.pas", "/src/b.pas", "/src/c.pas"};
  // Runs inside ShowModal's event loop. Rows 0 and 2 are chosen, so Selected must be {0, 2}:
  // positions in request.Files, here a.pas and c.pas, not the names.
  QTimer::singleShot(0, &form, [&form] {
    form.FilesToRemove()->item(0)->setSelected(true);
    form.FilesToRemove()->item(2)->setSelected(true);
    form.RemoveFiles()->click();
  });
  EXPECT_EQ(form.ShowModal(request), mrOk);
  EXPECT_EQ(request.Selected, (std::vector<int>{0, 2}));
  EXPECT_EQ(form.windowTitle(), "Remove Selected Files");

  request.Caption = "Imported Files";
  request.RemoveCaption = "Close";
  request.CancelVisible = false;
  form.Fill(request);
  EXPECT_EQ(form.RemoveFiles()->text(), "Close");
  // isHidden() tells whether the button itself was hidden. The form is not on screen here, so
  // isVisible() would be false either way.
  EXPECT_TRUE(form.CancelRemove()->isHidden());
  // Under its "Close" caption the button still ends the dialog with mrOk.
  QTimer::singleShot(0, &form, [&form] { form.RemoveFiles()->click(); });
  EXPECT_EQ(form.ShowModal(request), mrOk);
}

}  // namespace
}  // namespace qv
