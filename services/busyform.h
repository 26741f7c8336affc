// The progress dialog shown modally while a worker runs: caption, file line,
// status line, progress bar, Cancel, the cancelled flag and the modal result.
//
// One instance, the global BusyForm (services/globals.h).  Its state belongs
// to the GUI thread: workers change it through hand-offs (the helpers at the
// end do that for them).  app/ shows it by following OnChange and by
// installing a TBusyView; headless runs wait in ShowModal, applying hand-offs.
//
// Jobs: every run of a worker behind the dialog has a job token.  An end
// signal names the job it ends; one for another job (a worker left running
// by an earlier starter) is dropped, so it can never end the wrong showing.
#pragma once

#include <functional>
#include <string>

#include "services/controls.h"

namespace qv {

class TThread;
class TBusyForm;

// How the dialog is shown: RunModal returns once form.ModalResult() != 0.
// While it runs it must apply the GUI thread's hand-offs (a Qt dialog's own
// event loop does; the headless form waits on the queue).
class TBusyView {
 public:
  virtual ~TBusyView() = default;
  virtual void RunModal(TBusyForm& form) = 0;
};

class TBusyForm {
 public:
  enum class Part { Caption, FileName, Status, Progress, ModalResult, Visible };

  TBusyForm();
  ~TBusyForm();
  TBusyForm(const TBusyForm&) = delete;
  TBusyForm& operator=(const TBusyForm&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  TLabel FileNameText;           // the file line
  TLabel FileCountLabel;         // the status line
  TProgressBar FileProgressBar;  // Min 0, Max 100, Step 1

  // The outcome of one showing: 0 while shown, 1 (OK) when the worker has
  // finished, 2 (Cancel) when the user cancelled.  A non-zero value ends
  // the modal showing.
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);

  // The user pressed Cancel since the flag was last cleared.
  bool Cancelled() const { return cancelled_; }
  void SetCancelled(bool cancelled) { cancelled_ = cancelled; }

  // The Cancel button (also Esc): modal result 2, closed, Cancelled set.
  void CancelClick();

  bool Visible() const { return visible_; }

  // Shows the dialog modally: the modal result is reset to 0 and the call
  // returns the result that ended the showing.  Without a view it waits
  // here, applying the GUI thread's hand-offs, until the result is non-zero.
  int ShowModal();
  // The view that shows the dialog (not owned; null: the headless wait).
  TBusyView* View() const { return view_; }
  void SetView(TBusyView* view) { view_ = view; }

  // Starts a new job and returns its token (tokens are never reused).
  int BeginJob() { return ++jobToken_; }
  // The token of the latest job.
  int JobToken() const { return jobToken_; }
  // A job's end signal: sets the modal result when `token` is the current
  // job's and the dialog is shown or about to be; any other token is dropped.
  void EndJob(int token, int result);

  // The starter's protocol around a worker: begin a job, start it, set the
  // caption, show modally; after Cancel ask it to terminate and wait for it
  // (applying hand-offs meanwhile, never other user commands); after OK wait
  // for its thread to end.  Returns the modal result of the showing.  A
  // worker that ends without its end signal (BusyDone), by an exception for
  // instance, still ends its own showing with OK.  The worker must not have
  // been started yet.
  int RunWorker(TThread& worker, const std::string& caption);

  // Every change of the state above (GUI thread).
  TSignal<Part> OnChange;

 private:
  std::string caption_ = "<Caption>";
  int modalResult_ = 0;
  bool cancelled_ = false;
  bool visible_ = false;
  int jobToken_ = 0;
  TBusyView* view_ = nullptr;
};

// The progress dialog of the run (null outside CreateGlobals/DestroyGlobals).
extern TBusyForm* BusyForm;

// Worker-side helpers: each hands its change to the GUI thread without
// waiting; a later call of the same kind replaces one not yet applied.  They
// do nothing when there is no progress dialog.  From the GUI thread they
// take effect at the next drain of the queue.
void BusyFileLine(const std::string& text);
void BusyStatusLine(const std::string& text);
void BusyProgressMax(int max);
void BusyProgressPosition(int position);
void BusyProgressVisible(bool visible);
// The worker's end signal: sets the modal result to 1 on the GUI thread and
// waits until that is done (every earlier hand-off has been applied by then).
// With a token it ends only that job's showing; without one it ends the
// showing of the job current when the GUI thread applies it.
void BusyDone();
void BusyDone(int token);

}  // namespace qv
