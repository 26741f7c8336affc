/*
 * Owns the three windows through one function-local static and publishes plain pointers to them.
 * Creation destroys first, so two sets never coexist, and each pointer becomes null before its
 * object is freed, so no destructor sees it dangling.
 */
#include "services/globals.h"

#include <memory>

namespace qv {

namespace {

struct Owned {
  std::unique_ptr<TQuorvelForm> quorvel;
  std::unique_ptr<TOptionsForm> options;
  std::unique_ptr<TBusyForm> busy;
};

Owned& Globals() {
  static Owned owned;
  return owned;
}

}  // namespace

void CreateGlobals() {
  DestroyGlobals();
  Owned& g = Globals();
  g.quorvel = std::make_unique<TQuorvelForm>();
  QuorvelForm = g.quorvel.get();
  g.options = std::make_unique<TOptionsForm>();
  OptionsForm = g.options.get();
  g.busy = std::make_unique<TBusyForm>();
  BusyForm = g.busy.get();
}

void DestroyGlobals() {
  Owned& g = Globals();
  BusyForm = nullptr;
  g.busy.reset();
  OptionsForm = nullptr;
  g.options.reset();
  QuorvelForm = nullptr;
  g.quorvel.reset();
}

}  // namespace qv
