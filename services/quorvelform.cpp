/*
 * Keeps the main window's message log, caption and title, and numbers clipboard formats by name.
 * Log lines from other threads pass through the main-thread queue and end in TMessageLog::Add, so
 * the log takes no lock of its own. Its setters store the new state before they signal, so a
 * listener reads current values.
 */
#include "services/quorvelform.h"

#include <map>
#include <mutex>

#include "platform/collation.h"
#include "platform/thread.h"

namespace qv {

TQuorvelForm* QuorvelForm = nullptr;

// ---------------------------------------------------------------------------
// TMessageLog

int TMessageLog::Append(const std::string& line) {
  int index = lines_.Add(line);
  OnChange(Change::Added, index);
  return index;
}

int TMessageLog::Add(const std::string& line) {
  int index = Append(line);
  SetItemIndex(index);
  return index;
}

// Resets the selection directly, so listeners get Cleared without a Selected before it.
void TMessageLog::Clear() {
  lines_.Clear();
  itemIndex_ = -1;
  OnChange(Change::Cleared, -1);
}

void TMessageLog::SetItemIndex(int index) {
  if (index < 0 || index >= lines_.Count()) index = -1;
  // Setting the same selection again sends no signal, so a listener that writes its selection back
  // causes no endless round.
  if (index == itemIndex_) return;
  itemIndex_ = index;
  OnChange(Change::Selected, index);
}

void LogTo(TMessageLog* log, const std::string& line) {
  if (!log) return;
  // The posted code holds the line by reference, so Post must not return before that code has run.
  MainThreadQueue::Instance().Post([log, &line] { log->Add(line); });
}

// ---------------------------------------------------------------------------
// TQuorvelForm

TQuorvelForm::TQuorvelForm() {
  DeletedTopics.SetSorted(true);
  ImportedFiles.SetDuplicates(TDuplicates::dupIgnore);
  ImportedExampleFiles.SetDuplicates(TDuplicates::dupIgnore);
  StatusProgress.SetVisible(false);
  JumpLinksFormat = RegisterClipboardFormat(kJumpLinksFormatName);
}

TQuorvelForm::~TQuorvelForm() {
  // The handlers belong to the commands above this layer and may use members
  // that are already gone when the trees empty themselves.
  for (TTreeView* tree : {&TopicsTreeView, &HierarchyTree, &ContentsTree, &TreeView1}) {
    // Members are destroyed in reverse order of declaration, so the trees, declared first, outlive
    // the lists their handlers may use.
    tree->OnChanging = nullptr;
    tree->OnChange = nullptr;
    tree->OnDeletion = nullptr;
    tree->OnCompare = nullptr;
  }
}

void TQuorvelForm::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  OnTitleChange();
}

void TQuorvelForm::SetApplicationTitle(std::string title) {
  if (title == applicationTitle_) return;
  applicationTitle_ = std::move(title);
  OnTitleChange();
}

unsigned RegisterClipboardFormat(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, unsigned> formats;
  std::lock_guard lock(mutex);
  // The size is read before the insertion: the first name gets 0xC000, the second 0xC001.
  auto [it, added] =
      formats.try_emplace(AnsiUpperCase(name), 0xC000u + static_cast<unsigned>(formats.size()));
  return it->second;
}

void LogMessage(const std::string& prefix, const std::string& subject) {
  std::string line = prefix + subject;
  MainThreadQueue::Instance().Post([&line] {
    // Tested inside the posted code, so the pointer is read when the line is added.
    if (!QuorvelForm) return;
    QuorvelForm->ErrorLog.Add(line);
    QuorvelForm->WhatsThisEnabled = true;
  });
}

}  // namespace qv
