// linkfuse at the size of a large help index: new keywords merged into an
// installed d7.als in the orders such a file comes in: with its keys in order,
// in order but for one swapped pair of neighbours, sorted without regard to
// letter case (as other tools sort), and in no order at all.  The merge alone,
// and the whole program run (backup, both loads, merge, save) against a
// throw-away Wine prefix.  The merge must cost about the same whatever the order.
#include "tools/linkfuse/faststringlist.h"
#include "tools/linkfuse/linkfuse.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Word(std::mt19937& rng) {
  std::string w;
  const int len = 3 + static_cast<int>(rng() % 10);
  for (int i = 0; i < len; ++i) w += static_cast<char>('a' + rng() % 26);
  return w;
}

bool KeyLess(const std::string& a, const std::string& b) { return qv::CompareAlsKeys(a, b) < 0; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool CaseInsensitiveLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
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
  std::sort(lines.begin(), lines.end(), KeyLess);
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const std::string& a, const std::string& b) {
                            return qv::CompareAlsKeys(a, b) == 0;
                          }),
              lines.end());
  // Every other keyword, then the rest: a prefix of any length spreads over
  // the whole key range.
  std::vector<std::string> spread;
  spread.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); i += 2) spread.push_back(std::move(lines[i]));
  for (size_t i = 1; i < lines.size(); i += 2) spread.push_back(std::move(lines[i]));
  spread.resize(count);
  std::sort(spread.begin(), spread.end(), KeyLess);
  return spread;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The order of the installed d7.als.
enum Order { Sorted, SwappedPair, CaseInsensitive, Shuffled };

// A folder of generated keyword files: the installed d7.als and the new
// keywords to merge, for each size and order asked for.
class Inputs {
 public:
  Inputs() {
    std::string tmpl = (fs::temp_directory_path() / "linkfuse_bench.XXXXXX").string();
    Root = ::mkdtemp(tmpl.data());
  }
  ~Inputs() {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }

  // The target and source files (CR LF and LF, as they come from their tools).
  std::pair<fs::path, fs::path> Files(int targetLines, int sourceLines, Order order,
                                      bool shuffledSource = false) {
    const auto key = std::make_tuple(targetLines, sourceLines, order, shuffledSource);
    auto at = Made.find(key);
    if (at != Made.end()) return at->second;
    std::vector<std::string> all = Keywords(targetLines + sourceLines);
    std::vector<std::string> target, fresh;
    const int step = (targetLines + sourceLines) / sourceLines;
    for (size_t i = 0; i < all.size(); ++i) {
      if (static_cast<int>(i) % step == step / 2 && static_cast<int>(fresh.size()) < sourceLines)
        fresh.push_back(all[i]);
      else
        target.push_back(all[i]);
    }
    std::mt19937 rng(7);
    switch (order) {
      case Sorted:
        break;
      case SwappedPair:
        std::swap(target[target.size() / 2], target[target.size() / 2 + 1]);
        break;
      case CaseInsensitive:
        // A third begins with a capital; the order ignores letter case.
        for (std::string& t : target)
          if (rng() % 3 == 0 && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 32);
        std::stable_sort(target.begin(), target.end(), CaseInsensitiveLess);
        break;
      case Shuffled:
        std::shuffle(target.begin(), target.end(), rng);
        break;
    }
    if (shuffledSource) std::shuffle(fresh.begin(), fresh.end(), rng);
    std::string targetBytes, sourceBytes;
    for (const std::string& t : target) targetBytes += t.substr(0, t.size() - 1) + "\r\n";
    for (const std::string& f : fresh) sourceBytes += f;
    const std::string name = std::to_string(targetLines) + "_" + std::to_string(sourceLines) + "_" +
                             std::to_string(order) + (shuffledSource ? "s" : "");
    const std::pair<fs::path, fs::path> files{Root / (name + ".d7.als"), Root / (name + ".als")};
    WriteFile(files.first, targetBytes);
    WriteFile(files.second, sourceBytes);
    return Made[key] = files;
  }

  fs::path Root;

 private:
  std::map<std::tuple<int, int, Order, bool>, std::pair<fs::path, fs::path>> Made;
};

Inputs& Data() {
  static Inputs inputs;
  return inputs;
}

void BM_Merge(benchmark::State& state, int targetLines, int sourceLines, Order order,
              bool shuffledSource) {
  const auto [targetFile, sourceFile] =
      Data().Files(targetLines, sourceLines, order, shuffledSource);
  for (auto _ : state) {
    state.PauseTiming();
    qv::TFastStringList target, source;
    target.FastLoad(targetFile.string());
    source.FastLoad(sourceFile.string());
    std::ostringstream dots;
    state.ResumeTiming();
    target.FastMerge(source, dots);
    benchmark::DoNotOptimize(target.Head.get());
    state.PauseTiming();
    {
      // Freeing 1,000,000 lines is no part of the merge.
      qv::TFastStringList gone;
      gone.Head = std::move(target.Head);
    }
    state.ResumeTiming();
  }
}

// 10,000 keywords into 150,000 lines.
BENCHMARK_CAPTURE(BM_Merge, sorted_150k_10k, 150000, 10000, Sorted, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Merge, sorted_150k_10k_shuffled_source, 150000, 10000, Sorted, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Merge, swapped_pair_150k_10k, 150000, 10000, SwappedPair, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Merge, shuffled_150k_10k, 150000, 10000, Shuffled, false)
    ->Unit(benchmark::kMillisecond);
// 50,000 keywords into 200,000 lines sorted without regard to case.
BENCHMARK_CAPTURE(BM_Merge, sorted_200k_50k, 200000, 50000, Sorted, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Merge, case_insensitive_200k_50k, 200000, 50000, CaseInsensitive, false)
    ->Unit(benchmark::kMillisecond);
// The largest index seen: 300,000 keywords into 800,000 lines.
BENCHMARK_CAPTURE(BM_Merge, sorted_800k_300k, 800000, 300000, Sorted, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Merge, swapped_pair_800k_300k, 800000, 300000, SwappedPair, false)
    ->Unit(benchmark::kMillisecond);

void BM_WholeRun(benchmark::State& state) {
  const auto [targetFile, sourceFile] = Data().Files(150000, 10000, Sorted);
  std::ifstream in(targetFile, std::ios::binary);
  const std::string targetBytes(std::istreambuf_iterator<char>(in), {});
  const fs::path prefix = Data().Root / "prefix";
  const fs::path installed =
      prefix / "drive_c" / "Program Files" / "Borland" / "Delphi7" / "Help" / "d7.als";
  if (!fs::exists(prefix / "system.reg")) {
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    WriteFile(prefix / "system.reg",
              "WINE REGISTRY Version 2\n\n[Software\\\\Borland\\\\Delphi\\\\7.0] 1700000000\n"
              "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi7\\\\\"\n");
  }
  for (auto _ : state) {
    state.PauseTiming();
    WriteFile(installed, targetBytes);
    std::ostringstream out;
    state.ResumeTiming();
    if (qv::RunLinkfuse({"linkfuse", sourceFile.string()}, prefix.string(), out) != 0)
      state.SkipWithError("linkfuse failed");
  }
}

BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
