/*
 * Builds the windows of one run around the global objects and takes them down again. The
 * constructor makes the main window first, because the later windows and hooks are handed its
 * pointer, then publishes raw pointers and callbacks to the rest of the program. The destructor
 * withdraws those before it frees what they point to.
 */
#include "app/program.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/busydialog.h"
#include "app/commandviews.h"
#include "app/filelistform.h"
#include "app/finddlg.h"
#include "app/insertfieldfrm.h"
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "app/qtdialogs.h"
#include "app/scriptfilter.h"
#include "desk/commandscript.h"
#include "desk/projectlists.h"
#include "app/topicgroupsdlg.h"
#include "desk/mainform.h"
#include "desk/insertfield.h"
#include "desk/projectfile.h"
#include "desk/topicgroupsform.h"
#include "desk/webupdate.h"
#include "services/globals.h"

namespace qv {

// These run before and after everything else: globals_ is the first member, so it is constructed
// first and destroyed last, after the destructor's body.
ProgramWindows::Globals::Globals() { CreateGlobals(); }
ProgramWindows::Globals::~Globals() { DestroyGlobals(); }

ProgramWindows::ProgramWindows()
    : lists_(std::make_unique<TOpenProject>()),
      main_(std::make_unique<MainWindow>(*QuorvelForm)),
      previousDialogs_(SetDialogs(std::make_unique<QtDialogs>(main_.get()))),
      busy_(std::make_unique<BusyDialog>(*BusyForm, main_.get())),
      find_(std::make_unique<TFindDlg>(main_.get())),
      fileList_(std::make_unique<TFileListForm>(main_.get())),
      options_(std::make_unique<TOptionsDialogInstall>(main_.get())),
      scriptFilter_(std::make_unique<ScriptInputFilter>(*main_)),
      commandViews_(std::make_unique<CommandViews>(main_.get())) {
  FindDlg = find_.get();
  FileListForm = fileList_.get();
  SetFileListView(fileList_.get());
  BindScriptWindow(main_.get(), scriptFilter_.get());
  InstallTopicGroupsDialog(main_.get());
  InstallInsertFieldDialog(main_.get());
  // A downloaded update's folder opens without the GUI thread waiting.
  WebUpdateHooks().OpenFolder = [](const std::string& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
  };
}

ProgramWindows::~ProgramWindows() {
  // Replacing the hooks with empty values drops the callbacks installed for the main window while
  // that window still exists.
  TopicGroupsHooks() = TTopicGroupsHooks{};
  InsertFieldHooks() = TInsertFieldHooks{};
  BindScriptWindow(nullptr, nullptr);
  scriptFilter_.reset();
  SetFileListView(nullptr);
  FindDlg = nullptr;
  FileListForm = nullptr;
  // These go before main_: a Qt parent deletes the children it still has, and a unique_ptr holding
  // one would then delete it again.
  options_.reset();
  commandViews_.reset();
  fileList_.reset();
  find_.reset();
  busy_.reset();
  // Puts back the dialogs that were in use before this run.
  SetDialogs(std::move(previousDialogs_));
  DestroyMainForm();
  main_.reset();
  lists_.reset();
}

}  // namespace qv
