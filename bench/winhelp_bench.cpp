// winhelp_bench [--mode 2|3|4] [--langs d,b,s] [--versions 7] [--data DIR] --out DIR PROJECT.tpc
//
// A whole WinHelp generation, headless: loads the project with the project
// reader, writes every pass's sources into DIR through TWinHelpFile without
// running the help compiler, and prints one line:
//
//   topics=N passes=N files=N bytes=N log_lines=N errors=N load_s=S generate_s=S peak_rss_kb=N
//
// --mode: 2 application file, 3 one file per language, 4 combined (default);
// --langs: the languages of mode 3 (d Delphi, b C++, s C#; default d);
// --versions: comma-separated VCL versions (default 7);
// --data: the folder of the reference hierarchies and bitmaps.
// A harness with a stable interface (CI runs it on a small project).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/vclhierarchy.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "output/helpfile.h"
#include "output/winhelpfile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/quorvelform.h"

namespace {

using namespace qv;

int Usage() {
  std::fprintf(stderr,
               "usage: winhelp_bench [--mode 2|3|4] [--langs d,b,s] [--versions 7] [--data DIR] "
               "--out DIR PROJECT.tpc\n");
  return 2;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  int mode = kModeCombined;
  std::string langs = "d";
  std::string versions = "7";
  std::string data;
  std::string out;
  std::string project;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--mode" && hasValue) {
      if (!ParseInt(argv[++i], mode) ||
          (mode != kModeApplication && mode != kModePerLanguage && mode != kModeCombined))
        return Usage();
    } else if (a == "--langs" && hasValue) {
      langs = argv[++i];
    } else if (a == "--versions" && hasValue) {
      versions = argv[++i];
    } else if (a == "--data" && hasValue) {
      data = argv[++i];
    } else if (a == "--out" && hasValue) {
      out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && project.empty()) {
      project = a;
    } else {
      return Usage();
    }
  }
  if (out.empty() || project.empty()) return Usage();

  std::uint32_t mask = 0;
  {
    std::size_t pos = 0;
    while (pos <= versions.size()) {
      const std::size_t comma = versions.find(',', pos);
      const std::string v =
          versions.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      int n = 0;
      if (!ParseInt(v, n) || n < 1 || n > 31) return Usage();
      mask |= 1u << n;
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }

  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  if (!data.empty()) SetDataFolder(data.back() == '/' ? data : data + "/");
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  const std::string outDir = std::filesystem::absolute(out).string() + "/";
  const std::string projectPath = std::filesystem::absolute(project).string();

  TProject p;
  p.TopicsTreeView.SetSortType(stBoth);
  p.HierarchyTree.SetSortType(stBoth);
  auto t0 = std::chrono::steady_clock::now();
  {
    THelpTopicFile f;
    AttachProject(f, p);
    f.Settings = p.Settings;
    f.ProjectFolder = ExtractFilePath(projectPath);
    if (!f.LoadSourceFromFile(projectPath)) {
      std::fprintf(stderr, "winhelp_bench: can't read %s: %s\n", projectPath.c_str(),
                   LastFileError().c_str());
      return 1;
    }
    int highest = 0;
    FontTable.ResetFontTable();
    f.LoadTopics(&p.ProgressBar, &highest, true);
    p.Settings = f.Settings;
  }
  const double load = Seconds(t0);

  // The reference hierarchies of the passes load into a tree of their own.
  TTreeView reference{"VclHierarchyTree"};
  ClassHierarchy.Tree = &reference;

  TMessageLog log;
  GenerationSetup s;
  s.ProjectFile = outDir + ExtractFileName(projectPath);
  s.TemplateName = "Normal";
  s.LanguageMode = static_cast<std::uint8_t>(mode);
  s.VclVersionMask = mask;
  s.TopicsTree = &p.TopicsTreeView;
  s.ContentsTree = &p.ContentsTree;
  s.HierarchyTree = &p.HierarchyTree;
  s.Log = &log;
  s.UnitList = &p.Units;
  s.Title = p.Settings.HelpTitle;
  s.DefaultTopic = p.Settings.DefaultTopic;
  s.Copyright = p.Settings.HelpCopyright;
  s.Citation = p.Settings.Citation;
  s.WindowDefinitions = p.Settings.WindowSizes;
  s.TemplateVars = p.Settings.TemplateVars;
  s.Footer = p.Settings.Footer;
  s.DontRunCompiler = true;
  s.HelpFiles = &p.HelpFiles;
  s.TopicGroupList = &p.TopicGroupList;
  s.Charset = p.Settings.Charset;
  s.HelpLanguage = p.Settings.HelpLanguage;
  s.IgnoreNonSpacing = p.Settings.IgnoreNonSpacing;
  s.IgnoreSymbols = p.Settings.IgnoreSymbols;
  s.IndexSeparators = p.Settings.IndexSeparators;
  s.DontCompress = p.Settings.DontCompress;
  s.WantDelphi = langs.find('d') != std::string::npos;
  s.WantCpp = langs.find('b') != std::string::npos;
  s.WantCSharp = langs.find('s') != std::string::npos;

  t0 = std::chrono::steady_clock::now();
  TWinHelpFile worker;
  worker.Setup(s);
  worker.Start();
  worker.WaitFor();
  const double generate = Seconds(t0);

  int topics = 0;
  for (TTreeNode* x = p.TopicsTreeView.Items.GetFirstNode(); x != nullptr; x = x->GetNext())
    if (x->Level() != 1) ++topics;
  int passes = 0, files = 0;
  long long bytes = 0;
  for (const auto& e : std::filesystem::directory_iterator(outDir, ec)) {
    if (!e.is_regular_file()) continue;
    ++files;
    bytes += static_cast<long long>(e.file_size());
    if (e.path().extension() == ".hpj") ++passes;
  }
  std::printf(
      "topics=%d passes=%d files=%d bytes=%lld log_lines=%d errors=%d load_s=%.3f "
      "generate_s=%.3f peak_rss_kb=%ld\n",
      topics, passes, files, bytes, log.Count(), worker.ErrorCount, load, generate, PeakRssKb());
  return 0;
}
