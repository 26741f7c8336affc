// Import harness: imports source files and folders into an empty project,
// headless, through the real import worker, and prints one line of figures.
//
//   import_bench [--options SET] [--save OUT.tpc] [--log LOG.txt] [--topics TOPICS.txt] PATH...
//
// --topics writes the path of every topic ("Class.Methods.name"), one a line.
//
// Folders are searched recursively for the extensions the worker imports.
// Option sets are what a user can choose in the options dialog (at most one
// documentation mode, with the comment position that mode is written for);
// the usage text lists them (kOptionSets below).
//
// The C++ speed figures are taken on the Qt 6 development headers (flat
// folders of headers; Q=/usr/include/x86_64-linux-gnu/qt6):
//   Qt Core and Widgets, 353 headers, 2,759,142 bytes:
//     import_bench $Q/QtCore $Q/QtWidgets
//   a GUI library of about 400 headers and 4.4 MB (406 headers, 4,395,008
//   bytes), listed by
//     find $Q/QtCore $Q/QtGui $Q/QtNetwork $Q/QtConcurrent -type f -name '*.h'
//   and imported as
//     import_bench $Q/QtCore $Q/QtGui $Q/QtNetwork $Q/QtConcurrent
//
// The cost of a global name's overloads is taken on a generated header
// (bench/overloads_header.sh 5000 /tmp/overloads.h; import_bench /tmp/overloads.h).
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
#include "model/project.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

using namespace qv;

// The option sets: each is the program's defaults and then its own changes.
struct OptionSet {
  const char* name;
  const char* what;               // for the usage text
  bool comments;                  // "Ignore All Comments" off
  TCheckBox TOptionsForm::*mode;  // the one documentation mode, or none
  int commentPos;                 // 0 before declarations, 1 after
};
const OptionSet kOptionSets[] = {
    {"default", "the program's defaults: comments ignored", false, nullptr, 1},
    {"xmldoc", "comments imported, XmlDoc mode, comments before declarations", true,
     &TOptionsForm::XmlDoc, 0},
    {"javadoc", "comments imported, JavaDoc mode, comments before declarations", true,
     &TOptionsForm::JavaDoc, 0},
    {"pasdoc", "comments imported, PasDoc mode, comments before declarations", true,
     &TOptionsForm::PasDoc, 0},
    // The documentation-comment form both Delphi and C++Builder define.
    {"comments", "the same as xmldoc (the default set)", true, &TOptionsForm::XmlDoc, 0},
};
constexpr const char* kDefaultOptionSet = "comments";

const OptionSet* FindOptionSet(const std::string& name) {
  for (const OptionSet& set : kOptionSets)
    if (name == set.name) return &set;
  return nullptr;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: import_bench [--options SET] [--save OUT.tpc] [--log LOG.txt] [--topics FILE] "
      "PATH...\n"
      "option sets (default: %s):\n",
      kDefaultOptionSet);
  for (const OptionSet& set : kOptionSets) std::fprintf(stderr, "  %-9s %s\n", set.name, set.what);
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

void ApplyOptionSet(const OptionSet& set) {
  TOptionsForm& o = *OptionsForm;
  o.AddDefaultTokens();
  o.IgnoreAllComments.Checked = !set.comments;
  if (set.mode != nullptr) (o.*set.mode).Checked = true;
  o.CommentPos.ItemIndex = set.commentPos;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

// What the main window does after an import (the class hierarchy rebuilt,
// the topic marks cleared) and then its save, with the real project writer.
// The imported files are recorded as the import command records them.  A
// failed save is told on stderr with the file layer's reason.
bool SaveProject(const std::string& fileName, const TStringList& fileList, TProject& project) {
  for (const std::string& f : fileList) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(f, ec).lexically_normal();
    const std::string name = ec ? f : full.string();
    if (project.ImportedFiles.IndexOf(name) < 0) project.ImportedFiles.Add(name);
  }
  {
    THelpTopicFile h;
    AttachProject(h, project);
    h.ProgressBar = &project.ProgressBar;
    h.BuildClassHierarchy();
    h.ClearTopicMarks();
  }
  THelpTopicFile f;
  AttachProject(f, project);
  f.HierarchyTree = nullptr;  // a save needs no class hierarchy
  // The settings of a new project, with the output choices the import has set.
  f.Settings = project.Settings;
  TakeFilesCreated(f.Settings, *OptionsForm);
  if (!f.SaveTopics(fileName)) {
    std::fprintf(stderr, "import_bench: can't save %s: %s\n", fileName.c_str(),
                 f.SaveError.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string optionSet = kDefaultOptionSet;
  std::string saveFile;
  std::string logFile;
  std::string topicsFile;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--options") {
      if (!value(optionSet) || FindOptionSet(optionSet) == nullptr) return Usage();
    } else if (arg == "--save") {
      if (!value(saveFile)) return Usage();
    } else if (arg == "--log") {
      if (!value(logFile)) return Usage();
    } else if (arg == "--topics") {
      if (!value(topicsFile)) return Usage();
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
  auto project = std::make_unique<TProject>(*QuorvelForm);
  QuorvelForm->UnitList = &project->Units;
  QuorvelForm->Project = project.get();
  ApplyOptionSet(*FindOptionSet(optionSet));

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
  const bool saveFailed = !saveFile.empty() && !SaveProject(saveFile, fileList, *project);

  int topics = 0;
  int classes = 0;
  for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr;
       n = n->GetNext()) {
    ++topics;
    if (const TSection* s = NodeSection(n); s != nullptr && s->Kind == KindClass) ++classes;
  }
  const int logLines = QuorvelForm->ErrorLog.Count();
  if (!topicsFile.empty()) {
    TStringList lines;
    for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr;
         n = n->GetNext()) {
      std::string path = n->Text();
      for (const TTreeNode* p = n->Parent(); p != nullptr; p = p->Parent())
        path = p->Text() + "." + path;
      lines.Add(path);
    }
    if (!lines.SaveToFile(topicsFile))
      std::fprintf(stderr, "import_bench: can't write %s: %s\n", topicsFile.c_str(),
                   LastFileError().c_str());
  }
  if (!logFile.empty() && !QuorvelForm->ErrorLog.Items().SaveToFile(logFile)) {
    std::fprintf(stderr, "import_bench: can't write %s: %s\n", logFile.c_str(),
                 LastFileError().c_str());
  }

  std::printf(
      "options=%s files=%zu bytes=%lld topics=%d classes=%d log_lines=%d seconds=%.3f "
      "peak_rss_kb=%ld\n",
      optionSet.c_str(), files.size(), bytes, topics, classes, logLines, seconds, PeakRssKb());

  QuorvelForm->UnitList = nullptr;
  QuorvelForm->Project = nullptr;
  project.reset();
  DestroyGlobals();
  return saveFailed ? 1 : 0;
}
