#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/qtdialogs.h"
#include "app/qvapplication.h"
#include "desk/batchrun.h"
#include "desk/commandscript.h"
#include "desk/mainform.h"
#include "services/busyform.h"
#include "services/globals.h"

namespace {

// Platforms without a screen anyone looks at.
bool HeadlessPlatform() {
  const QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

// A run with no one at the screen: no window, no viewer, no update check;
// every question answered and logged, log lines on standard output; the
// program closes when the start-up (and its command-line script) is done.
int RunBatch(const std::vector<std::string>& arguments) {
  qv::BusyForm->SetView(nullptr);
  qv::MainFormHooks().CheckForUpdates = nullptr;
  // The program closes after the script anyway; QUIT only marks the outcome.
  qv::ScriptActions().CloseMainWindow = nullptr;
  std::unique_ptr<qv::Dialogs> previous = qv::BeginBatchRun();
  qv::FormShow(arguments);
  if (qv::FormCloseQuery()) qv::FormClose();
  qv::EndBatchRun(std::move(previous));
  const bool script =
      !arguments.empty() && !arguments.front().empty() && arguments.front()[0] == '@';
  return script ? qv::ScriptExitCode() : 0;
}

}  // namespace

int main(int argc, char** argv) {
  qv::QvApplication app(argc, argv);
  // What Qt leaves of the command line once it has taken its own options.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  bool batch = HeadlessPlatform();
  // "--batch" comes off before the first argument counts.
  if (!arguments.empty() && arguments.front() == "--batch") {
    arguments.erase(arguments.begin());
    if (arguments.empty() || arguments.front().size() < 2 || arguments.front()[0] != '@') {
      std::fputs("Usage: quorveldesk --batch @script\n", stderr);
      return 2;
    }
    batch = true;
  }
  qv::InstallQtHandOff();
  int rc = 0;
  try {
    qv::ProgramWindows windows;
    if (batch) {
      rc = RunBatch(arguments);
    } else {
      windows.Main().show();
      // Once the window is up: the start-up steps and the command line.
      QTimer::singleShot(0, &windows.Main(), [&arguments] { qv::FormShow(arguments); });
      rc = app.exec();
      // A command-line script that closed the program gives its outcome.
      if (!arguments.empty() && !arguments.front().empty() && arguments.front()[0] == '@' &&
          qv::ScriptOutcome().Quit)
        rc = qv::ScriptExitCode();
    }
  } catch (...) {
    // Start-up failed: shown by the standard display, then the program ends.
    const std::exception_ptr error = std::current_exception();
    if (batch) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
      } catch (...) {
        std::fputs("Error\n", stderr);
      }
      qv::RemoveQtHandOff();
      return 2;
    }
    auto headless = qv::SetDialogs(std::make_unique<qv::QtDialogs>());
    qv::QvApplication::ShowException(error);
    qv::SetDialogs(std::move(headless));
    rc = 1;
  }
  qv::RemoveQtHandOff();
  return rc;
}
