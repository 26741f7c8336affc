// The state of the few controls that the headless core reads and writes:
// check boxes, edits, radio groups, combo and list boxes, labels, progress
// bars.  They hold values only; app/ shows them.  Labels and progress bars,
// which workers change while a dialog is shown, tell subscribers about every
// change (always on the GUI thread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/stringlist.h"

namespace qv {

// Subscribers of one kind of change.  Handlers run in subscription order; a
// handler may unsubscribe itself or others while it runs.
template <class... Args>
class TSignal {
 public:
  using Handler = std::function<void(Args...)>;
  int Subscribe(Handler handler) {
    handlers_.emplace_back(nextId_, std::move(handler));
    return nextId_++;
  }
  void Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void operator()(Args... args) const {
    auto copy = handlers_;
    for (const auto& h : copy) h.second(args...);
  }
  bool Empty() const { return handlers_.empty(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int nextId_ = 1;
};

// The key codes of Enter and Delete, as the controls' key handlers test them.
inline constexpr int kEnterKey = 0x0D;
inline constexpr int kDeleteKey = 0x2E;

// Colours as the stored settings keep them: 0x00BBGGRR.
using TColor = std::uint32_t;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clWhite = 0x00FFFFFF;

struct TCheckBox {
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
};

// A menu item or action with a tick.
struct TMenuItem {
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
};

struct TEdit {
  std::string Text;
  bool Enabled = true;
};

struct TGroupBox {
  bool Visible = true;
};

struct TRadioGroup {
  std::vector<std::string> Items;
  int ItemIndex = -1;
};

// A combo box or list box: entries with an object each (a node, or a number
// stored with SetItemValue), the typed text and the chosen entry.
struct TComboBox {
  TStringList Items;
  std::string Text;
  int ItemIndex = -1;
  bool Enabled = true;

  // Numbers carried by entries (language identifiers, character sets, token codes).
  int ItemValue(int index) const {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(Items.Objects(index)));
  }
  void SetItemValue(int index, int value) {
    Items.SetObject(index, reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
  }
  int AddItem(const std::string& text, int value) {
    return Items.AddObject(text, reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
  }
  // The entry carrying value, or -1.
  int IndexOfValue(int value) const {
    for (int i = 0; i < Items.Count(); ++i)
      if (ItemValue(i) == value) return i;
    return -1;
  }
};
using TListBox = TComboBox;

struct TColorBox {
  TColor SelectionColor = clRed;
};

// A label whose caption a worker changes (through the GUI thread).
class TLabel {
 public:
  TLabel() = default;
  explicit TLabel(std::string caption) : caption_(std::move(caption)) {}
  TLabel(const TLabel&) = delete;
  TLabel& operator=(const TLabel&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    OnChange();
  }
  TSignal<> OnChange;

 private:
  std::string caption_;
};

// A progress bar.  Position is kept within Min..Max, as the control does.
class TProgressBar {
 public:
  TProgressBar() = default;
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  int Step() const { return step_; }
  bool Visible() const { return visible_; }

  void SetMin(int v) { Set(v, max_ < v ? v : max_, position_, visible_); }
  void SetMax(int v) { Set(min_ > v ? v : min_, v, position_, visible_); }
  void SetPosition(int v) { Set(min_, max_, v, visible_); }
  void SetStep(int v) { step_ = v; }
  void SetVisible(bool v) { Set(min_, max_, position_, v); }
  void StepIt() { Set(min_, max_, position_ + step_ > max_ ? min_ : position_ + step_, visible_); }

  TSignal<> OnChange;

 private:
  void Set(int min, int max, int position, bool visible) {
    if (position < min) position = min;
    if (position > max) position = max;
    if (min == min_ && max == max_ && position == position_ && visible == visible_) return;
    min_ = min;
    max_ = max;
    position_ = position;
    visible_ = visible;
    OnChange();
  }

  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 1;
  bool visible_ = true;
};

}  // namespace qv
