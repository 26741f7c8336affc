/*
 * Checks how dialogs behave with no user present. Answers are queued on a HeadlessDialogs before
 * the questions are asked, and each matching question takes the next one. With an empty queue, a
 * message question falls back to one of its own buttons, while an input question counts as
 * cancelled. Questions are logged in the order asked, and the tests read that log through Asked().
 * The last test reaches the same behaviour through the global Dlg().
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DialogsTest, UnscriptedQuestionsTakeTheDefaultButton) {
  struct Case {
    TMsgDlgButtons buttons;
    int defaultAnswer;
    int expected;
  };
  const Case cases[] = {
      {mbOK, mrNone, mrOk},
      {mbYes | mbNo | mbCancel, mrNone, mrYes},
      {mbOK | mbCancel, mrNone, mrOk},
      {mbNo | mbNoToAll, mrNone, mrNo},
      {mbAbort | mbRetry | mbIgnore, mrNone, mrAbort},
      {mbYes | mbNo | mbCancel, mrCancel, mrCancel},  // default offered: taken
      {mbYes | mbNo, mrCancel, mrYes},                // default not offered: ignored
      {0, mrNone, mrNone},
  };
  for (const Case& c : cases) {
    // A new object for each row keeps one row's default answer from reaching the next.
    HeadlessDialogs d;
    d.SetDefaultAnswer(c.defaultAnswer);
    EXPECT_EQ(d.MessageDlg("q", mtConfirmation, c.buttons, 0), c.expected)
        << "buttons " << c.buttons;
  }
}

TEST(DialogsTest, ScriptedAnswersAreUsedInOrderAndEveryQuestionIsLogged) {
  HeadlessDialogs d;
  d.PushAnswer(mrYesToAll);
  d.PushAnswer(mrNo);
  EXPECT_EQ(
      d.MessageDlg("Replace Protected?", mtConfirmation, mbYes | mbNo | mbNoToAll | mbYesToAll, 0),
      mrYesToAll);
  // The MB_ flags end up in the log as the same button set and message type that MessageDlg takes,
  // as the checks on asked[1] show.
  EXPECT_EQ(d.MessageBox("File not saved.\nDo you want to save?", "Exiting",
                         MB_YESNOCANCEL | MB_ICONWARNING),
            mrNo);
  d.ShowMessage("Hierarchy File saved as: x.trv");
  // Both queued answers are used up by now, so this question falls back to OK, its only button.
  EXPECT_EQ(d.MessageBox("Topic file could not be written:\nx", "Error", MB_OK | MB_ICONERROR),
            mrOk);
  EXPECT_EQ(d.Unanswered(), 0u);

  auto asked = d.Asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].Kind, DialogKind::MessageDlg);
  EXPECT_EQ(asked[0].Buttons, mbYes | mbNo | mbNoToAll | mbYesToAll);
  EXPECT_EQ(asked[0].Answer, mrYesToAll);
  EXPECT_EQ(asked[1].Kind, DialogKind::MessageBox);
  EXPECT_EQ(asked[1].Caption, "Exiting");
  EXPECT_EQ(asked[1].Type, mtWarning);
  EXPECT_EQ(asked[1].Buttons, mbYesNoCancel);
  EXPECT_EQ(asked[2].Kind, DialogKind::ShowMessage);
  EXPECT_EQ(asked[2].Text, "Hierarchy File saved as: x.trv");
  EXPECT_EQ(asked[3].Type, mtError);
}

TEST(DialogsTest, InputsAndFileChoosersAnswerFromTheScriptOrCancel) {
  HeadlessDialogs d;
  std::string value = "old";
  EXPECT_FALSE(d.InputQuery("Rename", "New name:", value));  // nothing scripted: Cancel
  EXPECT_EQ(value, "old");
  d.PushInput(std::string("Caf\xE9"));
  // A queued nullopt is a scripted Cancel: it uses up its turn and leaves the caller's value as it
  // was.
  d.PushInput(std::nullopt);
  EXPECT_TRUE(d.InputQuery("Rename", "New name:", value));
  EXPECT_EQ(value, "Caf\xE9");
  EXPECT_FALSE(d.InputQuery("Rename", "New name:", value));
  EXPECT_EQ(value, "Caf\xE9");

  FileDialogRequest single;
  single.Title = "Save Error Log to file";
  // Without MultiSelect only the first of the queued files is kept.
  d.PushFiles({"/tmp/a.txt", "/tmp/b.txt"});
  EXPECT_TRUE(d.SaveFileDialog(single));
  EXPECT_EQ(single.Files, std::vector<std::string>{"/tmp/a.txt"});
  EXPECT_EQ(single.FileName, "/tmp/a.txt");

  FileDialogRequest multi;
  multi.MultiSelect = true;
  d.PushFiles({"a.pas", "b.hpp"});
  // Each PushFiles call answers one chooser, and an empty list cancels it.
  d.PushFiles({});
  EXPECT_TRUE(d.OpenFileDialog(multi));
  EXPECT_EQ(multi.Files.size(), 2u);
  EXPECT_FALSE(d.OpenFileDialog(multi));

  std::string dir;
  // The folder chooser draws on the queue of text inputs, not on the queued files.
  d.PushInput(std::string("/out"));
  EXPECT_TRUE(d.SelectDirectory("Output folder", "/", dir));
  EXPECT_EQ(dir, "/out");

  auto asked = d.Asked();
  // Cancelled questions are logged too: three inputs, one save, two opens and one folder choice.
  ASSERT_EQ(asked.size(), 7u);
  EXPECT_EQ(asked[1].Answer, mrOk);
  EXPECT_EQ(asked[2].Answer, mrCancel);
  EXPECT_EQ(asked[3].Kind, DialogKind::SaveFile);
  EXPECT_EQ(asked[3].Text, "Save Error Log to file");
  EXPECT_EQ(asked[4].Kind, DialogKind::OpenFile);
  EXPECT_EQ(asked[4].Answer, mrOk);
  EXPECT_EQ(asked[5].Answer, mrCancel);
  EXPECT_EQ(asked[6].Kind, DialogKind::SelectDirectory);
}

TEST(DialogsTest, GlobalDialogsAreHeadlessAndReplaceable) {
  HeadlessDialogs& first = UseHeadlessDialogs();
  first.PushAnswer(mrCancel);
  EXPECT_EQ(Dlg().MessageDlg("x", mtWarning, mbOKCancel, 0), mrCancel);
  EXPECT_EQ(first.Asked().size(), 1u);

  // Holding the returned pointer keeps the object behind first alive for the checks below.
  auto previous = SetDialogs(nullptr);  // back to a fresh headless one
  EXPECT_EQ(previous.get(), &first);
  EXPECT_EQ(Dlg().MessageDlg("y", mtWarning, mbOKCancel, 0), mrOk);
  EXPECT_EQ(first.Asked().size(), 1u);
}

}  // namespace
}  // namespace qv
