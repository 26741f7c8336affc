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
// The per-user store of the main window (FormStorage1) keeps its placement,
// Qt's geometry and state of the window (hex), 74 component properties, the
// values "SelectedBullet", "SelectedTemplate" and "SelOutputTemplate", and
// the two recent lists, under "Software\Kestrane\QuorvelPro".
//
// GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/formstorage.h"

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

// The HTML export folder that the project's settings name (HtmlDirectory),
// resolved against the project's folder: true with `folder` set when it lies
// in that folder or under it, as the options dialog's label says.  A settings
// file travels with a shared project, so an absolute name elsewhere, a ".."
// that leads out, or a link that does is refused: false, with `error` set to
// the line to show.  (A folder the user names for one export, such as a
// script's HTMLDIR, is not checked here.)
bool ProjectExportFolder(const std::string& projectFileName, const std::string& htmlDirectory,
                         std::string& folder, std::string& error);

// --- The main window's stored settings --------------------------------------

struct TMainFormSettings {
  // The window's placement, and Qt's geometry and state of it as hex text;
  // app/ keeps them in step with the window.
  TFormPlacement Placement;
  std::string Geometry;
  std::string State;
  // The bullet chosen in the bullet menu (0 the first), the lines the menu is
  // built from ("caption~..."), and the chosen items of the template pickers.
  int SelectedBullet = 0;
  std::vector<std::string> BulletList;
  int SelectedTemplate = 0;
  int SelOutputTemplate = 0;
  // Stored properties that no headless state holds (the Qt window's pages,
  // sizes and tool buttons, commands not made yet), by value name, starting
  // at their design values.  A command row of that name, once it exists,
  // holds its check instead.
  std::map<std::string, std::string> Values;
  std::map<std::string, std::vector<std::string>> Lists;
  // Builds the bullet menu from the lines, checking the selected bullet.
  std::function<void(const std::vector<std::string>& lines, int selected)> BuildBulletMenu;
};
TMainFormSettings& MainFormSettings();

// The caption of a bullet menu item: the line's text before its first "~";
// empty for a line without one.
std::string BulletCaption(const std::string& line);

// The store itself, with its table of properties (made on first use).
TFormStorage& FormStorage1();
// Restores (when the window is first shown) and saves (when its close was
// accepted) every stored property; a failure is shown and the program goes on.
void RestoreMainFormStorage();
void SaveMainFormStorage();
// The store's hooks: after restoring (the bullet, the template pickers, the
// bullet menu, the language panels) and before saving (the three numbers).
void FormStorage1RestorePlacement();
void FormStorage1SavePlacement();

}  // namespace qv
