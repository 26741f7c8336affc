/*
 * Translates message box flags and buttons, and answers dialogs without a window from three
 * first-in first-out queues: modal results, input texts and file lists. A request locks the
 * object, settles its answer, logs the question with that answer and returns it. The mutex is not
 * recursive, so the private helpers rely on their caller holding it, except FileChooser, which
 * locks for itself. One process-wide pointer holds the dialogs that Dlg() hands out.
 */
#include "platform/dialogs.h"

#include <utility>

namespace qv {

int ButtonResult(TMsgDlgButtons button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    default:
      return mrNone;
  }
}

TMsgDlgButtons MessageBoxButtons(unsigned flags) {
  // The low four bits are a number, not separate flags: 0x24 gives 0x04, Yes and No. MB_OK and
  // unlisted values fall to the default.
  switch (flags & MB_BUTTONMASK) {
    case MB_OKCANCEL:
      return mbOK | mbCancel;
    case MB_ABORTRETRYIGNORE:
      return mbAbort | mbRetry | mbIgnore;
    case MB_YESNOCANCEL:
      return mbYes | mbNo | mbCancel;
    case MB_YESNO:
      return mbYes | mbNo;
    case MB_RETRYCANCEL:
      return mbRetry | mbCancel;
    default:
      return mbOK;
  }
}

TMsgDlgType MessageBoxType(unsigned flags) {
  // Icons need the whole masked value compared, since 0x30 (warning) contains the bits of both
  // 0x10 and 0x20.
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
      return mtError;
    case MB_ICONQUESTION:
      return mtConfirmation;
    case MB_ICONWARNING:
      return mtWarning;
    case MB_ICONINFORMATION:
      return mtInformation;
    default:
      return mtCustom;
  }
}

// ---------------------------------------------------------------------------
// HeadlessDialogs

int HeadlessDialogs::Answer(TMsgDlgButtons buttons) {
  if (!answers_.empty()) {
    int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  if (defaultAnswer_ != mrNone) {
    // Tries one button bit at a time, because ButtonResult knows single bits only. With default
    // mrNo and Yes|No offered, bit 1 gives 6, bit 2 gives 7 and matches; with only OK offered
    // nothing matches and the order below decides.
    for (TMsgDlgButtons b = 1; b < mbHelp; b <<= 1)
      if ((buttons & b) && ButtonResult(b) == defaultAnswer_) return defaultAnswer_;
  }
  static constexpr TMsgDlgButtons order[] = {mbOK,    mbYes,    mbNo,  mbCancel,  mbAbort,
                                             mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll};
  for (TMsgDlgButtons b : order)
    if (buttons & b) return ButtonResult(b);
  return mrNone;
}

void HeadlessDialogs::Log(DialogQuestion q) { asked_.push_back(std::move(q)); }

int HeadlessDialogs::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                int helpCtx) {
  // Held from taking the answer to logging it, so the log keeps the order in which answers were
  // used.
  std::lock_guard lock(mutex_);
  DialogQuestion q{DialogKind::MessageDlg, text, {}, type, buttons, helpCtx, Answer(buttons)};
  int a = q.Answer;
  Log(std::move(q));
  return a;
}

int HeadlessDialogs::MessageBox(const std::string& text, const std::string& caption,
                                unsigned flags) {
  std::lock_guard lock(mutex_);
  TMsgDlgButtons buttons = MessageBoxButtons(flags);
  DialogQuestion q{DialogKind::MessageBox, text, caption, MessageBoxType(flags), buttons, 0,
                   Answer(buttons)};
  int a = q.Answer;
  Log(std::move(q));
  return a;
}

void HeadlessDialogs::ShowMessage(const std::string& text) {
  std::lock_guard lock(mutex_);
  // Takes nothing from the script, so a pushed answer waits for the next real question.
  Log({DialogKind::ShowMessage, text, {}, mtInformation, mbOK, 0, mrOk});
}

bool HeadlessDialogs::TakeInput(std::string& value) {
  if (inputs_.empty()) return false;
  std::optional<std::string> input = std::move(inputs_.front());
  inputs_.pop_front();
  // A scripted Cancel is used up like a text, and value stays as the caller passed it.
  if (!input) return false;
  value = std::move(*input);
  return true;
}

bool HeadlessDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                 std::string& value) {
  std::lock_guard lock(mutex_);
  const bool ok = TakeInput(value);
  Log({DialogKind::InputQuery, prompt, caption, mtCustom, mbOK | mbCancel, 0,
       ok ? mrOk : mrCancel});
  return ok;
}

bool HeadlessDialogs::FileChooser(DialogKind kind, FileDialogRequest& request) {
  std::lock_guard lock(mutex_);
  bool ok = false;
  if (!files_.empty()) {
    std::vector<std::string> chosen = std::move(files_.front());
    files_.pop_front();
    if (!chosen.empty()) {
      // Must follow the empty check: resizing an empty list to 1 would turn a Cancel into one
      // empty name.
      if (!request.MultiSelect) chosen.resize(1);
      request.Files = std::move(chosen);
      request.FileName = request.Files.front();
      ok = true;
    }
  }
  // On Cancel the request is still as the caller filled it in, including its proposed FileName.
  Log({kind, request.Title, {}, mtCustom, mbOK | mbCancel, 0, ok ? mrOk : mrCancel});
  return ok;
}

bool HeadlessDialogs::OpenFileDialog(FileDialogRequest& request) {
  // Open and save choosers draw on the same queue, so a script must push its lists in the order
  // the choosers will appear.
  return FileChooser(DialogKind::OpenFile, request);
}

bool HeadlessDialogs::SaveFileDialog(FileDialogRequest& request) {
  return FileChooser(DialogKind::SaveFile, request);
}

bool HeadlessDialogs::SelectDirectory(const std::string& caption, const std::string& root,
                                      std::string& directory) {
  std::lock_guard lock(mutex_);
  // Shares the input queue with InputQuery; the pushed text becomes the folder as it stands,
  // without a check that it exists.
  const bool ok = TakeInput(directory);
  Log({DialogKind::SelectDirectory, caption, root, mtCustom, mbOK | mbCancel, 0,
       ok ? mrOk : mrCancel});
  return ok;
}

void HeadlessDialogs::PushAnswer(int modalResult) {
  std::lock_guard lock(mutex_);
  answers_.push_back(modalResult);
}

void HeadlessDialogs::PushInput(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  inputs_.push_back(std::move(text));
}

void HeadlessDialogs::PushFiles(std::vector<std::string> files) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(files));
}

void HeadlessDialogs::SetDefaultAnswer(int modalResult) {
  std::lock_guard lock(mutex_);
  // mrNone switches the default off again, since Answer reads it as no default set.
  defaultAnswer_ = modalResult;
}

std::vector<DialogQuestion> HeadlessDialogs::Asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

void HeadlessDialogs::ClearAsked() {
  std::lock_guard lock(mutex_);
  asked_.clear();
}

std::size_t HeadlessDialogs::Unanswered() const {
  std::lock_guard lock(mutex_);
  return answers_.size() + inputs_.size() + files_.size();
}

// ---------------------------------------------------------------------------
// The installed dialogs

namespace {

// Built on first use, so Dlg() works even during the start-up of other static objects. The
// reference lets SetDialogs swap the pointer in place.
std::unique_ptr<Dialogs>& Installed() {
  static std::unique_ptr<Dialogs> dialogs = std::make_unique<HeadlessDialogs>();
  return dialogs;
}

}  // namespace

Dialogs& Dlg() { return *Installed(); }

std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> d) {
  // Keeps the installed pointer non-null, which Dlg() relies on when it dereferences it.
  if (!d) d = std::make_unique<HeadlessDialogs>();
  // The caller now owns the previous dialogs; dropping the result destroys them, and references
  // obtained earlier from Dlg() dangle.
  return std::exchange(Installed(), std::move(d));
}

HeadlessDialogs& UseHeadlessDialogs() {
  auto fresh = std::make_unique<HeadlessDialogs>();
  // Taken before the move, and still valid after it because only ownership changes hands, not the
  // object's address. It lasts until these dialogs are replaced and destroyed.
  HeadlessDialogs& ref = *fresh;
  SetDialogs(std::move(fresh));
  return ref;
}

}  // namespace qv
