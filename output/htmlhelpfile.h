// THtmlFile: the generation worker that exports the project as HTML pages
// through the template engine.  It runs the passes of THelpFile (one per
// selected language, or one combined or application-file pass; its starter
// passes no VCL version and never runs a compiler), and each pass hands the
// project to the engine with the output folder and the pass's name prefix.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "output/helpfile.h"
#include "templates/helptemplate.h"

namespace qv {

class THtmlFile;

// The template engine as an export pass drives it.  The factory below builds
// one for a pass with its inputs taken from the worker, its owner: the three
// trees, the message log, the unit list, the progress bar, the title,
// copyright and default topic, the topic groups, the template variables, the
// topic footer, anchors off, and the worker's DeleteList, to which templates
// may add files (deleted once every pass has run).
class THtmlExportEngine {
 public:
  virtual ~THtmlExportEngine() = default;
  // Expands the template set into pages named after `prefix` in `folder`
  // (which ends in a separator); reports its own progress and errors in the
  // message log and returns its error count, the pass's result.
  virtual int Generate(const std::string& folder, const std::string& prefix,
                       const std::string& templateName, TLanguageMode languageMode) = 0;
};

using THtmlEngineFactory = std::function<std::unique_ptr<THtmlExportEngine>(THtmlFile& owner)>;

// The real engine, the HTML flavour of the template engine, built with the
// owner's inputs as listed above; relative names in templates resolve against
// the folder of the owner's ProjectFile (the export folder when it has none).
// Every export worker starts with it as its EngineFactory.
std::unique_ptr<THtmlExportEngine> MakeHtmlTemplateEngine(THtmlFile& owner);

class THtmlFile : public THelpFile {
 public:
  THtmlFile() = default;
  ~THtmlFile() override;

  // Creates the output folder (with missing parents; a failure shows as the
  // engine's own errors), runs the engine for the pass and returns the
  // engine's error count, which the closing log line states too.  A worker
  // without an engine factory throws, which the pass reports.
  int GenerateSource() override;
  int FilterCompileLog(TStringList&) override { return 0; }
  void AfterCompile() override {}
  std::string FindCompiler(bool) override { return std::string(); }
  bool MakesHelpFile() const override { return false; }
  // Deletes what the templates named (files or masks inside the export
  // folder; whatever resolves outside it, through ".." or a symbolic link,
  // is refused with a log line), errors or not: the pages are written.
  void DeleteListedFiles() override;

  // Builds the engine of each pass (tests put a fake in before the start).
  THtmlEngineFactory EngineFactory = MakeHtmlTemplateEngine;
  // The pages the run's passes wrote: the real engine logs a page written twice.
  TWrittenPages WrittenPages;
};

}  // namespace qv
