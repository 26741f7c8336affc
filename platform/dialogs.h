// Message boxes, questions, input boxes and file choosers.
//
// Everything below app/ asks the user through Dlg().  app/ installs a Qt
// implementation at start-up; until then, and in every test and headless run,
// HeadlessDialogs answers from a script of answers (or a default) and keeps a
// log of what it was asked.
//
// All texts are Windows-1252 bytes; the Qt implementation converts at its edge.
//
// Threads: Dlg() and its calls belong to the GUI thread.  A worker thread
// never calls them directly; it wraps the call in Synchronize() and gets the
// answer back through the hand-off, e.g.
//     int answer = mrNone;
//     Synchronize([&] { answer = Dlg().MessageDlg(text, mtConfirmation, mbYes | mbNo, 0); });
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Modal results: the button the user chose.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a MessageDlg, combined with |.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 1u << 0;
constexpr TMsgDlgButtons mbNo = 1u << 1;
constexpr TMsgDlgButtons mbOK = 1u << 2;
constexpr TMsgDlgButtons mbCancel = 1u << 3;
constexpr TMsgDlgButtons mbAbort = 1u << 4;
constexpr TMsgDlgButtons mbRetry = 1u << 5;
constexpr TMsgDlgButtons mbIgnore = 1u << 6;
constexpr TMsgDlgButtons mbAll = 1u << 7;
constexpr TMsgDlgButtons mbNoToAll = 1u << 8;
constexpr TMsgDlgButtons mbYesToAll = 1u << 9;
constexpr TMsgDlgButtons mbHelp = 1u << 10;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The modal result a button gives (mrNone for mbHelp or several bits).
int ButtonResult(TMsgDlgButtons button);

// MessageBox flags: one button set plus one icon.  Its results are the
// modal results above (OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No 7).
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_RETRYCANCEL = 0x05;
constexpr unsigned MB_BUTTONMASK = 0x0F;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;

// The MessageDlg buttons and type that a MessageBox flag word stands for.
TMsgDlgButtons MessageBoxButtons(unsigned flags);
TMsgDlgType MessageBoxType(unsigned flags);

// One open or save file chooser.  Filter: "Text files|*.txt|All files|*.*".
struct FileDialogRequest {
  std::string Title;
  std::string Filter;
  std::string InitialDir;
  std::string DefaultExt;  // without or with the dot, as the caller stores it
  std::string FileName;    // proposed name in; the first chosen name out
  bool MultiSelect = false;
  bool FileMustExist = false;
  bool OverwritePrompt = false;
  int FilterIndex = 1;  // the filter shown, from 1; the chooser leaves the one last used
  int HelpContext = 0;  // the page of the program's help its Help button opens; 0: no button
  std::vector<std::string> Files;  // the chosen names (one unless MultiSelect)
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A message box with the given buttons; returns the chosen button's modal result.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                         int helpCtx) = 0;
  // A message box with a caption and MB_* flags; returns the modal result.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // An information box with OK.
  virtual void ShowMessage(const std::string& text) = 0;
  // An input box; true with the new value on OK, false (value unchanged) on Cancel.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // File choosers; true when the user chose (request.Files and FileName filled).
  virtual bool OpenFileDialog(FileDialogRequest& request) = 0;
  virtual bool SaveFileDialog(FileDialogRequest& request) = 0;
  // A folder chooser; true with the folder in directory.
  virtual bool SelectDirectory(const std::string& caption, const std::string& root,
                               std::string& directory) = 0;
};

// What HeadlessDialogs was asked.
enum class DialogKind {
  MessageDlg,
  MessageBox,
  ShowMessage,
  InputQuery,
  OpenFile,
  SaveFile,
  SelectDirectory
};

struct DialogQuestion {
  DialogKind Kind = DialogKind::MessageDlg;
  std::string Text;     // message text, input prompt, chooser title or caption
  std::string Caption;  // MessageBox and InputQuery caption; folder chooser root
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons = 0;
  int HelpCtx = 0;
  int Answer = mrNone;  // the modal result given; for the others mrOk or mrCancel
};

// Answers without a window.  Scripted answers are taken first-in first-out;
// without one:
//   MessageDlg/MessageBox: the default answer when one is set and offered,
//     else OK when offered, else Yes, else the first offered button in the
//     order No, Cancel, Abort, Retry, Ignore, All, No to all, Yes to all;
//   ShowMessage: OK;  InputQuery, file and folder choosers: Cancel.
// A scripted answer is returned as pushed, even if the box does not offer it.
class HeadlessDialogs : public Dialogs {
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

  void PushAnswer(int modalResult);
  // The next InputQuery or SelectDirectory answers OK with this text;
  // std::nullopt answers Cancel.
  void PushInput(std::optional<std::string> text);
  // The next file chooser answers with these names; an empty list is Cancel.
  void PushFiles(std::vector<std::string> files);
  void SetDefaultAnswer(int modalResult);

  std::vector<DialogQuestion> Asked() const;
  void ClearAsked();
  // Scripted answers not used yet (answers + inputs + file lists).
  std::size_t Unanswered() const;

 private:
  int Answer(TMsgDlgButtons buttons);
  // The next scripted input: true with its text, false for Cancel or none.
  bool TakeInput(std::string& value);
  bool FileChooser(DialogKind kind, FileDialogRequest& request);
  void Log(DialogQuestion q);

  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<std::vector<std::string>> files_;
  int defaultAnswer_ = mrNone;
  std::vector<DialogQuestion> asked_;
};

// The dialogs of the run (HeadlessDialogs until app/ installs its own).
Dialogs& Dlg();
// Installs d (nullptr: a fresh HeadlessDialogs) and returns the previous one.
std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> d);
// Installs a fresh HeadlessDialogs and returns it (tests).
HeadlessDialogs& UseHeadlessDialogs();

}  // namespace qv
