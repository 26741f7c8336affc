// Loading and saving the open project: what the main window does around the
// project object (THelpTopicFile) when it opens, merges or saves a project
// file, and the program's command line.
//
// These run on the GUI thread against the main window's state (QuorvelForm),
// the options dialog (OptionsForm) and the run's open project below.
#pragma once

#include <string>
#include <vector>

#include "model/project.h"

namespace qv {

// The open project of the run, over the main window's trees and lists, with
// its unit list, topic group list and settings.  One for the run, made right
// after the main window and freed before it; while it lives, QuorvelForm's
// Project and UnitList slots point at it and its units, and so does the
// global OpenProject.
class TOpenProject : public TProject {
 public:
  TOpenProject();
  ~TOpenProject();
};

// The run's open project (null when none exists).
extern TOpenProject* OpenProject;

// Opens a project (clear) or merges another project file into the open one
// (!clear).  Opening first asks about unsaved changes (Cancel, or a save that
// wrote nothing, stops it) and writes the per-project settings of the project
// left; a load that succeeded reads the new one's.  The current folder
// becomes the file's folder and the project's name is kept as a full path.
// A missing file logs "Couldn't find file: ".  A file that cannot be read, or
// fails part-way, logs "Error loading file: ", and the project is left
// without a name and modified: the trees keep what was read, and no Save
// writes it over the file it came from.  After a merge the project has no
// name and is modified.  Returns true when the file was read.
bool LoadTopicFile(const std::string& fileName, bool clear);

// Saves the whole project, or only the selection, to ProjectFileName (a
// project without a name goes through Save As).  The selected topic is left
// and selected again first, so that its editors are stored.  Saving the whole
// project clears ProjectModified; saving the selection (Export Class) leaves
// it.  Returns "cancelled": true when nothing was written (Save As cancelled,
// or the write failed: the writer has shown its error box, the log says
// "Can't save file: " with the reason and the project stays modified), so a
// command that asked for this save stops.
bool SaveTopicFile(bool selection);

}  // namespace qv
