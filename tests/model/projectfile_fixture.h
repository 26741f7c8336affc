// An open project as the main window holds it (trees, lists, unit list,
// settings, log), loaded from and saved to project files through
// THelpTopicFile the way the main window drives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../platform/tempfolder.h"
#include "model/helptopicfile.h"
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

struct TpcProject : ProjectTrees {
  TMessageLog log;
  TProgressBar progress;
  TStringList seeAlso, keywords, deleted, helpFiles, imported, examples;
  TTopicGroupList groups;
  TUnitList units;
  THelpTopicFile settings;  // the project's settings between jobs
  int maxTopicId = 0;

  void Attach(THelpTopicFile& f) {
    f.TopicsTreeView = &topics;
    f.HierarchyTree = &hierarchy;
    f.ContentsTree = &contents;
    f.ErrorLog = &log;
    f.SeeAlsoNames = &seeAlso;
    f.KeywordNames = &keywords;
    f.DeletedTopics = &deleted;
    f.HelpFiles = &helpFiles;
    f.ImportedFiles = &imported;
    f.ImportedExampleFiles = &examples;
    f.TopicGroupList = &groups;
    f.Units = &units;
  }

  static void CopySettings(const THelpTopicFile& from, THelpTopicFile& to) {
    to.HelpTitle = from.HelpTitle;
    to.HelpCopyright = from.HelpCopyright;
    to.Citation = from.Citation;
    to.WindowSizes = from.WindowSizes;
    to.HtmlWindowSizes = from.HtmlWindowSizes;
    to.DefaultTopic = from.DefaultTopic;
    to.WinHelpTemplate = from.WinHelpTemplate;
    to.ManualTemplate = from.ManualTemplate;
    to.HtmlHelpTemplate = from.HtmlHelpTemplate;
    to.HtmlHelpVersion = from.HtmlHelpVersion;
    to.HtmlTemplate = from.HtmlTemplate;
    to.TemplateVars = from.TemplateVars;
    to.Footer = from.Footer;
    to.Charset = from.Charset;
    to.HelpLanguage = from.HelpLanguage;
    to.IgnoreNonSpacing = from.IgnoreNonSpacing;
    to.IgnoreSymbols = from.IgnoreSymbols;
    to.IndexSeparators = from.IndexSeparators;
    to.DontCompress = from.DontCompress;
    to.NoVclVersion = from.NoVclVersion;
    to.WinFilesCreated = from.WinFilesCreated;
    to.HtmlHlpFilesCreated = from.HtmlHlpFilesCreated;
    to.HtmlFilesCreated = from.HtmlFilesCreated;
    to.ManFilesCreated = from.ManFilesCreated;
    to.VclVersionMask = from.VclVersionMask;
    to.DotNetVersionMask = from.DotNetVersionMask;
  }

  // Loads `bytes` as a project file of folder `folder` (ending in "/").
  int LoadText(const std::string& bytes, bool clear = true, const std::string& folder = "/proj/") {
    if (clear) FontTable.ResetFontTable();
    THelpTopicFile f;
    Attach(f);
    CopySettings(settings, f);
    f.ProjectFolder = folder;
    f.Source = bytes;
    int errors = f.LoadTopics(&progress, &maxTopicId, clear);
    CopySettings(f, settings);
    return errors;
  }
  // Loads a file the way the program does: read piece by piece.
  int LoadFile(const std::string& path, bool clear = true) {
    if (clear) FontTable.ResetFontTable();
    THelpTopicFile f;
    Attach(f);
    CopySettings(settings, f);
    f.ProjectFolder = ExtractFilePath(path);
    EXPECT_TRUE(f.LoadSourceFromFile(path)) << path;
    int errors = f.LoadTopics(&progress, &maxTopicId, clear);
    CopySettings(f, settings);
    return errors;
  }

  bool Save(const std::string& path, bool selection = false) {
    THelpTopicFile f;
    Attach(f);
    CopySettings(settings, f);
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
