// The Qt side of the import, generation and Help menu commands (desk/): the
// program's help window, the About box, the deleted-topics dialog, the report
// options dialog and the desktop's handler for files and addresses.  Made
// once with the main window and destroyed before it (the help window is a
// child window of it); installs itself into the commands' seams and takes
// itself out again when destroyed.
#pragma once

#include <memory>

class QWidget;

namespace qv {

class AboutBoxView;
class DeletedFormView;
class HelpBrowser;

class CommandViews {
 public:
  explicit CommandViews(QWidget* mainWindow);
  ~CommandViews();
  CommandViews(const CommandViews&) = delete;
  CommandViews& operator=(const CommandViews&) = delete;

  HelpBrowser& Help() { return *help_; }

 private:
  std::unique_ptr<HelpBrowser> help_;
  std::unique_ptr<AboutBoxView> about_;
  std::unique_ptr<DeletedFormView> deleted_;
};

}  // namespace qv
