// section_runs_bench [RUNS...]: a section of one paragraph of RUNS formatting
// runs ("{\b x}" each) loaded into a shown section editor (offscreen) and laid
// out, against the same amount of plain text.  Prints one line per size
//   runs=N runs_load_s=S runs_layout_s=S plain_load_s=S plain_layout_s=S
// with the process CPU seconds of the load (the document filled, highlighted)
// and of its layout and the events it posts (CPU time: the figures hold on a
// busy machine).  Default sizes: 25000 50000 100000.
#include <QApplication>
#include <QByteArray>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/richedit/sectioneditor.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Times {
  double load = 0, layout = 0;
};

Times Load(const std::string& rtf) {
  qv::SectionEditor editor;
  editor.resize(800, 600);
  editor.show();
  QApplication::processEvents();
  Times t;
  const double start = CpuSeconds();
  editor.LoadRtf(rtf);
  t.load = CpuSeconds() - start;
  (void)editor.document()->documentLayout()->documentSize();
  QApplication::processEvents();
  t.layout = CpuSeconds() - start - t.load;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  QApplication app(argc, argv);
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtol(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {25000, 50000, 100000};
  for (long n : sizes) {
    std::string runs = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ";
    std::string plain = runs;
    for (long i = 0; i < n; ++i) {
      runs += "{\\b x}";
      plain += 'x';
    }
    runs += "\\par}";
    plain += "\\par}";
    const Times r = Load(runs);
    const Times p = Load(plain);
    std::printf(
        "runs=%ld runs_load_s=%.3f runs_layout_s=%.3f plain_load_s=%.3f plain_layout_s=%.3f\n", n,
        r.load, r.layout, p.load, p.layout);
    std::fflush(stdout);
  }
  return 0;
}
