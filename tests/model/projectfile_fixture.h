// An open project (model/project.h) over test trees, loaded from and saved to
// project files through THelpTopicFile the way the main window drives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../platform/tempfolder.h"
#include "model/helptopicfile.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "projecttrees.h"
#include "services/quorvelform.h"

namespace qv::testing {

inline std::string Fixture(const std::string& name) {
  return std::string(QV_FIXTURES_DIR) + "/tpc/" + name;
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
  return bytes;
}

// The project over the trees of ProjectTrees, with the names the tests use.
struct TpcProject : ProjectTrees, TProject {
  TpcProject() : TProject(topics, hierarchy, contents) {}

  TMessageLog& log = ErrorLog;
  TProgressBar& progress = ProgressBar;
  TStringList& seeAlso = SeeAlsoNames;
  TStringList& keywords = KeywordNames;
  TStringList& deleted = DeletedTopics;
  TStringList& helpFiles = HelpFiles;
  TStringList& imported = ImportedFiles;
  TStringList& examples = ImportedExampleFiles;
  TTopicGroupList& groups = TopicGroupList;
  TUnitList& units = Units;
  TProjectSettings& settings = Settings;  // the project's settings between jobs
  int maxTopicId = 0;
  int fileVersion = 0;  // of the last file read

  // A project object pointed at the project, with its settings.
  void Attach(THelpTopicFile& f) {
    AttachProject(f, *this);
    f.Settings = Settings;
  }

  // Loads `bytes` as a project file of folder `folder` (ending in "/").
  int LoadText(const std::string& bytes, bool clear = true, const std::string& folder = "/proj/") {
    if (clear) FontTable.ResetFontTable();
    THelpTopicFile f;
    Attach(f);
    f.ProjectFolder = folder;
    f.Source = bytes;
    int errors = f.LoadTopics(&progress, &maxTopicId, clear);
    Settings = f.Settings;
    fileVersion = f.FileVersion;
    return errors;
  }
  // Loads a file the way the program does: read piece by piece.
  int LoadFile(const std::string& path, bool clear = true) {
    if (clear) FontTable.ResetFontTable();
    THelpTopicFile f;
    Attach(f);
    f.ProjectFolder = ExtractFilePath(path);
    EXPECT_TRUE(f.LoadSourceFromFile(path)) << path;
    int errors = f.LoadTopics(&progress, &maxTopicId, clear);
    Settings = f.Settings;
    fileVersion = f.FileVersion;
    return errors;
  }

  bool Save(const std::string& path, bool selection = false) {
    THelpTopicFile f;
    Attach(f);
    return selection ? f.SaveSelection(path) : f.SaveTopics(path);
  }
  // Saves into `folder` as "out.tpc" and returns the bytes written.
  std::string SaveText(const TempFolder& folder, const std::string& name = "out.tpc") {
    const std::string path = folder / name;
    EXPECT_TRUE(Save(path));
    return ReadBytes(path);
  }

  bool Logged(const std::string& line) const { return log.Items().IndexOf(line) >= 0; }
  std::string LogText() const { return log.Items().Text(); }
};

}  // namespace qv::testing
