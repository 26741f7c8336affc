// The workers' hand-off on the Qt event loop: a post to the MainThreadQueue
// wakes the GUI thread with a posted event that drains the queue (inside a
// modal dialog its own loop delivers it).  Draining is not re-entrant: a
// drained item that opens a modal box (a worker's question) does not drain
// again from that box's loop; what arrives meanwhile is drained right after.
// A turn of draining goes on while a worker keeps handing over work, for a
// few milliseconds at most, so a worker that logs line after line does not
// repaint the window once per line.  Progress lines that the queue holds back until
// their interval is over (they do not wake the window one by one) are taken
// by a timer armed when the queue asks for a later look.
#pragma once

namespace qv {

// Makes the calling thread the GUI thread and installs the wake handler.
void InstallQtHandOff();
// Removes the wake handler (before the application object goes).
void RemoveQtHandOff();
// True while a turn of draining runs: views may then gather what changes and
// show it once the turn is over.
bool InHandOffTurn();

}  // namespace qv
