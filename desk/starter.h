// Running a job behind the progress dialog: the one starter every command
// that runs a worker calls (import, generation, export, update check).
//
// The caller prepares the job (stores the editors, saves, disables what it
// must), creates the worker suspended and hands it its inputs; RunJob then
// clears the progress bar, starts the worker, shows the dialog modally with
// the caption and, after Cancel, asks the worker to terminate and waits for
// it, applying the worker's hand-offs while it waits so that a worker blocked
// in one can finish it and end.  After OK it waits for the thread to end too,
// so the caller may read the worker's results and free it on return.
//
// How the dialog shows is behind TBusyView (services/busyform.h): the Qt
// dialog in the program, the headless wait in scripts and tests.
//
// GUI thread only.
#pragma once

#include <string>

namespace qv {

class TThread;

// progressMax < 0 leaves the bar's Max as it is.  Returns the modal result of
// the showing: 1 when the worker finished, 2 when the user cancelled.
// Without a progress dialog the worker simply runs to its end (result 1).
int RunJob(TThread& worker, const std::string& caption, int progressMax = -1);

}  // namespace qv
