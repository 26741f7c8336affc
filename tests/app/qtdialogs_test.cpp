#include "app/qtdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(QtDialogs, FilterBecomesQtFilter) {
  EXPECT_EQ(QtDialogs::QtFilter("Projects|*.tpc|All files|*.*").toStdString(),
            "Projects (*.tpc);;All files (*)");
  EXPECT_EQ(QtDialogs::QtFilter("Sources|*.pas;*.h").toStdString(), "Sources (*.pas *.h)");
  EXPECT_EQ(QtDialogs::QtFilter("").toStdString(), "");
}

// Presses the button labelled `label` (or Esc when empty) on the next modal box.
void AnswerNextBox(const QString& label) {
  QTimer::singleShot(0, [label] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    if (label.isEmpty()) {
      box->reject();
      return;
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text().remove('&') == label) return b->click();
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

}  // namespace
}  // namespace qv
