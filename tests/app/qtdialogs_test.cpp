/*
 * Checks how QtDialogs turns filter strings, button sets and box flags into their Qt forms and
 * results, using real modal boxes. MessageDlg and MessageBox block in an event loop of their own,
 * so each test queues its answer before the call. AnswerNextBox queues a single press, while the
 * placement test polls with a timer because it must read the box's position before closing it.
 */
#include "app/qtdialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(QtDialogs, FilterBecomesQtFilter) {
  // Captions and patterns alternate between the bars. "*.*" becomes "*", which also matches names
  // without a dot.
  EXPECT_EQ(QtDialogs::QtFilter("Projects|*.tpc|All files|*.*").toStdString(),
            "Projects (*.tpc);;All files (*)");
  EXPECT_EQ(QtDialogs::QtFilter("Sources|*.pas;*.h").toStdString(), "Sources (*.pas *.h)");
  EXPECT_EQ(QtDialogs::QtFilter("").toStdString(), "");
}

// Presses the button labelled `label` (or Esc when empty) on the next modal box.
void AnswerNextBox(const QString& label) {
  // The zero timer fires once an event loop runs, here the box's own, so call this just before the
  // dialog call. The label is copied because the lambda outlives this function.
  QTimer::singleShot(0, [label] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    if (label.isEmpty()) {
      box->reject();
      return;
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text().remove('&') == label) return b->click();
    // The box is closed even on a failure, or the dialog call would never return.
    ADD_FAILURE() << "no button " << label.toStdString();
    box->reject();
  });
}

TEST(QtDialogs, ButtonsGiveTheirModalResults) {
  QtDialogs d;
  struct Case {
    TMsgDlgButtons buttons;
    const char* press;
    int want;
  };
  const Case cases[] = {
      {mbYes | mbNo | mbNoToAll | mbYesToAll, "No to All", mrNoToAll},
      {mbYes | mbNo | mbNoToAll | mbYesToAll, "Yes to All", mrYesToAll},
      {mbYes | mbNo | mbCancel, "Yes", mrYes},
      {mbYes | mbNo | mbCancel, "", mrCancel},  // Esc is Cancel when offered
      {mbYes | mbNo, "", mrNo},                 // else No
      {mbOK, "OK", mrOk},
  };
  for (const Case& c : cases) {
    AnswerNextBox(c.press);
    EXPECT_EQ(d.MessageDlg("Overwrite?", mtConfirmation, c.buttons, 0), c.want) << c.press;
  }
  AnswerNextBox("Cancel");
  EXPECT_EQ(d.MessageBox("Topic file could not be written", "Error", MB_OKCANCEL | MB_ICONERROR),
            mrCancel);
}

// A question asked while another dialog waits (an import's progress) stands
// centred over that dialog: none of the dialog's buttons shows beside the
// question's own.
TEST(QtDialogs, AQuestionStandsCentredOverTheDialogThatWaits) {
  QWidget mainWindow;
  mainWindow.resize(1000, 700);
  mainWindow.show();
  QDialog progress(&mainWindow);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setGeometry(420, 330, 300, 150);
  progress.show();
  QRect question;
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The waiting progress dialog is modal too, but the cast gives null for it. Ticks count only
    // while the box is visible, so its position is read on the second such tick, not the first.
    if (box == nullptr || !box->isVisible() || ++ticks < 2) return;
    timer.stop();
    question = box->frameGeometry();
    box->reject();
  });
  timer.start();
  QtDialogs d(&mainWindow);
  d.MessageDlg("Protected state different to existing one for\nTShape.Kind\nOk to overwrite?",
               mtConfirmation, mbYes | mbNo | mbNoToAll | mbYesToAll, 0);
  ASSERT_FALSE(question.isNull());
  EXPECT_LE((question.center() - progress.frameGeometry().center()).manhattanLength(), 2)
      << question.x() << "," << question.y();
}

}  // namespace
}  // namespace qv
