// The unattended road: a run of the program with no one at the screen
// ("quorveldesk --batch @script", or any run on the offscreen or minimal Qt
// platform).  Every question is answered at once and logged as
// "BATCH: " + caption + ": " + question + " -> " + answer (the question's
// lines joined by blanks, so the line names what was asked); message-log
// lines are echoed to standard output; the program closes when the
// top-level script ends and its exit code is ScriptExitCode().
//
// GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/dialogs.h"

namespace qv {

// Answers without asking: OK for boxes that offer it, No for questions (a
// script saves with SAVE), No to all where offered (the import's question on
// a changed member state), Cancel for file and folder choosers and input
// boxes.  A Cancel means a command did not run as asked: the script's run
// counts as failed.
class TBatchDialogs : public Dialogs {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                 int helpCtx) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowMessage(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool OpenFileDialog(FileDialogRequest& request) override;
  bool SaveFileDialog(FileDialogRequest& request) override;
  bool SelectDirectory(const std::string& caption, const std::string& root,
                       std::string& directory) override;

  // The answer given to a box offering `buttons`.
  static int BatchAnswer(TMsgDlgButtons buttons);
};

// The name of a modal result as the batch log shows it ("OK", "No to all"...).
std::string ModalResultName(int result);

// Starts the batch road: installs TBatchDialogs (returning the dialogs it
// replaced, which the caller keeps until EndBatchRun) and echoes every new log
// line to standard output.
std::unique_ptr<Dialogs> BeginBatchRun();
// Stops the echo and puts `previous` back.
void EndBatchRun(std::unique_ptr<Dialogs> previous);
bool BatchRunning();

}  // namespace qv
