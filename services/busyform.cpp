/*
 * Holds the state of the modal progress window and ties a worker thread to one showing of it.
 * RunWorker takes a job token, starts the worker and blocks in ShowModal until a modal result is
 * set, by CancelClick, by EndJob or by the worker's end. The free functions at the end hand their
 * updates to the main thread's queue and do nothing if BusyForm is null when the update runs.
 */
#include "services/busyform.h"

#include "platform/dialogs.h"
#include "platform/thread.h"

namespace qv {

TBusyForm* BusyForm = nullptr;

TBusyForm::TBusyForm() {
  FileNameText.OnChange.Subscribe([this] { OnChange(Part::FileName); });
  FileCountLabel.OnChange.Subscribe([this] { OnChange(Part::Status); });
  FileProgressBar.OnChange.Subscribe([this] { OnChange(Part::Progress); });
}

TBusyForm::~TBusyForm() = default;

void TBusyForm::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  OnChange(Part::Caption);
}

void TBusyForm::SetModalResult(int result) {
  if (result == modalResult_) return;
  modalResult_ = result;
  OnChange(Part::ModalResult);
}

void TBusyForm::CancelClick() {
  SetModalResult(mrCancel);
  cancelled_ = true;
}

int TBusyForm::ShowModal() {
  // A result left from the previous showing would end the wait below at once.
  modalResult_ = mrNone;
  visible_ = true;
  OnChange(Part::Visible);
  if (view_ != nullptr)
    view_->RunModal(*this);
  else
    MainThreadQueue::Instance().WaitUntil([this] { return modalResult_ != mrNone; });
  const int result = modalResult_;
  visible_ = false;
  OnChange(Part::Visible);
  return result;
}

void TBusyForm::EndJob(int token, int result) {
  if (token != jobToken_) return;
  SetModalResult(result);
}

int TBusyForm::RunWorker(TThread& worker, const std::string& caption) {
  const int token = BeginJob();
  if (!worker.Started()) {
    // However the worker ends, its own showing ends with it.
    worker.OnTerminate = [this, token, own = std::move(worker.OnTerminate)] {
      if (own) {
        try {
          own();
        } catch (...) {
          // Dropped, as for every OnTerminate; the showing still ends.
        }
      }
      // A result already set, such as mrCancel, is kept; the token stops a late worker from
      // closing a newer job's showing.
      if (visible_ && modalResult_ == mrNone) EndJob(token, mrOk);
    };
  }
  // ShowModal blocks, so the worker has to be started before it.
  worker.Start();
  SetCaption(caption);
  const int result = ShowModal();
  if (result == mrCancel) worker.Terminate();
  // Waited for after a cancel too, so the worker has ended before the caller goes on.
  worker.WaitFor();
  return result;
}

// ---------------------------------------------------------------------------
// Worker-side helpers

void BusyFileLine(const std::string& text) {
  // The text is captured by value, because the caller's string may be gone when the update runs.
  MainThreadQueue::Instance().QueueLatest("busy.file", [text] {
    if (BusyForm) BusyForm->FileNameText.SetCaption(text);
  });
}

void BusyStatusLine(const std::string& text) {
  MainThreadQueue::Instance().QueueLatest("busy.status", [text] {
    if (BusyForm) BusyForm->FileCountLabel.SetCaption(text);
  });
}

void BusyProgressMax(int max) {
  MainThreadQueue::Instance().QueueLatest("busy.max", [max] {
    if (BusyForm) BusyForm->FileProgressBar.SetMax(max);
  });
}

void BusyProgressPosition(int position) {
  MainThreadQueue::Instance().QueueLatest("busy.position", [position] {
    if (BusyForm) BusyForm->FileProgressBar.SetPosition(position);
  });
}

void BusyProgressVisible(bool visible) {
  MainThreadQueue::Instance().QueueLatest("busy.visible", [visible] {
    if (BusyForm) BusyForm->FileProgressBar.SetVisible(visible);
  });
}

void BusyDone() {
  MainThreadQueue::Instance().Post([] {
    if (BusyForm) BusyForm->SetModalResult(mrOk);
  });
}

// Unlike the form without a token, this ends only its own job: token 3 arriving while job 4 is
// current changes nothing.
void BusyDone(int token) {
  MainThreadQueue::Instance().Post([token] {
    if (BusyForm) BusyForm->EndJob(token, mrOk);
  });
}

}  // namespace qv
