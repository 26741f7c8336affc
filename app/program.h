// The windows of one run, made in the program's order (main window, options
// and progress state, the progress dialog, the find dialog, the imported-files
// window) and freed in the opposite order.  The program's entry and the GUI
// check build the run through this one class.
//
// Needs the application object and the Qt hand-off (app/handoff.h) first.
#pragma once

#include <memory>

namespace qv {

class BusyDialog;
class Dialogs;
class MainWindow;
class TFileListForm;
class TFindDlg;
class TOpenProject;
class TOptionsDialogInstall;

class ProgramWindows {
 public:
  ProgramWindows();
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  MainWindow& Main() { return *main_; }
  BusyDialog& Busy() { return *busy_; }

 private:
  struct Globals {
    Globals();
    ~Globals();
  } globals_;
  std::unique_ptr<TOpenProject> lists_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<Dialogs> previousDialogs_;
  std::unique_ptr<BusyDialog> busy_;
  std::unique_ptr<TFindDlg> find_;
  std::unique_ptr<TFileListForm> fileList_;
  std::unique_ptr<TOptionsDialogInstall> options_;
};

}  // namespace qv
