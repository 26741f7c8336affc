// While a command script runs, the main window takes no input: an event
// filter on the application swallows keys, mouse clicks, wheel turns and
// drops aimed at the main window (the progress dialog and message boxes stay
// usable) and remembers whether Esc is held down.  Between lines the
// interpreter processes pending events, so a held Esc is seen there.
#pragma once

#include <QObject>

namespace qv {

class MainWindow;

class ScriptInputFilter : public QObject {
  Q_OBJECT

 public:
  explicit ScriptInputFilter(MainWindow& window, QObject* parent = nullptr);
  ~ScriptInputFilter() override;

  // Installs the filter (a script starts) or removes it (it ended).
  void SetRunning(bool running);
  bool Running() const { return running_; }
  // Esc is down and the main window is the active window.
  bool EscapeHeld() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindow& window_;
  bool running_ = false;
  bool escDown_ = false;
};

// Binds the script hooks that need the visible window: the Esc test, event
// processing, the filter, closing the window (QUIT).  Null unbinds.
void BindScriptWindow(MainWindow* window, ScriptInputFilter* filter);

}  // namespace qv
