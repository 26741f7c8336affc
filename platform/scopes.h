// Brackets as scopes: every BeginUpdate/EndUpdate pair, detached handler or
// temporarily changed value is a small object, so no exception or early return
// leaves a tree or list locked or a handler detached.
#pragma once

#include <utility>

namespace qv {

// BeginUpdate now, EndUpdate when the scope ends (trees, tree nodes, string
// lists: anything with those two members).  A null object is allowed and does
// nothing.  Where the last EndUpdate runs handlers that may throw (a string
// list's OnChange), call End() at the normal end of the bracket, so that their
// exception leaves through the caller and not through the destructor.
template <class T>
class TUpdateScope {
 public:
  explicit TUpdateScope(T& target) : target_(&target) { target_->BeginUpdate(); }
  explicit TUpdateScope(T* target) : target_(target) {
    if (target_) target_->BeginUpdate();
  }
  ~TUpdateScope() { End(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

  // Ends the bracket early (once).
  void End() {
    if (target_) std::exchange(target_, nullptr)->EndUpdate();
  }

 private:
  T* target_;
};

// Replaces a value (an event handler, a flag, a label) for the length of the
// scope and puts the old value back when the scope ends.  Detaching a handler
// is TRestoreScope(tree.OnChange, {}).
template <class T>
class TRestoreScope {
 public:
  TRestoreScope(T& target, T replacement)
      : target_(&target), saved_(std::exchange(target, std::move(replacement))) {}
  ~TRestoreScope() { Restore(); }
  TRestoreScope(const TRestoreScope&) = delete;
  TRestoreScope& operator=(const TRestoreScope&) = delete;

  // Puts the old value back early (once).
  void Restore() {
    if (target_) *std::exchange(target_, nullptr) = std::move(saved_);
  }

 private:
  T* target_;
  T saved_;
};

}  // namespace qv
