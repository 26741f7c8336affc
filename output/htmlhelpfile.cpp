#include "output/htmlhelpfile.h"

#include <stdexcept>

#include "platform/files.h"
#include "platform/i18n.h"

namespace qv {

THtmlFile::~THtmlFile() { TerminateAndWait(); }

int THtmlFile::GenerateSource() {
  if (!EngineFactory) throw std::runtime_error("no HTML template engine");
  const std::string folder = IncludeTrailingPathDelimiter(OutputFolder);
  ForceDirectories(folder);
  // The pass's own name keeps the language passes' pages apart.
  const std::string prefix = folder + ExtractFileName(ProjectFile);
  std::unique_ptr<THtmlExportEngine> engine = EngineFactory(*this);
  ThreadLog(_("Generating html files..."));
  engine->Generate(folder, prefix, TemplateName, LanguageMode);
  ThreadLog(_("... created html files"));
  return 0;
}

}  // namespace qv
