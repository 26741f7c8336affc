/*
 * Runs the program without a user at the screen: questions are answered by rule and logged instead
 * of shown. BeginBatchRun installs a TBatchDialogs in place of the current dialogs and, if the
 * main form exists, echoes lines added to its error log to standard output. The dialog methods
 * pass their answer through Answered, which writes the log line and marks the script outcome as
 * failed on a Cancel. EndBatchRun undoes this and needs the dialogs that BeginBatchRun returned,
 * so the two calls belong in pairs.
 */
#include "desk/batchrun.h"

#include <cstdio>

#include "desk/commandscript.h"
#include "desk/mainform.h"
#include "services/globals.h"

namespace qv {

namespace {

bool batchRunning = false;
int echoSubscription = 0;

const char* TypeCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    case mtCustom:
      break;
  }
  return "Quorvel";
}

// The whole question on one log line: each line break (CR LF, LF or CR, a
// run of them, and the blanks around it) becomes one blank.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool lineEnd = false;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
      lineEnd = true;
      continue;
    }
    // The blank is added only when more text follows, so breaks at either end leave nothing: "a
    // \r\n  b\n" becomes "a b".
    if (lineEnd) {
      if (c == ' ' || c == '\t') continue;
      if (!out.empty()) out += ' ';
      lineEnd = false;
    }
    out += c;
  }
  return out;
}

// Logs the question with its answer; a Cancel fails the script's run.
int Answered(const std::string& caption, const std::string& text, int answer) {
  LogMessage("BATCH: " + caption + ": " + OneLine(text) + " -> ", ModalResultName(answer));
  if (answer == mrCancel) ScriptOutcome().Failed = true;
  return answer;
}

}  // namespace

std::string ModalResultName(int result) {
  switch (result) {
    case mrOk:
      return "OK";
    case mrCancel:
      return "Cancel";
    case mrAbort:
      return "Abort";
    case mrRetry:
      return "Retry";
    case mrIgnore:
      return "Ignore";
    case mrYes:
      return "Yes";
    case mrNo:
      return "No";
    case mrAll:
      return "All";
    case mrNoToAll:
      return "No to all";
    case mrYesToAll:
      return "Yes to all";
    default:
      return "None";
  }
}

// The first offered button in list order wins, so the order is the policy: refusing comes before
// agreeing. Yes, No and Cancel together give No; OK with Cancel gives OK; Yes with Cancel gives
// Cancel, which fails the run. With none of the listed buttons the result is mrOk.
int TBatchDialogs::BatchAnswer(TMsgDlgButtons buttons) {
  for (const TMsgDlgButtons b :
       {mbNoToAll, mbNo, mbOK, mbCancel, mbIgnore, mbAbort, mbRetry, mbAll, mbYes, mbYesToAll})
    if ((buttons & b) != 0) return ButtonResult(b);
  return mrOk;
}

int TBatchDialogs::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                              int) {
  return Answered(TypeCaption(type), text, BatchAnswer(buttons));
}

int TBatchDialogs::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return Answered(caption, text, BatchAnswer(MessageBoxButtons(flags)));
}

void TBatchDialogs::ShowMessage(const std::string& text) { Answered("Quorvel", text, mrOk); }

// No value can be made up for the caller, so the string stays untouched and the query counts as
// cancelled, which fails the run.
bool TBatchDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                               std::string&) {
  Answered(caption, prompt, mrCancel);
  return false;
}

bool TBatchDialogs::OpenFileDialog(FileDialogRequest& request) {
  Answered(request.Title, request.FileName, mrCancel);
  return false;
}

bool TBatchDialogs::SaveFileDialog(FileDialogRequest& request) {
  Answered(request.Title, request.FileName, mrCancel);
  return false;
}

bool TBatchDialogs::SelectDirectory(const std::string& caption, const std::string& root,
                                    std::string&) {
  Answered(caption, root, mrCancel);
  return false;
}

std::unique_ptr<Dialogs> BeginBatchRun() {
  batchRunning = true;
  if (QuorvelForm != nullptr) {
    echoSubscription = QuorvelForm->ErrorLog.OnChange.Subscribe([](TMessageLog::Change c, int i) {
      if (c != TMessageLog::Change::Added || i < 0) return;
      const std::string line = LogLineShown(QuorvelForm->ErrorLog.Line(i)) + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      // Flushed line by line, so a reader on a pipe sees progress at once.
      std::fflush(stdout);
    });
  }
  return SetDialogs(std::make_unique<TBatchDialogs>());
}

void EndBatchRun(std::unique_ptr<Dialogs> previous) {
  if (QuorvelForm != nullptr && echoSubscription != 0)
    QuorvelForm->ErrorLog.OnChange.Unsubscribe(echoSubscription);
  // Zero means no subscription, so a later call won't unsubscribe the same id again.
  echoSubscription = 0;
  batchRunning = false;
  SetDialogs(std::move(previous));
}

bool BatchRunning() { return batchRunning; }

}  // namespace qv
