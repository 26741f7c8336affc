/*
 * Runs an HTML export pass: GenerateSource prepares the output folder, gets an engine from
 * EngineFactory, lets it generate the pages and logs the outcome. THtmlTemplateEngine adapts
 * THelpHtmlTemplate to the THtmlExportEngine interface and feeds it the owner's trees, texts and
 * lists.
 */
#include "output/htmlhelpfile.h"

#include <stdexcept>

#include "model/misc.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "templates/htmltemplate.h"

namespace qv {

namespace {

class THtmlTemplateEngine final : public THtmlExportEngine {
 public:
  explicit THtmlTemplateEngine(THtmlFile& owner) : engine_(&owner) {
    THelpTemplateInputs in;
    in.TopicsTree = owner.TopicsTree;
    in.ContentsTree = owner.ContentsTree;
    in.HierarchyTree = owner.HierarchyTree;
    in.LogList = owner.Log;
    in.UnitList = owner.UnitList;
    in.ProjectTitle = owner.Title;
    in.ProjectCopyright = owner.Copyright;
    in.DefaultTopic = owner.DefaultTopic;
    in.TemplateVarsText = owner.TemplateVars;
    in.TopicGroupList = owner.TopicGroupList;
    in.FooterText = owner.Footer;
    const std::string projectFolder = ExtractFilePath(owner.ProjectFile);
    // A project file C:\Help\Demo.x gives the base folder C:\Help\, while a bare Demo.x has no
    // folder part and falls back to the output folder.
    in.BaseFolder =
        projectFolder.empty() ? IncludeTrailingPathDelimiter(owner.OutputFolder) : projectFolder;
    engine_.SetInputs(in);
    engine_.ShowAnchors = false;
    // The engine gets pointers to the owner's own lists, so the owner must outlive it and the
    // lists outlast the engine.
    engine_.DeleteList = &owner.DeleteList;
    engine_.WrittenPages = &owner.WrittenPages;
  }
  int Generate(const std::string& folder, const std::string& prefix,
               const std::string& templateName, TLanguageMode languageMode) override {
    return engine_.Generate(folder, prefix, templateName, languageMode);
  }

 private:
  THelpHtmlTemplate engine_;
};

}  // namespace

std::unique_ptr<THtmlExportEngine> MakeHtmlTemplateEngine(THtmlFile& owner) {
  return std::make_unique<THtmlTemplateEngine>(owner);
}

// Waiting here ends the pass while the members it uses still exist; a base class destructor would
// run only after they are gone.
THtmlFile::~THtmlFile() { TerminateAndWait(); }

int THtmlFile::GenerateSource() {
  if (!EngineFactory) throw std::runtime_error("no HTML template engine");
  // With output folder C:\Out and project file C:\Help\Demo.x, the prefix below becomes
  // C:\Out\Demo.x.
  const std::string folder = IncludeTrailingPathDelimiter(OutputFolder);
  ForceDirectories(folder);
  // The pass's own name keeps the language passes' pages apart.
  const std::string prefix = folder + ExtractFileName(ProjectFile);
  std::unique_ptr<THtmlExportEngine> engine = EngineFactory(*this);
  ThreadLog(_("Generating html files..."));
  const int errors = engine->Generate(folder, prefix, TemplateName, LanguageMode);
  engine.reset();
  if (errors == 0)
    ThreadLog(_("... created html files"));
  else
    ThreadLog(_("... html files created with errors: "), std::to_string(errors));
  return errors;
}

void THtmlFile::DeleteListedFiles() {
  // What the templates named for deletion goes once every page is written.
  DeleteListedFilesIn(OutputFolder);
}

}  // namespace qv
