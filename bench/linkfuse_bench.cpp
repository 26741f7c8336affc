// linkfuse at the size of a large help index: 10,000 new keywords merged into a
// 150,000-line d7.als whose keys are in order.  The merge alone, and the whole
// program run (backup, both loads, merge, save) against a throw-away Wine prefix.
#include "tools/linkfuse/faststringlist.h"
#include "tools/linkfuse/linkfuse.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTargetLines = 150000;
constexpr int kSourceLines = 10000;

std::string Word(std::mt19937& rng) {
  std::string w;
  const int len = 3 + static_cast<int>(rng() % 10);
  for (int i = 0; i < len; ++i) w += static_cast<char>('a' + rng() % 26);
  return w;
}

// Distinct keywords as the help generator writes them ("tfoo", "tfoo_caption",
// a few beginning with "_" or "@"), in key order.
std::vector<std::string> Keywords(int count) {
  std::mt19937 rng(20261217);
  std::vector<std::string> lines;
  lines.reserve(count + count / 8);
  while (static_cast<int>(lines.size()) < count + count / 8) {
    std::string k = Word(rng);
    if (rng() % 10 < 4) {
      k += '_';
      k += Word(rng);
    }
    if (rng() % 100 == 0) k.insert(k.begin(), rng() % 2 ? '_' : '@');
    k += '\n';
    lines.push_back(k);
  }
  auto less = [](const std::string& a, const std::string& b) {
    return qv::CompareAlsKeys(a, b) < 0;
  };
  std::sort(lines.begin(), lines.end(), less);
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const std::string& a, const std::string& b) {
                            return qv::CompareAlsKeys(a, b) == 0;
                          }),
              lines.end());
  lines.resize(count);
  return lines;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A Wine prefix with d7.als, and the keyword file to merge beside it.
struct Fixture {
  fs::path Root;
  fs::path Target;
  fs::path Source;
  fs::path ShuffledSource;
  std::string TargetBytes;

  Fixture() {
    std::string tmpl = (fs::temp_directory_path() / "linkfuse_bench.XXXXXX").string();
    Root = ::mkdtemp(tmpl.data());
    const std::vector<std::string> all = Keywords(kTargetLines + kSourceLines);
    std::vector<std::string> fresh;
    const int step = (kTargetLines + kSourceLines) / kSourceLines;
    for (size_t i = 0; i < all.size(); ++i) {
      if (i % step == step / 2 && static_cast<int>(fresh.size()) < kSourceLines)
        fresh.push_back(all[i]);
      else
        TargetBytes += all[i].substr(0, all[i].size() - 1) + "\r\n";
    }
    const fs::path prefix = Root / "prefix";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    WriteFile(prefix / "system.reg",
              "WINE REGISTRY Version 2\n\n[Software\\\\Borland\\\\Delphi\\\\7.0] 1700000000\n"
              "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi7\\\\\"\n");
    Target = prefix / "drive_c" / "Program Files" / "Borland" / "Delphi7" / "Help" / "d7.als";
    WriteFile(Target, TargetBytes);

    std::string source;
    for (const std::string& l : fresh) source += l;
    Source = Root / "proj.als";
    WriteFile(Source, source);
    std::shuffle(fresh.begin(), fresh.end(), std::mt19937(7));
    source.clear();
    for (const std::string& l : fresh) source += l;
    ShuffledSource = Root / "shuffled.als";
    WriteFile(ShuffledSource, source);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void Merge(benchmark::State& state, bool shuffled, qv::TMergeRoute route) {
  Fixture& f = Data();
  for (auto _ : state) {
    state.PauseTiming();
    qv::TFastStringList target, source;
    target.FastLoad(f.Target.string());
    source.FastLoad((shuffled ? f.ShuffledSource : f.Source).string());
    std::ostringstream dots;
    state.ResumeTiming();
    if (target.FastMerge(source, dots, route) != route) state.SkipWithError("wrong route");
    benchmark::DoNotOptimize(target.Head.get());
  }
}

void BM_MergeIndexed(benchmark::State& state) { Merge(state, false, qv::TMergeRoute::Indexed); }
void BM_MergeIndexedShuffledSource(benchmark::State& state) {
  Merge(state, true, qv::TMergeRoute::Indexed);
}
// The walk from Head for every line, for comparison (quadratic: one run).
void BM_MergeWalk(benchmark::State& state) { Merge(state, false, qv::TMergeRoute::Walk); }

void BM_WholeRun(benchmark::State& state) {
  Fixture& f = Data();
  const std::string prefix = (f.Root / "prefix").string();
  for (auto _ : state) {
    state.PauseTiming();
    WriteFile(f.Target, f.TargetBytes);
    std::ostringstream out;
    state.ResumeTiming();
    if (qv::RunLinkfuse({"linkfuse", f.Source.string()}, prefix, out) != 0)
      state.SkipWithError("linkfuse failed");
  }
}

BENCHMARK(BM_MergeIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeIndexedShuffledSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
