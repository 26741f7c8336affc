// The import command as the menu runs it: the worker over generated Pascal
// units (each a class derived from the one before, with properties and
// methods), then the class hierarchy rebuilt, the topic-name lists copied and
// the shown topic selected again; and Topics Not Imported over the result.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

using namespace qv;

struct Units {
  std::filesystem::path folder;
  std::vector<std::string> files;
  explicit Units(int count) {
    folder = std::filesystem::temp_directory_path() /
             ("qv_bench_import_" + std::to_string(count) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
      const std::string name = "Unit" + std::to_string(i);
      const std::string cls = "TClass" + std::to_string(i);
      const std::string base = i == 0 ? "TObject" : "TClass" + std::to_string(i - 1);
      std::ofstream out(folder / (name + ".pas"));
      out << "unit " << name << ";\ninterface\ntype\n  " << cls << " = class(" << base
          << ")\n  published\n";
      for (int m = 0; m < 5; ++m)
        out << "    property Prop" << m << ": Integer read FProp" << m << ";\n"
            << "    procedure Method" << m << ";\n";
      out << "  end;\nimplementation\nend.\n";
      files.push_back((folder / (name + ".pas")).string());
    }
  }
  ~Units() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void BM_ImportCommand(benchmark::State& state) {
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  const Units units(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    GlobalsScope globals;
    TOpenProject project;
    ConstructMainForm();
    state.ResumeTiming();
    ImportFiles(units.files, false);
    state.PauseTiming();
    state.counters["topics"] = QuorvelForm->TopicsTreeView.Items.Count();
    ClearMessagesClick();
    state.ResumeTiming();
    TopicsNotImportedClick();
    benchmark::DoNotOptimize(QuorvelForm->ErrorLog.Count());
  }
}
BENCHMARK(BM_ImportCommand)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
