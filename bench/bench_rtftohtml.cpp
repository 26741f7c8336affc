// A long stored section to HTML: paragraphs of nested formatting that carries
// over paragraph ends, in a Western font and in a Cyrillic one (raw bytes and
// "\'xx"), the form the section editors store.  Bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "model/rtfprops.h"
#include "templates/htmltemplate.h"

namespace {

std::string Section(int paragraphs, bool cyrillic) {
  const std::string word =
      cyrillic ? "\xcf\xf0\xe8\xe2\xe5\xf2 \\'cf\\'f0\\'e8 " : "Hello caf\\'e9 ";
  std::string rtf = cyrillic ? "\\f5 " : "";
  for (int i = 0; i < paragraphs; ++i) {
    rtf += "\\b " + word + "\\i " + word + "\\i0 " + word + "{\\ul " + word + "}\\cf2 " + word;
    rtf += (i % 2 == 0) ? "\\par\r\n" : "\\b0\\cf0 " + word + "\\par\r\n";
  }
  return rtf;
}

void ConvertSection(benchmark::State& state, bool cyrillic) {
  qv::FontTable.ResetFontTable();
  qv::FontTable.AddFont(5, "Arial Cyr", 204);
  qv::THelpHtmlTemplate engine{nullptr};
  qv::TRtfProps section;
  section.Text = Section(static_cast<int>(state.range(0)), cyrillic);
  for (auto _ : state) benchmark::DoNotOptimize(engine.ConvertRtf(section, qv::sPageOptions{}));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(section.Text.size()));
  qv::FontTable.ResetFontTable();
}

void BM_ConvertWestern(benchmark::State& state) { ConvertSection(state, false); }
void BM_ConvertCyrillic(benchmark::State& state) { ConvertSection(state, true); }

}  // namespace

BENCHMARK(BM_ConvertWestern)->Arg(1000)->Arg(20000);
BENCHMARK(BM_ConvertCyrillic)->Arg(1000)->Arg(20000);
BENCHMARK_MAIN();
