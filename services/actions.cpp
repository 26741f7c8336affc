/*
 * Keeps the table of commands and the recent-file lists, and signals changes to listeners. Lookups
 * by name end in Find, a linear scan: the setters reach it through operator[] and so throw on an
 * unknown name, while Execute, Enabled and Checked answer false. A setter stores the new state
 * before it signals and stays silent when nothing differs, so a listener that writes the same
 * state back starts no loop.
 */
#include "services/actions.h"

#include <algorithm>
#include <stdexcept>

#include "platform/collation.h"

namespace qv {

std::string ShortHint(const std::string& hint) {
  // "Open|Open a project" gives "Open" here and "Open a project" in LongHint.
  const size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string LongHint(const std::string& hint) {
  const size_t bar = hint.find('|');
  // Only the first bar splits: "A|B|C" gives "B|C". With the bar last, bar + 1 equals the length,
  // which substr accepts, and the result is empty.
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

TAction ActionRow(std::string name, std::string caption, std::string group,
                  std::function<void()> run, std::string hint, std::string shortCut) {
  TAction a;
  a.Name = std::move(name);
  a.Caption = std::move(caption);
  a.Group = std::move(group);
  a.Hint = std::move(hint);
  a.ShortCut = std::move(shortCut);
  a.OnExecute = std::move(run);
  return a;
}

TAction& TActionList::Add(TAction action) {
  // Assigning into the existing object keeps its address, so pointers from Find survive a
  // replacement; the states are overwritten too.
  if (TAction* row = Find(action.Name)) {
    *row = std::move(action);
    OnChange(row->Name);
    return *row;
  }
  // Each row is its own heap object, so references handed out earlier survive the vector's growth.
  rows_.push_back(std::make_unique<TAction>(std::move(action)));
  OnChange(std::string());
  return *rows_.back();
}

void TActionList::RemoveGroup(const std::string& group) {
  const auto removed = std::erase_if(
      rows_, [&group](const std::unique_ptr<TAction>& a) { return a->Group == group; });
  if (removed > 0) OnChange(std::string());
}

TAction* TActionList::Find(const std::string& name) {
  for (auto& row : rows_)
    if (row->Name == name) return row.get();
  return nullptr;
}

const TAction* TActionList::Find(const std::string& name) const {
  return const_cast<TActionList*>(this)->Find(name);
}

bool TActionList::Execute(const std::string& name) {
  const TAction* row = Find(name);
  if (row == nullptr || !row->OnExecute) return false;
  // A copy: the command may rebuild the rows, this one among them.
  const std::function<void()> run = row->OnExecute;
  run();
  return true;
}

TAction& TActionList::operator[](const std::string& name) {
  TAction* row = Find(name);
  if (row == nullptr) throw std::logic_error("no action named " + name);
  return *row;
}

void TActionList::SetEnabled(const std::string& name, bool enabled) {
  TAction& row = (*this)[name];
  if (row.Enabled == enabled) return;
  row.Enabled = enabled;
  OnChange(name);
}

void TActionList::SetChecked(const std::string& name, bool checked) {
  TAction& row = (*this)[name];
  if (row.Checked == checked) return;
  row.Checked = checked;
  OnChange(name);
}

void TActionList::SetVisible(const std::string& name, bool visible) {
  TAction& row = (*this)[name];
  if (row.Visible == visible) return;
  row.Visible = visible;
  OnChange(name);
}

void TActionList::SetHint(const std::string& name, std::string hint) {
  TAction& row = (*this)[name];
  if (row.Hint == hint) return;
  row.Hint = std::move(hint);
  OnChange(name);
}

bool TActionList::Enabled(const std::string& name) const {
  const TAction* row = Find(name);
  return row != nullptr && row->Enabled;
}

bool TActionList::Checked(const std::string& name) const {
  const TAction* row = Find(name);
  return row != nullptr && row->Checked;
}

void TRecentList::Add(const std::string& item) {
  // Dropping the old entry first lets the new spelling win and keeps the trim below from costing
  // an entry: with room for three, adding "b" to A, B, C gives b, A, C.
  std::erase_if(items_, [&item](const std::string& s) { return AnsiSameText(s, item); });
  items_.insert(items_.begin(), item);
  if (static_cast<int>(items_.size()) > max_) items_.resize(static_cast<size_t>(max_));
  OnChange();
}

void TRecentList::Remove(const std::string& item) {
  if (std::erase_if(items_, [&item](const std::string& s) { return AnsiSameText(s, item); }) > 0)
    OnChange();
}

void TRecentList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  OnChange();
}

}  // namespace qv
