// The options dialog's stored settings (about 50 values and the 14 tokens):
// restoring them, saving them unchanged (every close of the dialog) and the
// first save into an empty store.  The store lives in a temporary
// XDG_CONFIG_HOME; every write of the store reaches the disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "services/options.h"

namespace {

class TempConfig {
 public:
  TempConfig() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvbenchXXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
  ~TempConfig() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  void Clear() const { std::filesystem::remove(qv::TRegistry::UserSettingsFile()); }

 private:
  std::string path_;
};

void BM_OptionsFirstSave(benchmark::State& state) {
  TempConfig config;
  qv::TOptionsForm form;
  form.ReportStorage.RestoreFormPlacement();
  for (auto _ : state) {
    state.PauseTiming();
    config.Clear();
    state.ResumeTiming();
    form.ReportStorage.SaveFormPlacement();
  }
}
BENCHMARK(BM_OptionsFirstSave)->Unit(benchmark::kMillisecond);

void BM_OptionsUnchangedSave(benchmark::State& state) {
  TempConfig config;
  qv::TOptionsForm form;
  form.ReportStorage.RestoreFormPlacement();
  form.ReportStorage.SaveFormPlacement();
  for (auto _ : state) form.ReportStorage.SaveFormPlacement();
}
BENCHMARK(BM_OptionsUnchangedSave)->Unit(benchmark::kMillisecond);

void BM_OptionsRestore(benchmark::State& state) {
  TempConfig config;
  qv::TOptionsForm form;
  form.ReportStorage.RestoreFormPlacement();
  form.ReportStorage.SaveFormPlacement();
  for (auto _ : state) form.ReportStorage.RestoreFormPlacement();
}
BENCHMARK(BM_OptionsRestore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
