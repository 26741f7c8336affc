/*
 * Keeps user input away from the main window while a command script runs and tells the script
 * whether Esc is held. BindScriptWindow fills the ScriptActions() hooks: ScriptRunning puts the
 * filter on the application or takes it off, ProcessEvents delivers waiting events, and
 * eventFilter notes Esc before swallowing it, for EscapeHeld to report. The hooks capture raw
 * pointers, so they must be unbound with null before the window or the filter goes.
 */
#include "app/scriptfilter.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "app/mainwindow.h"
#include "desk/commandscript.h"

namespace qv {

ScriptInputFilter::ScriptInputFilter(MainWindow& window, QObject* parent)
    : QObject(parent), window_(window) {}

ScriptInputFilter::~ScriptInputFilter() { SetRunning(false); }

void ScriptInputFilter::SetRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  // Reset at both ends, so a press whose release came after the filter was removed does not count
  // in the next script.
  escDown_ = false;
  if (running)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool ScriptInputFilter::EscapeHeld() const { return escDown_ && window_.isActiveWindow(); }

bool ScriptInputFilter::eventFilter(QObject* watched, QEvent* event) {
  // Shortcuts reach the window's actions, which are no widgets: none runs
  // while the main window is in front (an accepted override keeps the key a
  // plain key press, which is swallowed below).
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::Shortcut) {
    if (QApplication::activeWindow() != &window_) return false;
    event->accept();
    return true;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // Qt also sends input to the native window object, which is no QWidget; it passes here and is
  // caught when it comes again for the widget.
  if (widget == nullptr || widget->window() != &window_) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key repeats as further press and release events; skipping them keeps escDown_
      // steady until the real release.
      if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
        escDown_ = event->type() == QEvent::KeyPress;
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

void BindScriptWindow(MainWindow* window, ScriptInputFilter* filter) {
  TScriptActions& a = ScriptActions();
  if (window == nullptr || filter == nullptr) {
    a.EscapeHeld = nullptr;
    a.ProcessEvents = nullptr;
    a.ScriptRunning = nullptr;
    a.CloseMainWindow = nullptr;
    return;
  }
  a.EscapeHeld = [filter] { return filter->EscapeHeld(); };
  a.ProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
  a.ScriptRunning = [filter](bool running) { filter->SetRunning(running); };
  a.CloseMainWindow = [window] { window->close(); };
}

}  // namespace qv
