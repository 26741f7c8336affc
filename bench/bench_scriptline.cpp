// Splitting command-script lines: long lines of unclosed quotes, quoted
// arguments and plain words.  The cost must grow with the line's length
// only: the bytes per second stay flat from 10 KB to 640 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "desk/commandscript.h"

namespace {

std::string Line(int kind, std::size_t length) {
  static const char* const kPieces[] = {"a\" ", "\"b c\" ", "word ", "x\"y\"z"};
  std::string line = "LOG_COMMENT ";
  while (line.size() < length) line += kPieces[kind];
  return line;
}

void BM_SplitScriptLine(benchmark::State& state) {
  const std::string line =
      Line(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  std::size_t tokens = 0;
  for (auto _ : state) {
    const qv::TScriptTokens t = qv::SplitScriptLine(line);
    tokens = t.Tokens.size();
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
}
// Kinds: 0 unclosed quotes, 1 quoted words, 2 plain words, 3 quotes inside one word.
BENCHMARK(BM_SplitScriptLine)
    ->ArgsProduct({{0, 1, 2, 3}, {10'000, 80'000, 640'000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
