// The main window's project file commands: New, Open, Merge Topic, Save,
// Save As, Save All, Export Class(es), the question about unsaved changes,
// and the two recent lists (projects, scripts and project lists; folders
// files were imported from).
//
// Loading and saving themselves are desk/projectfile.h.  Scripts and project
// lists are reached through MainFormHooks(); an unset hook is skipped.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "services/actions.h"

namespace qv {

// Action rows made here.
inline constexpr char kFileNewAction[] = "FileNewAction";
inline constexpr char kFileOpenAction[] = "FileOpenAction";
inline constexpr char kMergeTopic[] = "MergeTopic";
inline constexpr char kSaveAs[] = "SaveAs";
inline constexpr char kExportClassAction[] = "ExportClassAction";

// Adds the rows above and binds New, the per-project settings file and the
// language panels to the window's start-up and shutdown hooks (a hook that is
// already bound stays).  ConstructMainForm's step.
void RegisterProjectCommands();

// The two file choosers of the commands.
FileDialogRequest& OpenDialog();
FileDialogRequest& SaveDialog();

// When Save is enabled, asks "File not saved.\nDo you want to save?": Cancel
// gives true (abort), Yes saves and gives true when that save wrote nothing,
// No gives false.  With Save disabled it asks nothing and gives false.
bool AskSaveProject();

void NewTopicFileClick();
void FileLoadClick();
void MergeTopicClick();
// Save As: true ("cancelled") when nothing was written: the chooser was
// cancelled, the name was blank, or the write failed (the old name stays).
bool SaveTopicFileAs();
void SaveAsClick();
void FileSaveClick();
void SaveAllButtonClick();
void ExportClassActionExecute();
// Writes the selected class (or contents branch) to `fileName`; the
// project's own name, modified mark and commands stay as they were.
// Returns true when the file was written.
bool ExportSelection(const std::string& fileName);

// The project's character set becomes the one of the shared font table and
// of the controls that show topic text; ProjectModified stays as it was.
void ApplyProjectCharset();

// A project recent entry chosen (File > Re-Open or the Open drop-down).
void MRUManagerClick(const std::string& caption);
void LoadRecentItemClick(const std::string& caption);
// An import recent entry chosen.
void ImportMRUMgrClick(const std::string& caption);
// The drop-down captions: plain file names for projects; "&1 folder"... for
// import folders, newest first.
std::vector<std::string> LoadRecentCaptions(const TRecentList& list);
std::vector<std::string> ImportRecentCaptions(const TRecentList& list);

}  // namespace qv
