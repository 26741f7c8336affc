// Sets of source files: the project lists of the development environments
// (a Delphi package ".dpk", an XML project ".bpk"), files dropped on the main
// window, and the imported-files dialog with its two commands.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Project lists

// The file names a project list names, as it names them, in the order met.
// A list whose first line begins with "package " is a Delphi package: each
// unit of its "contains" section (the section starts at a line beginning with
// "contains" and ends at the first line without " in '"), then the unit's
// ".h" or else ".hpp" header when one exists.  Any other list is XML: every
// empty element FILE (written <FILE .../>, not <FILE></FILE>) with a
// FILENAME ending in ".cpp", ".c" or ".pas" gives its existing ".h" or else
// ".hpp" header, then itself.  Existence is tested against the list's own
// folder.  The XML is read without network, DTD loading or entity
// expansion.  False with `error` set when the file cannot be read or the XML
// is malformed (nothing is to be written then).
bool CollectProjectFiles(const std::string& listFile, std::vector<std::string>& names,
                         std::string& error);

// Reads a project list and writes its names, lower-cased and sorted without
// regard to case (duplicates kept), one a line with CR LF, to
// "ProjectFiles.txt" in the list's folder.  A list that cannot be read, bad
// XML or a failed write shows the error in a box and writes nothing.
// Returns true when the file was written.
bool ReadProjectFileList(const std::string& listFile);

// ---------------------------------------------------------------------------
// Dropped files

enum class TDropAction { None, OpenProjectFile, RunScript, ReadProjectList, ImportSources };

struct TDrop {
  TDropAction Action = TDropAction::None;
  // The file to open, run or read; every dropped file for an import.
  std::vector<std::string> Files;
};

// What a drop does, by the first file's extension (letter case ignored):
// ".tpc" opens it, ".tpcc" runs it, ".bpk" or ".dpk" reads it as a project
// list (the other files are ignored), no extension does nothing, and any
// other extension imports every dropped file, in drop order, as sources.
TDrop dispatchDroppedFiles(const std::vector<std::string>& files);

// Carries out a drop: the project, script or list goes to the top of the
// project recent list first (a project after it was loaded).
void DropFiles(const std::vector<std::string>& files);

// ---------------------------------------------------------------------------
// The imported-files dialog (TFileListForm)

struct TFileListRequest {
  std::string Caption;        // "Remove Selected Files" or "Imported Files"
  std::string RemoveCaption;  // "Remove" or "Close"
  bool CancelVisible = true;
  std::vector<std::string> Files;  // sorted
  std::vector<int> Selected;       // out: indexes into Files, ascending
};

// How the dialog is shown: app/ shows a Qt dialog; tests answer from a
// script.  Returns the modal result (OK or Cancel).
class TFileListView {
 public:
  virtual ~TFileListView() = default;
  virtual int ShowModal(TFileListRequest& request) = 0;
};
// Not owned; null: nothing is shown and Remove File Contents changes nothing.
void SetFileListView(TFileListView* view);

inline constexpr char kListImportedFiles[] = "ListImportedFiles";
inline constexpr char kRemoveFileContents[] = "RemoveFileContents";

// Adds the two File menu rows (once).
void AddFileListActions();
// Both commands are enabled exactly while ImportedFiles is not empty.
void UpdateFileListActions();

// File > List Imported Files: the list with a Close button only.
void ListImportedFilesClick();

// File > Remove File Contents...: for each chosen file, in sorted order, the
// topics of its unit go: the unit's routines under "Globals" (its groups
// stay), and every top-level topic of the unit through its class hierarchy
// node, whose deletion takes the topic's other nodes with it.  Classes of
// other units derived from a removed class first move up to the removed
// class's hierarchy parent (or the top), so they stay.  The file leaves
// ImportedFiles and the project is marked modified.  Cancel, or nothing
// chosen, changes nothing.
void RemoveFileContentsClick();
// The removal for one file, without the dialog.
void RemoveFileContents(const std::string& file);

}  // namespace qv
