// The batch road's answers: every question answered at once, logged as
// "BATCH: caption: question -> answer" with the whole question on the line,
// and a Cancel fails the run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desk/batchrun.h"
#include "desk/commandscript.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

// Checks how questions are answered when nobody is there to answer them. BatchAnswer turns a set
// of buttons into one result; between BeginBatchRun and EndBatchRun the program's dialogs answer
// that way and write question and answer to the form's error log. An ordinary answer leaves
// ScriptOutcome alone, while a cancelled file dialog marks the run failed. BeginBatchRun hands
// over the previous dialogs, which have to go back through EndBatchRun.
TEST(BatchDialogs, AnswersEachKindOfQuestion) {
  struct Case {
    TMsgDlgButtons buttons;
    int answer;
  };
  const Case cases[] = {
      {mbOK, mrOk},
      {mbOKCancel, mrOk},
      {mbYesNoCancel, mrNo},  // a save question: scripts save with SAVE
      {mbYes | mbNo | mbYesToAll | mbNoToAll, mrNoToAll},
      {mbAbort | mbRetry | mbIgnore, mrIgnore},
  };
  for (const Case& c : cases) EXPECT_EQ(TBatchDialogs::BatchAnswer(c.buttons), c.answer);
}

TEST(BatchDialogs, LogsEveryQuestionAndFailsTheRunOnCancel) {
  MainThreadQueue::Instance().SetMainThread();
  GlobalsScope globals;
  std::unique_ptr<Dialogs> previous = BeginBatchRun();
  // The outcome is shared by all runs, so it is cleared first and Failed can only come from the
  // questions below.
  ScriptOutcome() = {};
  EXPECT_EQ(Dlg().MessageBox("File not saved.\nDo you want to save?", "Exiting",
                             MB_YESNOCANCEL | MB_ICONWARNING),
            mrNo);
  EXPECT_EQ(Dlg().MessageDlg("Hierarchy File saved as: x", mtInformation, mbOK, 0), mrOk);
  // Mixes LF, CR LF, a lone CR, an empty line and indented text. In the log each such run becomes
  // one blank, which keeps a question on a single line.
  EXPECT_EQ(Dlg().MessageDlg("Published state different to existing one for\nTS.P\r\non line 6 "
                             "of file \"a.pas\"\nOk to overwrite?\n\n  Existing Published "
                             "state=True\r  New Published state=False",
                             mtConfirmation, mbYes | mbNo | mbYesToAll | mbNoToAll, 0),
            mrNoToAll);
  EXPECT_FALSE(ScriptOutcome().Failed);
  FileDialogRequest save;
  save.Title = "Save Quorvel Topic File";
  save.FileName = "Untitled.tpc";
  // There is no user to pick a file, so the dialog is cancelled, and this alone turns Failed on.
  EXPECT_FALSE(Dlg().SaveFileDialog(save));
  EXPECT_TRUE(ScriptOutcome().Failed);
  EndBatchRun(std::move(previous));

  const TMessageLog& log = QuorvelForm->ErrorLog;
  ASSERT_EQ(log.Count(), 4);
  EXPECT_EQ(log.Line(0), "BATCH: Exiting: File not saved. Do you want to save? -> No");
  EXPECT_EQ(log.Line(1), "BATCH: Information: Hierarchy File saved as: x -> OK");
  EXPECT_EQ(log.Line(2),
            "BATCH: Confirm: Published state different to existing one for TS.P on line 6 of "
            "file \"a.pas\" Ok to overwrite? Existing Published state=True New Published "
            "state=False -> No to all");
  EXPECT_EQ(log.Line(3), "BATCH: Save Quorvel Topic File: Untitled.tpc -> Cancel");
  EXPECT_FALSE(BatchRunning());
}

TEST(BatchDialogs, ErrorLinesFailARun) {
  EXPECT_TRUE(IsFailureLine("ERROR: Could not import:x"));
  EXPECT_FALSE(IsFailureLine("WARNING: Unknown import option: -X at Line 2"));
  // A logged question whose caption is Error is not a failure of the run.
  EXPECT_FALSE(IsFailureLine("BATCH: Error: text -> OK"));
}

}  // namespace
}  // namespace qv
