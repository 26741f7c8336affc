// Topic tree at project size: 100,000 nodes on three levels (10 classes-like
// roots, 100 groups each, 99 members per group), 10,000 siblings to sort.
#include "platform/treeview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::TTreeNode;
using qv::TTreeView;

struct Rec : qv::TNodeRecord {
  int id;
  explicit Rec(int i) : id(i) {}
};

std::string Name(const char* prefix, int i) { return prefix + std::to_string(i); }

std::unique_ptr<TTreeView> BuildBig() {
  auto tv = std::make_unique<TTreeView>("bench");
  int id = 0;
  for (int a = 0; a < 10; ++a) {
    TTreeNode* top = tv->Items.AddChild(nullptr, Name("TClass", a));
    top->SetRecord(std::make_unique<Rec>(id++));
    for (int b = 0; b < 100; ++b) {
      TTreeNode* group = tv->Items.AddChild(top, Name("Group", b));
      group->SetRecord(std::make_unique<Rec>(id++));
      for (int c = 0; c < 99; ++c)
        tv->Items.AddChild(group, Name("Member", c))->SetRecord(std::make_unique<Rec>(id++));
    }
  }
  return tv;
}

std::vector<std::string> ShuffledNames(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(Name(i % 2 ? "member" : "Member", i * 7919 % n));
  std::shuffle(names.begin(), names.end(), std::mt19937(42));
  return names;
}

void BM_Build100k(benchmark::State& state) {
  for (auto _ : state) {
    auto tv = BuildBig();
    benchmark::DoNotOptimize(tv->Items.Count());
    state.PauseTiming();
    tv.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Build100k)->Unit(benchmark::kMillisecond);

void BM_WalkGetNext100k(benchmark::State& state) {
  auto tv = BuildBig();
  for (auto _ : state) {
    long sum = 0;
    for (TTreeNode* n = tv->Items.GetFirstNode(); n; n = n->GetNext())
      sum += n->Level() + n->Index();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WalkGetNext100k)->Unit(benchmark::kMillisecond);

void BM_AlphaSort10kSiblings(benchmark::State& state) {
  const std::vector<std::string> names = ShuffledNames(10000);
  for (auto _ : state) {
    state.PauseTiming();
    TTreeView tv;
    for (const std::string& s : names) tv.Items.AddChild(nullptr, s);
    state.ResumeTiming();
    tv.AlphaSort();
    benchmark::DoNotOptimize(tv.Items.GetFirstNode());
    state.PauseTiming();
    tv.Items.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AlphaSort10kSiblings)->Unit(benchmark::kMillisecond);

// `names` added as top-level nodes of a tree sorted on text, in their order
// (the clearing is not timed).
void InsertSorted(benchmark::State& state, const std::vector<std::string>& names) {
  for (auto _ : state) {
    TTreeView tv;
    tv.SetSortType(qv::stBoth);
    for (const std::string& s : names) tv.Items.AddChild(nullptr, s);
    benchmark::DoNotOptimize(tv.Items.GetFirstNode());
    state.PauseTiming();
    tv.Items.Clear();
    state.ResumeTiming();
  }
}

void BM_SortedInsert10kSiblings(benchmark::State& state) {
  InsertSorted(state, ShuffledNames(10000));
}
BENCHMARK(BM_SortedInsert10kSiblings)->Unit(benchmark::kMillisecond);

// 150,000 classes added to a tree sorted on text, as a project load adds
// them: in the tree's own order (arg 1) and in creation order T0, T1, ...
// (arg 0), the order of a file written by APPEND or another tool.  The two
// should stay within a small factor of each other.
void BM_SortedLoad150kClasses(benchmark::State& state) {
  constexpr int kCount = 150000;
  std::vector<std::string> names;
  names.reserve(kCount);
  for (int i = 0; i < kCount; ++i) names.push_back(Name("T", i));
  if (state.range(0) != 0) std::sort(names.begin(), names.end());
  InsertSorted(state, names);
}
BENCHMARK(BM_SortedLoad150kClasses)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ClearAll100kWithHandler(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tv = BuildBig();
    long seen = 0;
    tv->OnDeletion = [&](TTreeNode* n) { seen += n->HasRecord(); };
    state.ResumeTiming();
    tv->Items.Clear();
    benchmark::DoNotOptimize(seen);
    state.PauseTiming();
    tv.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClearAll100kWithHandler)->Unit(benchmark::kMillisecond);

void BM_DeleteEachTopNode100k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tv = BuildBig();
    tv->OnDeletion = [](TTreeNode*) {};
    state.ResumeTiming();
    while (TTreeNode* n = tv->Items.GetFirstNode()) n->Delete();  // first node each time
    state.PauseTiming();
    tv.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteEachTopNode100k)->Unit(benchmark::kMillisecond);

// Closing a project: every node of the first tree takes its twin from a
// second tree whose 100,000 leaves sit under one parent in another order
// (a big class or the globals), inside one update bracket, as the close does.
void BM_ClearWithTwinsInOtherOrder100k(benchmark::State& state) {
  constexpr int kNodes = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    TTreeView topics, twins;
    TTreeNode* group = twins.Items.AddChild(nullptr, "Globals");
    std::vector<TTreeNode*> twinOf(kNodes);
    for (int i = 0; i < kNodes; ++i)
      twinOf[static_cast<std::size_t>(i * 7919 % kNodes)] =
          twins.Items.AddChild(group, Name("Member", i));
    for (int i = 0; i < kNodes; ++i) topics.Items.AddChild(nullptr, Name("Member", i));
    topics.OnDeletion = [&](TTreeNode* n) {
      std::size_t i = static_cast<std::size_t>(n->Index());
      if (TTreeNode* t = twinOf[i]) t->Delete();
    };
    state.ResumeTiming();
    twins.Items.BeginUpdate();
    topics.Items.Clear();
    twins.Items.EndUpdate();
    benchmark::DoNotOptimize(twins.Items.Count());
    state.PauseTiming();
    topics.OnDeletion = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClearWithTwinsInOtherOrder100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
