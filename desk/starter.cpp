#include "desk/starter.h"

#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/busyform.h"

namespace qv {

int RunJob(TThread& worker, const std::string& caption, int progressMax) {
  if (BusyForm == nullptr) {
    worker.Start();
    worker.WaitFor();
    return mrOk;
  }
  if (progressMax >= 0) BusyForm->FileProgressBar.SetMax(progressMax);
  BusyForm->FileProgressBar.SetPosition(0);
  return BusyForm->RunWorker(worker, caption);
}

}  // namespace qv
