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
               "usage: bench_import [--options default|comments] [--save OUT.tpc] [--log LOG.txt] PATH...\n");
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
      if (it->is_regular_file(ec) && ImporterKindForFile(it->path().string())) found.push_back(it->path().string());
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
  if (!saveFile.empty()) {
    std::fprintf(stderr, "bench_import: --save needs the project writer, which this build does not have\n");
    return 2;
  }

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
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  int topics = 0;
  int classes = 0;
  for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    ++topics;
    if (const TSection* s = NodeSection(n); s != nullptr && s->Kind == KindClass) ++classes;
  }
  const int logLines = QuorvelForm->ErrorLog.Count();
  if (!logFile.empty() && !QuorvelForm->ErrorLog.Items().SaveToFile(logFile)) {
    std::fprintf(stderr, "bench_import: can't write %s: %s\n", logFile.c_str(), LastFileError().c_str());
  }

  std::printf("options=%s files=%zu bytes=%lld topics=%d classes=%d log_lines=%d seconds=%.3f peak_rss_kb=%ld\n",
              optionSet.c_str(), files.size(), bytes, topics, classes, logLines, seconds, PeakRssKb());

  QuorvelForm->UnitList = nullptr;
  DestroyGlobals();
  return 0;
}
