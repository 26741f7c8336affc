// The main window's commands that bring source code into the project: Import
// Files, Import Example Files, Re-Import Files, the shared import operation
// ImportFiles, and the two views of what an import left alone: Topics Not
// Imported and the Permanently Deleted Topics dialog (desk/deletedform.h).
//
// ImportFiles is also what dropped files and the command scripts' IMPORT and
// REIMPORT lines run:
//
//     bool cancelled = ImportFiles({"/src/Comps.pas", "/src/Grids.pas"}, false);
//
// It commits the shown topic, runs the import worker behind the progress
// dialog, then (after a Cancel too) rebuilds the class hierarchy, refreshes
// the topic-name lists, selects the topic that was shown again when the
// import left it alive (a weak handle: else nothing is selected and the
// editors are cleared) and marks the project modified.  The result is true
// when the user cancelled; a script then stops.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/importthread.h"
#include "platform/dialogs.h"

namespace qv {

// Names of the action rows made here.
inline constexpr char kFileImportAction[] = "FileImportAction";
inline constexpr char kImportExampleFiles[] = "ImportExampleFiles";
inline constexpr char kReImportFiles[] = "ReImportFiles";
inline constexpr char kImportHierarchyOnly[] = "ImportHierarchyOnly";
inline constexpr char kImportSDKHierarchyOnly[] = "ImportSDKHierarchyOnly";
inline constexpr char kTopicsNotImported[] = "TopicsNotImported";
inline constexpr char kViewDeletedTopics[] = "ViewDeletedTopics";
// Rows of other commands that an import enables when they exist.
inline constexpr char kFindTopicId[] = "FindTopicId";

// Adds the import rows to the window's action table, each with its command.
void RegisterImportCommands();

// The importers an import run uses; empty: the program's own.  Tests put
// fakes here.
TImporterFactory& ImportCommandImporters();

// The chooser of Import Files (title "Import Pascal / C++ Header files").
FileDialogRequest& ImportDialog();

// File > Import Files and Import Example Files: the chosen files are imported
// (their folder becomes the choosers' folder and tops the import recent list).
void ImportHeaderMenuClick();
void ImportExampleFilesClick();
// Imports again every file of ImportedFiles, then every file of
// ImportedExampleFiles: two runs, always, also after a Cancel or with an
// empty list.
void ReImportFilesClick();

// Imports `files` (as examples when `examples`); true when cancelled.
bool ImportFiles(const std::vector<std::string>& files, bool examples);

// Whether a class/topic tree node at level 0 or 2 was matched by no import
// since the project was loaded or created.
bool AnyTopicNotImported();
// The same, only for topics of the units of `files` (a topic's unit, or its
// class's, names its file, or an import of this project's life read that unit): what the
// note after an import counts, so that topics of files not read this time,
// and topics the author made, never raise it.
bool AnyTopicOfFilesNotImported(const std::vector<std::string>& files);
// Logs those topics, or "No topics not imported".
void TopicsNotImportedClick();
// Shows the Permanently Deleted Topics dialog; its changes mark the project
// modified.
void ViewDeletedTopicsClick();

// The two "hierarchy only" menu ticks: one radio group, at most one checked.
void ImportHierarchyOnlyClick();
void ImportSDKHierarchyOnlyClick();

}  // namespace qv
