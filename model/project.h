// The open project held outside the main window: the trees it is shown in,
// the lists that go with it, its unit list, topic-group list and settings,
// and the one wiring of a project object (THelpTopicFile) onto them.
//
// The program holds one for the main window, over the window's own trees and
// lists (TProject(TQuorvelForm&)); benchmarks, fuzz targets and tests hold
// one with trees and lists of its own (TProject()).  The unit list, the
// topic-group list and the settings are always the project's own.
#pragma once

#include <memory>

#include "model/helptopicfile.h"
#include "model/projectsettings.h"
#include "model/topicgroups.h"

namespace qv {

class TMessageLog;
class TOptionsForm;
class TProgressBar;
class TQuorvelForm;
class TStringList;
class TTreeView;

class TProject {
 public:
  // Trees, log, progress bar and lists of its own.
  TProject();
  // The given trees, with a log, progress bar and lists of its own.
  TProject(TTreeView& topics, TTreeView& hierarchy, TTreeView& contents);
  // The main window's trees, log, status progress bar and lists.
  explicit TProject(TQuorvelForm& window);
  ~TProject();
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  TTreeView& TopicsTreeView;
  TTreeView& HierarchyTree;
  TTreeView& ContentsTree;
  TMessageLog& ErrorLog;
  TProgressBar& ProgressBar;
  TStringList& SeeAlsoNames;  // every topic name, with its node
  TStringList& KeywordNames;
  TStringList& DeletedTopics;
  TStringList& HelpFiles;
  TStringList& ImportedFiles;
  TStringList& ImportedExampleFiles;

  TUnitList Units;
  TTopicGroupList TopicGroupList;
  TProjectSettings Settings;

 private:
  struct TOwnParts;
  explicit TProject(TOwnParts* own);
  TProject(TOwnParts* own, TTreeView& topics, TTreeView& hierarchy, TTreeView& contents);
  std::unique_ptr<TOwnParts> own_;
};

// Points `file` at the project's trees, log and lists (the progress bar is
// handed to LoadTopics; the settings are copied, not pointed at).
void AttachProject(THelpTopicFile& file, TProject& project);

// The options dialog's four "Files Created" choices (each a radio group and
// its Delphi, C++ and C# check boxes) into the settings, and back out.
void TakeFilesCreated(TProjectSettings& settings, const TOptionsForm& options);
void ShowFilesCreated(const TProjectSettings& settings, TOptionsForm& options);

}  // namespace qv
