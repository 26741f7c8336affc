// The per-project settings file: a small INI file beside the project file
// ("Lib.tpc" -> "Lib.ini") that keeps what belongs to one project but not to
// the project file: the bookmarks, the selected topic, the HTML export folder
// and the sizes of the editor panels.
//
// Section "BookMarks": BookMark0 .. BookMark9, node paths (a key is removed
// when its bookmark is empty).  Section "Options": Selected, HtmlDirectory,
// PageHeight, TreeWidth, OverviewHeight, DelphiHeight, CppHeight, CsVisible,
// DelphiExHeight, CppExHeight.  Other sections and keys of the file are kept.
//
// GUI thread only.
#pragma once

#include <string>

namespace qv {

class TTreeNode;

// The texts of a node and of all its ancestors, from the top down, joined by
// "."; the class/topic tree finds the node again through FindTopicByPath.
std::string NodePath(const TTreeNode* node);

// The settings file of a project: the extension of the file-name part
// replaced by ".ini", or ".ini" appended when the name has none.
std::string ProjectOptionsFileName(const std::string& projectFileName);

// Writes the settings file of the open project (nothing without a name).  A
// file that may not be written (read-only) or whose write fails shows
// "Can't write to options file:" once and keeps nothing; the caller goes on.
void SaveProjectOptions();

// Reads the settings file into the window after a project was read.  With no
// project name (after a merge) or no file, every value takes its default:
// bookmarks and selection stay, the HTML folder is the project's folder (or
// empty without a name), and the layout is left as it is.
void LoadProjectOptions();

}  // namespace qv
