// The report options dialog: its controls, what closes it, and the choices
// it keeps for the user.
#include "app/reportoptionsform.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/registry.h"
#include "services/globals.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// Each test gets a per-user store of its own.
class ReportOptionsFormTest : public ::testing::Test {
 protected:
  // config_ takes its path from tmp_, so tmp_ must be declared first. Destruction runs the other
  // way: the variable is released before the folder.
  TempFolder tmp_;
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.Path()};
};

TEST_F(ReportOptionsFormTest, Controls) {
  TReportOptionsForm form;
  EXPECT_EQ(form.windowTitle(), "Generate Report Options");
  auto* group = form.findChild<QGroupBox*>("GroupBox1");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Add report line if: ");
  const struct {
    const char* name;
    const char* caption;
    bool inGroup;
  } checks[] = {
      {"NoUnitName", "No unit name", true},           {"NoOverViewText", "No overview text", true},
      {"NoDelphiSyntax", "No Delphi syntax", true},   {"NoBCBSyntax", "No BCB syntax", true},
      {"NoDelphiExample", "No Delphi example", true}, {"NoBCBExample", "No BCB example", true},
      {"NoDescription", "No description text", true}, {"SaveReportToFile", "SaveTo File", false},
  };
  for (const auto& c : checks) {
    QCheckBox* box = form.CheckBox(c.name);
    ASSERT_NE(box, nullptr) << c.name;
    EXPECT_EQ(box->text(), c.caption);
    // One comparison covers both cases: the seven report conditions must sit directly in the
    // group, and SaveReportToFile must sit outside it.
    EXPECT_EQ(box->parentWidget() == group, c.inGroup) << c.name;
    EXPECT_FALSE(box->isChecked()) << c.name;  // nothing stored yet
  }
  EXPECT_EQ(form.CheckBox("Nope"), nullptr);
  EXPECT_EQ(form.MakeReport()->text(), "Make Report");
  EXPECT_TRUE(form.MakeReport()->isDefault());
  EXPECT_EQ(form.ReportCancel()->text(), "Cancel");
  EXPECT_EQ(form.ReportHelp()->text(), "Help");
}

TEST_F(ReportOptionsFormTest, ButtonsAndTheRecord) {
  TReportOptions chosen;
  chosen.NoDelphiSyntax = chosen.NoDescription = chosen.SaveReportToFile = true;
  {
    TReportOptionsForm form;
    form.SetOptions(chosen);
    EXPECT_EQ(form.Options(), chosen);
    // This box was off in the record just set, so one click turns it on and Options() must read
    // the live check box, not the record passed in.
    form.CheckBox("NoBCBExample")->click();
    chosen.NoBCBExample = true;
    EXPECT_EQ(form.Options(), chosen);
  }
  struct Case {
    // A pointer to the accessor, not to a button, because each case builds a new form and fetches
    // the button from it.
    QPushButton* (TReportOptionsForm::*button)() const;
    int result;
  };
  const Case cases[] = {{&TReportOptionsForm::MakeReport, QDialog::Accepted},
                        {&TReportOptionsForm::ReportCancel, QDialog::Rejected}};
  for (const Case& c : cases) {
    TReportOptionsForm form;
    QSignalSpy help(&form, &TReportOptionsForm::helpRequested);
    // exec() blocks, so the clicks are queued and run inside its loop. Help is clicked before the
    // closing button, so one run covers both the signal and the dialog's result.
    QTimer::singleShot(0, &form, [&] {
      form.ReportHelp()->click();  // asks for help, stays open
      (form.*c.button)()->click();
    });
    EXPECT_EQ(form.exec(), c.result);
    ASSERT_EQ(help.count(), 1);
    // The first index picks the emission and the second its argument, the help context.
    EXPECT_EQ(help.at(0).at(0).toInt(), TReportOptionsForm::kHelpContext);
  }
}

TEST_F(ReportOptionsFormTest, ChoicesSurviveARestart) {
  TReportOptions chosen;
  chosen.NoUnitName = chosen.NoBCBSyntax = chosen.NoDelphiExample = true;
  {
    TReportOptionsForm form;
    form.SetOptions(chosen);
    QTimer::singleShot(0, form.MakeReport(), &QPushButton::click);
    ASSERT_EQ(form.exec(), QDialog::Accepted);
  }
  // A new dialog (as after a restart) shows what the user left.
  TReportOptionsForm again;
  EXPECT_EQ(again.Options(), chosen);
  EXPECT_EQ(ReadReportOptions(), chosen);
  // Reads the stored values directly, so a reader and writer that agree on a wrong format would
  // still fail. Each choice is text under its check box name plus "_Checked", and a cleared box is
  // stored as "False", not left out.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kReportingKey));
  EXPECT_EQ(reg.ReadString("NoBCBSyntax_Checked"), "True");
  EXPECT_EQ(reg.ReadString("SaveReportToFile_Checked"), "False");

  // Cancel keeps the check boxes as they were left too.
  again.CheckBox("NoUnitName")->click();
  // The click above turned NoUnitName from on to off. The dialog is then rejected, yet the next
  // form must show it off while the other two choices stay on.
  QTimer::singleShot(0, again.ReportCancel(), &QPushButton::click);
  ASSERT_EQ(again.exec(), QDialog::Rejected);
  chosen.NoUnitName = false;
  EXPECT_EQ(TReportOptionsForm().Options(), chosen);
}

TEST_F(ReportOptionsFormTest, StoreThatCannotBeWritten) {
  GlobalsScope globals;
  TReportOptionsForm form;
  form.CheckBox("NoDescription")->click();
  {
    // The fault is in force for this block only, so the read at the end of the test works normally
    // and shows what the store holds.
    ScopedFileFaults faults({nullptr, [](const std::string&) { return true; }, nullptr});
    QTimer::singleShot(0, form.MakeReport(), &QPushButton::click);
    EXPECT_EQ(form.exec(), QDialog::Accepted);  // the report still runs
  }
  // The form holds eight choices, but a failed save adds one log entry, not one for each choice.
  EXPECT_EQ(QuorvelForm->ErrorLog.Count(), 1);
  // NoDescription was clicked on, yet the defaults come back: this test's store began empty and
  // nothing reached it.
  EXPECT_EQ(ReadReportOptions(), TReportOptions{});  // the store is as it was
}

}  // namespace
}  // namespace qv
