// The project file at full size, measured from outside.
//
//   project_bench
//       builds a project of 2,000 classes with 25 members each (three sections
//       of about 500 bytes of RTF per topic, contents entries, keywords),
//       saves it, loads it into empty trees and saves it again; prints
//       topics=N bytes=N save_s=S load_s=S resave_s=S peak_rss_kb=N identical=0|1
//   project_bench --keep DIR
//       the same, but writes first.tpc and second.tpc into DIR (made when
//       missing) and keeps them, so that a new process can time the load of
//       a project the allocator has not seen (--roundtrip DIR/first.tpc ...)
//   project_bench --odd CLASSES sorted|creation KEYWORDS SEE_ALSO [SECTION_BYTES LINE_BYTES]
//       a project of unusual shape (see OddProject); with PROJECT_BENCH_KEEP
//       set, the saved file is kept (for window_bench)
//   project_bench --roundtrip IN.tpc OUT.tpc
//       loads IN into empty trees and saves it, settings and every record
//       kept, to OUT; prints
//       topics=N load_s=S save_s=S log_lines=N peak_rss_kb=N
//
// The output lines are a stable interface: scripts read them.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "platform/files.h"
#include "services/quorvelform.h"

namespace {

using namespace qv;

constexpr int kClasses = 2000;
constexpr int kMembers = 25;  // 10 properties, 10 methods, 5 events
constexpr int kUnits = 20;
constexpr int kClassesPerFolder = 100;

// An open project, its trees sorted by text as the main window keeps a
// project it loads.
struct Project : TProject {
  Project() {
    TopicsTreeView.SetSortType(stBoth);
    HierarchyTree.SetSortType(stBoth);
  }
  int TopicCount() const {
    int n = 0;
    for (TTreeNode* x = TopicsTreeView.Items.GetFirstNode(); x != nullptr; x = x->GetNext())
      if (x->Level() != 1) ++n;
    return n;
  }
};

std::string Num(int i, int width) {
  std::string s = std::to_string(i);
  return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, '0') + s;
}

// About 500 bytes of description RTF, in the form a load gives it back.
std::string Prose(const std::string& name, int seed) {
  std::string s;
  for (int line = 0; s.size() < 480; ++line)
    s += (line ? "\\par\n" : "") + std::string("The \\b ") + name + "\\b0  topic, line " +
         std::to_string(line) + ": see \\ul\\protect TClass" + Num((seed + line) % kClasses, 4) +
         "\\ul0\\protect0\\v TClass" + Num((seed + line) % kClasses, 4) +
         "\\v0  for \\i more\\i0  details";
  return s + "\\par\r\n";
}

// About 500 bytes of syntax RTF, in the form a load gives it back.
std::string Syntax(const std::string& name) {
  std::string s = "\\f4\\s2 \\b property\\b0  " + name + "\\par";
  for (int line = 1; s.size() < 480; ++line)
    s += "\r\n\\f0 \\f4\\s2   \\b read\\b0  F" + name + std::to_string(line) +
         "\\b  write\\b0  Set" + name + std::to_string(line) + "\\f0\\s0\\par";
  return s + "\r\n";
}

void Fill(TSection& rec, const std::string& name, int seed) {
  rec.Overview.Text = Prose(name, seed);
  rec.Description.Text = Prose(name + "X", seed + 7);
  rec.DelphiSyntax.Text = Syntax(name);
  rec.Keywords->Add(name);
}

// A class topic `name` at the top of the class/topic tree and its twin in the
// hierarchy; returns the topic node.
TTreeNode* AddClass(Project& p, const std::string& name, const std::string& unit, int topicId) {
  TTreeNode* cls = p.TopicsTreeView.Items.AddChild(nullptr, name);
  auto owned = std::make_unique<TSection>(KindClass);
  TSection* rec = owned.get();
  cls->SetRecord(std::move(owned));
  rec->UnitName = unit;
  rec->TopicId = topicId;
  TTreeNode* h = p.HierarchyTree.Items.AddChild(nullptr, name);
  h->SetTwin(cls);
  rec->HierarchyNode = h;
  return cls;
}

void Build(Project& p) {
  for (int u = 0; u < kUnits; ++u) {
    auto rec = std::make_unique<TSection>(KindUnit);
    Fill(*rec, "Unit" + Num(u, 2), u);
    p.Units.AddUnit("Unit" + Num(u, 2), std::move(rec));
  }
  TTreeNode* folder = nullptr;
  for (int c = 0; c < kClasses; ++c) {
    const std::string name = "TClass" + Num(c, 4);
    TTreeNode* cls = AddClass(p, name, "Unit" + Num(c % kUnits, 2), c + 1);
    TSection* rec = cls->RecordAs<TSection>();
    TTreeNode* h = rec->HierarchyNode;
    rec->DerivedFrom = c == 0 ? std::string() : "TClass" + Num(c / 2, 4);
    Fill(*rec, name, c);
    rec->Keywords->Add(name + " class");

    if (c % kClassesPerFolder == 0)
      folder = p.ContentsTree.Items.AddChild(nullptr, "Folder " + Num(c / kClassesPerFolder, 2));
    TTreeNode* entry = p.ContentsTree.Items.AddChild(folder, name);
    entry->SetTwin(cls);
    rec->ContentsNode = entry;

    for (int m = 0; m < kMembers; ++m) {
      const std::uint8_t kind = m < 10 ? KindProperty : m < 20 ? KindMethod : KindEvent;
      TTreeNode* group = FindChildOfKind(cls, kind);
      if (group == nullptr) group = AddPmeGroupNode(cls, kind, true);
      const std::string member = (kind == KindProperty ? "Prop"
                                  : kind == KindMethod ? "Method"
                                                       : "OnEvent") +
                                 Num(m, 2);
      TTreeNode* node = p.TopicsTreeView.Items.AddChild(group, member);
      auto mrec = std::make_unique<TSection>(kind);
      Fill(*mrec, member, c * kMembers + m);
      if (kind == KindProperty) mrec->Published = 1;
      TSection* mr = mrec.get();
      node->SetRecord(std::move(mrec));
      TTreeNode* mh = p.HierarchyTree.Items.AddChild(FindChildOfKind(h, kind), member);
      mh->SetTwin(node);
      mr->HierarchyNode = mh;
      TTreeNode* me = p.ContentsTree.Items.AddChild(entry, member);
      me->SetTwin(node);
      mr->ContentsNode = me;
    }
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Compares two files piece by piece (without holding either whole).
bool SameBytes(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  static char ba[1 << 16], bb[1 << 16];
  while (same) {
    size_t na = std::fread(ba, 1, sizeof ba, fa), nb = std::fread(bb, 1, sizeof bb, fb);
    same = na == nb && std::memcmp(ba, bb, na) == 0;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Saves the project with its settings; a failure is told on stderr with the
// file layer's reason.
bool Save(Project& p, const std::string& path) {
  THelpTopicFile f;
  AttachProject(f, p);
  f.Settings = p.Settings;
  if (f.SaveTopics(path)) return true;
  std::fprintf(stderr, "project_bench: can't save %s: %s\n", path.c_str(), f.SaveError.c_str());
  return false;
}

// Loads the project and takes its settings back.
int Load(Project& p, const std::string& path) {
  THelpTopicFile f;
  AttachProject(f, p);
  f.Settings = p.Settings;
  f.ProjectFolder = ExtractFilePath(path);
  if (!f.LoadSourceFromFile(path)) {
    std::fprintf(stderr, "project_bench: can't read %s: %s\n", path.c_str(),
                 LastFileError().c_str());
    return -1;
  }
  int highest = 0;
  FontTable.ResetFontTable();
  const int errors = f.LoadTopics(&p.ProgressBar, &highest, true);
  p.Settings = f.Settings;
  return errors;
}

// Loads `in` into `p` and saves it as `out`, each step timed in seconds.
bool LoadAndSave(Project& p, const std::string& in, const std::string& out, double& load,
                 double& save) {
  auto t0 = std::chrono::steady_clock::now();
  if (Load(p, in) < 0) return false;
  load = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  if (!Save(p, out)) return false;
  save = Seconds(t0);
  return true;
}

int RoundTrip(const std::string& in, const std::string& out) {
  Project p;
  double load = 0, save = 0;
  if (!LoadAndSave(p, in, out, load, save)) return 1;
  std::printf("topics=%d load_s=%.3f save_s=%.3f log_lines=%d peak_rss_kb=%ld\n", p.TopicCount(),
              load, save, p.ErrorLog.Count(), PeakRssKb());
  return 0;
}

// `keepDir` empty: a temporary folder, removed with the files at the end.
int FullRun(const std::string& keepDir) {
  std::string dir = keepDir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/project_benchXXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return 1;
    dir = tmpl;
  } else if (!DirectoryExists(dir) && !ForceDirectories(dir)) {
    std::fprintf(stderr, "project_bench: can't make %s\n", dir.c_str());
    return 1;
  }
  const std::string first = dir + "/first.tpc", second = dir + "/second.tpc";

  int topics = 0;
  double save = 0;
  {
    Project p;
    Build(p);
    p.Settings = TProjectSettings::NewProject();
    p.Settings.HelpTitle = "Bench Library";
    topics = p.TopicCount();
    auto t0 = std::chrono::steady_clock::now();
    if (!Save(p, first)) return 1;
    save = Seconds(t0);
  }
  Project q;
  double load = 0, resave = 0;
  if (!LoadAndSave(q, first, second, load, resave)) return 1;

  const long peak = PeakRssKb();
  const bool identical = SameBytes(first, second);
  std::printf(
      "topics=%d bytes=%lld save_s=%.3f load_s=%.3f resave_s=%.3f peak_rss_kb=%ld identical=%d\n",
      topics, static_cast<long long>(FileSize(first)), save, load, resave, peak, identical ? 1 : 0);
  if (keepDir.empty()) {
    DeleteFile(first);
    DeleteFile(second);
    RemoveDir(dir);
  }
  return identical ? 0 : 2;
}

// A project of `classes` classes named T0, T1, ... written in that order
// (creation order, not the tree's sorted order: T0, T1, T10, T100, ...) or
// in sorted order, with `keywords` keywords and `seeAlso` see-also entries to
// topics that do not exist, spread over the classes, and (SECTION_BYTES)
// a description of that many bytes of words in the first class, in
// paragraphs of LINE_BYTES (0: one paragraph, one line of the file).  Saved, then
// loaded into sorted trees; prints
//   classes=N order=sorted|creation keywords=N see_also=N load_s=S save_s=S
int OddProject(int classes, bool creationOrder, int keywords, int seeAlso, long sectionBytes,
               int lineBytes) {
  char tmpl[] = "/tmp/project_benchXXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const std::string dir = tmpl;
  const std::string first = dir + "/first.tpc", second = dir + "/second.tpc";
  {
    Project p;
    p.TopicsTreeView.SetSortType(creationOrder ? stNone : stBoth);
    p.HierarchyTree.SetSortType(creationOrder ? stNone : stBoth);
    for (int c = 0; c < classes; ++c) {
      const std::string name = "T" + std::to_string(c);
      TSection* rec = AddClass(p, name, "Unit", c + 1)->RecordAs<TSection>();
      rec->Description.Text = "The " + name + " class.\\par\r\n";
      if (c == 0 && sectionBytes > 0) {
        // Words of plain text, one paragraph or paragraphs of `lineBytes`.
        std::string text;
        text.reserve(static_cast<std::size_t>(sectionBytes) + sectionBytes / 64 + 16);
        int column = 0;
        while (static_cast<long>(text.size()) < sectionBytes) {
          text += "word ";
          column += 5;
          if (lineBytes > 0 && column >= lineBytes) {
            text += "\\par\r\n";
            column = 0;
          }
        }
        rec->Description.Text = text + "\\par\r\n";
      }
      for (int k = c; k < keywords; k += classes) rec->Keywords->Add("Key" + std::to_string(k));
      for (int k = c; k < seeAlso; k += classes) rec->SeeAlso->Add("Missing" + std::to_string(k));
    }
    p.Settings = TProjectSettings::NewProject();
    if (!Save(p, first)) return 1;
  }
  // Without the flag that marks an unsorted project: a file in another order
  // than the tree's, as APPEND, hand edits and other tools make one.
  std::string bytes;
  if (!ReadFileBytes(first, bytes)) return 1;
  if (const std::size_t flag = bytes.find("%UNSORTED%"); flag != std::string::npos)
    bytes.erase(flag, bytes.find('\n', flag) + 1 - flag);
  if (!WriteFileBytes(first, bytes)) return 1;
  Project q;
  double load = 0, save = 0;
  if (!LoadAndSave(q, first, second, load, save)) return 1;
  std::printf("classes=%d order=%s keywords=%d see_also=%d load_s=%.3f save_s=%.3f\n", classes,
              creationOrder ? "creation" : "sorted", keywords, seeAlso, load, save);
  if (const char* keep = std::getenv("PROJECT_BENCH_KEEP"); keep != nullptr && *keep != 0) {
    std::printf("kept %s\n", first.c_str());
    return 0;
  }
  DeleteFile(first);
  DeleteFile(second);
  RemoveDir(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 6 || argc == 8) && std::strcmp(argv[1], "--odd") == 0)
    return OddProject(std::atoi(argv[2]), std::strcmp(argv[3], "creation") == 0, std::atoi(argv[4]),
                      std::atoi(argv[5]), argc == 8 ? std::atol(argv[6]) : 0,
                      argc == 8 ? std::atoi(argv[7]) : 0);
  if (argc == 4 && std::strcmp(argv[1], "--roundtrip") == 0) return RoundTrip(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--keep") == 0) return FullRun(argv[2]);
  if (argc != 1) {
    std::fprintf(stderr,
                 "usage: project_bench [--keep DIR | --roundtrip IN.tpc OUT.tpc | --odd ...]\n");
    return 64;
  }
  return FullRun(std::string());
}
