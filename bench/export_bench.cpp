// Export harness: loads a project file and exports it as HTML pages with a
// template set, headless, the engine on a worker thread while this thread
// pumps the hand-off, and prints one line of figures.
//
//   export_bench [--templates ROOT] [--set NAME] [--mode 0|1|2|4|6] [--log LOG.txt]
//                PROJECT.tpc OUTDIR
//
// The set defaults to the project's HTML template set, the mode to 0.  The
// pages are named after the project (plus "d", "b" or "s" in modes 0, 1 and
// 6, as the export's language passes name them).
//
// Output (one line on stdout; `seconds` covers Generate only; pages and bytes
// are the files and bytes found under OUTDIR afterwards; errors are the
// engine's count: pages that could not be written, pictures that could not be
// found or written, a missing default topic):
//   pages=N bytes=N seconds=S peak_rss_kb=N errors=N log_lines=N
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/helptopicfile.h"
#include "model/misc.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/stringlist.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/quorvelform.h"
#include "templates/htmltemplate.h"

namespace {

using namespace qv;

int Usage() {
  std::fprintf(stderr,
               "usage: export_bench [--templates ROOT] [--set NAME] [--mode 0|1|2|4|6] "
               "[--log LOG.txt] PROJECT.tpc OUTDIR\n");
  return 2;
}

// The export pass of one mode on its own thread.
class ExportThread : public TThread {
 public:
  ExportThread(TProject& project, std::string folder, std::string pageBase, std::string set,
               std::uint8_t mode, std::string baseFolder)
      : project_(project),
        folder_(std::move(folder)),
        pageBase_(std::move(pageBase)),
        set_(std::move(set)),
        mode_(mode),
        baseFolder_(std::move(baseFolder)) {}

  int Errors = 0;
  double Seconds = 0;

 protected:
  void Execute() override {
    ForceDirectories(folder_);
    THelpHtmlTemplate engine(this);
    THelpTemplateInputs in;
    in.TopicsTree = &project_.TopicsTreeView;
    in.ContentsTree = &project_.ContentsTree;
    in.HierarchyTree = &project_.HierarchyTree;
    in.LogList = &project_.ErrorLog;
    in.UnitList = &project_.Units;
    in.ProjectTitle = project_.Settings.HelpTitle;
    in.ProjectCopyright = project_.Settings.HelpCopyright;
    in.DefaultTopic = project_.Settings.DefaultTopic;
    in.TemplateVarsText = project_.Settings.TemplateVars;
    in.TopicGroupList = &project_.TopicGroupList;
    in.FooterText = project_.Settings.Footer;
    in.BaseFolder = baseFolder_;
    engine.SetInputs(in);
    engine.ShowAnchors = false;
    engine.DeleteList = &deleteList_;  // recorded, never processed
    Log(_("Generating html files..."));
    const auto t0 = std::chrono::steady_clock::now();
    Errors = engine.Generate(folder_ + "/", folder_ + "/" + pageBase_, set_, mode_);
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The closing line the export worker writes.
    if (Errors == 0)
      Log(_("... created html files"));
    else
      Log(_("... html files created with errors: ") + std::to_string(Errors));
  }

 private:
  void Log(const std::string& line) {
    Synchronize([&] { project_.ErrorLog.Add(line); });
  }

  TProject& project_;
  std::string folder_;
  std::string pageBase_;
  std::string set_;
  std::uint8_t mode_;
  std::string baseFolder_;
  TStringList deleteList_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string templates;
  std::string set;
  std::string logFile;
  int mode = 0;
  std::string positional[2];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--templates" && hasValue) {
      templates = argv[++i];
    } else if (arg == "--set" && hasValue) {
      set = argv[++i];
    } else if (arg == "--log" && hasValue) {
      logFile = argv[++i];
    } else if (arg == "--mode" && hasValue) {
      mode = StrToIntDef(argv[++i], -1);
      if (mode != 0 && mode != 1 && mode != 2 && mode != 4 && mode != 6) return Usage();
    } else if (!arg.starts_with("--") && count < 2) {
      positional[count++] = arg;
    } else {
      return Usage();
    }
  }
  if (count != 2) return Usage();
  if (!templates.empty())
    setenv("QUORVELTEMPLATES",
           IncludeTrailingPathDelimiter(std::filesystem::absolute(templates).string()).c_str(), 1);

  const std::string projectPath = std::filesystem::absolute(positional[0]).string();
  const std::string outDir = std::filesystem::absolute(positional[1]).lexically_normal().string();
  TProject project;
  THelpTopicFile file;
  AttachProject(file, project);
  file.ProjectFolder = ExtractFilePath(projectPath);
  if (!file.LoadSourceFromFile(projectPath)) {
    std::fprintf(stderr, "export_bench: can't read %s: %s\n", projectPath.c_str(),
                 LastFileError().c_str());
    return 1;
  }
  int highest = 0;
  FontTable.ResetFontTable();
  file.LoadTopics(&project.ProgressBar, &highest, true);
  project.Settings = file.Settings;
  if (set.empty()) set = project.Settings.HtmlTemplate;

  std::string base = ChangeFileExt(ExtractFileName(projectPath), "");
  if (mode == 0) base += "d";
  if (mode == 1) base += "b";
  if (mode == 6) base += "s";

  ExportThread worker(project, outDir, base, set, static_cast<std::uint8_t>(mode),
                      ExtractFilePath(projectPath));
  worker.Start();
  worker.WaitFor();

  long long pages = 0;
  long long bytes = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(outDir, ec)) {
    if (!entry.is_regular_file()) continue;
    ++pages;
    bytes += static_cast<long long>(entry.file_size());
  }
  if (!logFile.empty()) {
    TStringList lines;
    for (int i = 0; i < project.ErrorLog.Count(); ++i) lines.Add(project.ErrorLog.Line(i));
    lines.SaveToFile(logFile);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("pages=%lld bytes=%lld seconds=%.3f peak_rss_kb=%ld errors=%d log_lines=%d\n", pages,
              bytes, worker.Seconds, usage.ru_maxrss, worker.Errors, project.ErrorLog.Count());
  return 0;
}
