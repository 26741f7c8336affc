// The three windows whose state lives for the whole run: QuorvelForm,
// OptionsForm and BusyForm.
//
// Start-up order (the program entry, and every test that needs them):
//   1. MainThreadQueue::Instance().SetMainThread() on the GUI thread;
//   2. CreateGlobals(): the main window, then the options dialog, then the
//      progress dialog;
//   3. the layers above fill in what they own (the unit list, the handlers).
// DestroyGlobals() frees them in the opposite order, after every worker has
// ended, and sets the globals back to null.  Both run on the GUI thread.
#pragma once

#include "services/busyform.h"
#include "services/options.h"
#include "services/quorvelform.h"

namespace qv {

// Creates the three windows (fresh ones: existing ones are destroyed first).
void CreateGlobals();
void DestroyGlobals();

// Fresh globals for the length of a scope (tests).
class GlobalsScope {
 public:
  GlobalsScope() { CreateGlobals(); }
  ~GlobalsScope() { DestroyGlobals(); }
  GlobalsScope(const GlobalsScope&) = delete;
  GlobalsScope& operator=(const GlobalsScope&) = delete;
};

}  // namespace qv
