// Import harness: imports source files and folders into an empty project,
// headless, through the real import worker, and prints one line of figures.
//
//   bench_import [--options default|comments] [--save OUT.tpc] [--log LOG.txt] PATH...
//
// Folders are searched recursively for the extensions the worker imports.
// Option sets: "default" is the program's defaults; "comments" (the default
// here, since a documentation tool runs with comments) is the defaults with
// "Ignore All Comments" off and the XmlDoc, JavaDoc and PasDoc modes on.
//
// Output (one line on stdout; `seconds` covers the import only):
//   options=NAME files=N bytes=N topics=N classes=N log_lines=N seconds=S peak_rss_kb=N
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "import/importthread.h"
#include "model/helptopicfile.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

using namespace qv;

int Usage() {
  std::fprintf(stderr,
               "usage: bench_import [--options default|comments] [--save OUT.tpc] [--log LOG.txt] "
               "PATH...\n");
  return 2;
}

// The files to import, in name order within each folder.
void Collect(const std::filesystem::path& path, std::vector<std::string>& out) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::vector<std::string> found;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && ImporterKindForFile(it->path().string()))
        found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  } else {
    out.push_back(path.string());  // a missing or unknown file is the worker's to report
  }
}

void ApplyOptionSet(const std::string& name) {
  TOptionsForm& o = *OptionsForm;
  o.AddDefaultTokens();
  if (name == "comments") {
    o.IgnoreAllComments.Checked = false;
    o.XmlDoc.Checked = true;
    o.JavaDoc.Checked = true;
    o.PasDoc.Checked = true;
  }
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

// What the main window does after an import (the class hierarchy rebuilt,
// the topic marks cleared) and then its save, with the real project writer.
// The imported files are recorded as the import command records them.
bool SaveProject(const std::string& fileName, const TStringList& fileList, TUnitList& units) {
  TQuorvelForm& w = *QuorvelForm;
  for (const std::string& f : fileList) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(f, ec).lexically_normal();
    const std::string name = ec ? f : full.string();
    if (w.ImportedFiles.IndexOf(name) < 0) w.ImportedFiles.Add(name);
  }
  {
    THelpTopicFile h;
    h.TopicsTreeView = &w.TopicsTreeView;
    h.HierarchyTree = &w.HierarchyTree;
    h.ErrorLog = &w.ErrorLog;
    h.ProgressBar = &w.StatusProgress;
    h.BuildClassHierarchy();
    h.ClearTopicMarks();
  }
  TTopicGroupList groups;
  THelpTopicFile f;
  f.TopicsTreeView = &w.TopicsTreeView;
  f.ContentsTree = &w.ContentsTree;
  f.ErrorLog = &w.ErrorLog;
  f.SeeAlsoNames = &w.SeeAlsoEdit.Items;
  f.KeywordNames = &w.KeyWordEdit.Items;
  f.DeletedTopics = &w.DeletedTopics;
  f.HelpFiles = &w.HelpFiles;
  f.ImportedFiles = &w.ImportedFiles;
  f.ImportedExampleFiles = &w.ImportedExampleFiles;
  f.TopicGroupList = &groups;
  f.Units = &units;
  // The settings a new project of the program has, and the output choices
  // the import has set.
  f.HelpTitle = w.HelpFileTitle.Text;
  f.HelpCopyright = w.HelpFileCopyright.Text;
  f.WinHelpTemplate = w.WinHelpTemplateName;
  f.HtmlTemplate = w.HtmlTemplateName;
  f.HtmlHelpTemplate = w.HtmlHelpTemplateName;
  f.ManualTemplate = w.ManualTemplateName;
  f.HtmlHelpVersion = w.HtmlHelpVersion;
  f.Charset = w.ProjectCharset;
  f.HelpLanguage = w.ProjectLanguage;
  f.VclVersionMask = w.VclVersionMask;
  f.DotNetVersionMask = w.DotNetVersionMask;
  const TOptionsForm& o = *OptionsForm;
  auto choice = [](const TRadioGroup& kind, const TCheckBox& d, const TCheckBox& c,
                   const TCheckBox& cs) {
    TFilesCreated r;
    r.Kind = static_cast<std::int8_t>(kind.ItemIndex);
    r.Delphi = d.Checked ? 1 : 0;
    r.Cpp = c.Checked ? 1 : 0;
    r.CSharp = cs.Checked ? 1 : 0;
    return r;
  };
  f.WinFilesCreated = choice(o.WinFilesCreated, o.WinDelphiCheck, o.WinCppCheck, o.WinCsCheck);
  f.HtmlHlpFilesCreated =
      choice(o.HtmlHlpFilesCreated, o.HtmlHlpDelphiCheck, o.HtmlHlpCppCheck, o.HtmlHlpCsCheck);
  f.HtmlFilesCreated = choice(o.HtmlFilesCreated, o.HtmlDelphiCheck, o.HtmlCppCheck, o.HtmlCsCheck);
  f.ManFilesCreated = choice(o.ManFilesCreated, o.ManDelphiCheck, o.ManCppCheck, o.ManCsCheck);
  if (!f.SaveTopics(fileName)) {
    std::fprintf(stderr, "bench_import: can't save %s\n", fileName.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string optionSet = "comments";
  std::string saveFile;
  std::string logFile;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--options") {
      if (!value(optionSet) || (optionSet != "default" && optionSet != "comments")) return Usage();
    } else if (arg == "--save") {
      if (!value(saveFile)) return Usage();
    } else if (arg == "--log") {
      if (!value(logFile)) return Usage();
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) return Usage();

  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  CreateGlobals();
  auto units = std::make_unique<TUnitList>();
  QuorvelForm->UnitList = units.get();
  ApplyOptionSet(optionSet);

  std::vector<std::string> files;
  for (const std::string& p : paths) Collect(p, files);
  TStringList fileList;
  long long bytes = 0;
  for (const std::string& f : files) {
    fileList.Add(f);
    const std::int64_t size = FileSize(f);
    if (size > 0) bytes += size;
  }

  const auto start = std::chrono::steady_clock::now();
  {
    TImportThread thread;
    SetupImportThread(thread, fileList, false);
    RunImport(thread);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool saveFailed = !saveFile.empty() && !SaveProject(saveFile, fileList, *units);

  int topics = 0;
  int classes = 0;
  for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr;
       n = n->GetNext()) {
    ++topics;
    if (const TSection* s = NodeSection(n); s != nullptr && s->Kind == KindClass) ++classes;
  }
  const int logLines = QuorvelForm->ErrorLog.Count();
  if (!logFile.empty() && !QuorvelForm->ErrorLog.Items().SaveToFile(logFile)) {
    std::fprintf(stderr, "bench_import: can't write %s: %s\n", logFile.c_str(),
                 LastFileError().c_str());
  }

  std::printf(
      "options=%s files=%zu bytes=%lld topics=%d classes=%d log_lines=%d seconds=%.3f "
      "peak_rss_kb=%ld\n",
      optionSet.c_str(), files.size(), bytes, topics, classes, logLines, seconds, PeakRssKb());

  QuorvelForm->UnitList = nullptr;
  DestroyGlobals();
  return saveFailed ? 1 : 0;
}
