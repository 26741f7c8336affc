// The main window's commands that turn the project into output and show it:
// WinHelp generation and the view of the compiled file, HTML export and the
// view of its contents page, the VCL and .NET version choices, the two
// generation switches, the missing-section report and Save Hierarchy.
//
// Command scripts run the same operations (all take no window):
//
//     CompileButtonClick();          // GENERATE: WinHelp behind the progress dialog
//     ExportHtml("/out/Web");        // EXPORT_HTML into that folder
//     ReportClick();                 // the missing-section report
//     GenerateState().ScriptTemplate = "Plain";   // TEMPLATE= for both starters
//
// A Cancel on the progress dialog shows in BusyForm->Cancelled(), which
// scripts read after each line.  The viewers start detached, never through a
// shell; tests replace the runner and the desktop opener below.
//
// GUI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "output/hlpreport.h"
#include "platform/dialogs.h"

namespace qv {

class THelpFile;

// Names of the action rows made here.
inline constexpr char kGenWinHelpAction[] = "GenWinHelpAction";
inline constexpr char kFileExportHtmlAction[] = "FileExportHtmlAction";
inline constexpr char kViewHtmlAction[] = "ViewHtmlAction";
inline constexpr char kHelpButton[] = "HelpButton";
inline constexpr char kDontRunCompiler[] = "DontRunCompiler";
inline constexpr char kViewHelpAfterCompile[] = "ViewHelpAfterCompile";
inline constexpr char kReport[] = "Report";
inline constexpr char kSaveVCLhierarchy[] = "SaveVCLhierarchy";
// The view choice: the help button's drop-down and its twins in the Help menu.
inline constexpr char kViewHelpBcb[] = "ViewHelpBcb";
inline constexpr char kViewHelpDelphi[] = "ViewHelpDelphi";
inline constexpr char kViewHelpCs[] = "ViewHelpCs";
inline constexpr char kViewHelpNormal[] = "ViewHelpNormal";
inline constexpr char kViewHelpCombined[] = "ViewHelpCombined";
inline constexpr char kViewHelpBcb1[] = "ViewHelpBCB1";
inline constexpr char kViewHelpDelphi1[] = "ViewHelpDelphi1";
inline constexpr char kViewHelpCs1[] = "ViewHelpCs1";
inline constexpr char kViewHelpNormal1[] = "ViewHelpNormal1";
inline constexpr char kViewHelpCombined1[] = "ViewHelpCombined1";
inline constexpr char kHelpPopup[] = "HelpPopup";

// The per-user value naming the WinHelp viewer: a program and its arguments
// (double quotes group words); "%f" stands for the help file, "%k" for the
// keyword.  Without "%f" the file is the last argument.
inline constexpr char kWinHelpViewerValue[] = "WinHelpViewer";

struct TGenerateState {
  // A WinHelp generation has ended since start-up and no export or
  // generation has started since: viewing the help file does nothing else.
  bool HelpGenerated = false;
  // A command script's TEMPLATE=: both starters use this set while it is
  // not empty.
  std::string ScriptTemplate;
};
TGenerateState& GenerateState();

// Adds the rows, each with its command, and binds F9, the version items and
// the hint refresh of the window's activation.
void RegisterGenerateCommands();
// WinHelp Files and Report become usable (after a project was loaded or
// sources were imported).
void EnableGenerateCommands();

// --- Seams.
// Starts a viewer detached: "" when it started, else why not.
using TViewerRunner =
    std::function<std::string(const std::string& program, const std::vector<std::string>& args)>;
TViewerRunner& ViewerRunner();  // default: StartDetached
// Opens a file or address with the desktop's handler: "" when it did.
using TDesktopOpener = std::function<std::string(const std::string& target)>;
TDesktopOpener& DesktopOpener();  // default: xdg-open, detached
// Runs on every generation worker right after it was made (tests put fake
// writers or an engine in).
std::function<void(THelpFile&)>& GenerationWorkerHook();
// The report options dialog: the choices when the user chose OK, none for
// Cancel.  Unset (scripts): the stored choices, as if OK was chosen.
std::function<std::optional<TReportOptions>()>& ReportOptionsDialog();

// --- Commands.
void CompileButtonClick();
// `sender` is the help button or one of the ten view items.
void HelpButtonClick(const std::string& sender = kHelpButton);
void UpdateCompileButtonHint();
void UpdateHelpButtonHint();
void FileExportHtmlActionExecute();
void ExportHtml(const std::string& folder);
void ViewHtmlActionExecute();
void DontRunCompilerClick();
void ViewHelpAfterCompileClick();
// Syncs the version items' ticks with the project's masks (menu opening).
void VCLversionShowClick();
void DotNetVersionsClick();
void VCLversionClick(int tag);
void DotNetVersionClick(int tag);
void ReportClick();
// Writes the project's class hierarchy as "HierarchyX.trv" into the user's
// data folder; returns the path when it was written.
std::optional<std::string> SaveVCLhierarchyClick();
FileDialogRequest& ReportSaveDialog();

// The compiled file the view choice names for the open project.
std::string HelpFileToView();
// Shows a WinHelp file's contents, or the topic of `keyword`, in the viewer.
void ShowWinHelp(const std::string& file, const std::string& keyword = {});
// Whether an export folder names a folder of its own (holds "/", "\" or a
// drive) rather than one inside the project's folder.
bool HasFolderPart(const std::string& folder);

}  // namespace qv
