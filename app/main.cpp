#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Whether a display answers: a Wayland compositor's socket, or the local
// socket of the X server DISPLAY names (a remote one is taken on trust).
bool DisplayAnswers() {
  const auto connects = [](const std::string& path) {
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  };
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland) {
    std::string path = wayland;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (path[0] != '/' && runtime != nullptr) path = std::string(runtime) + "/" + path;
    if (connects(path)) return true;
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  const std::string name = display;
  if (name[0] != ':') return true;
  const std::string number = name.substr(1, name.find('.') - 1);
  return connects("/tmp/.X11-unix/X" + number);
}

// A batch run shows nothing: with no platform chosen and no display there,
// it runs on the offscreen platform rather than failing to start.
void ChooseBatchPlatform(int argc, char** argv) {
  bool batch = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-platform" || arg == "--platform") return;
    if (arg == "--batch") batch = true;
  }
  if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen != nullptr && *chosen) return;
  if (batch && !DisplayAnswers()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

int main(int argc, char** argv) {
  ChooseBatchPlatform(argc, argv);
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
