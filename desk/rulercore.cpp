/*
 * Holds the state of a ruler for a section editor (indent markers, margins, tab stops) and turns
 * mouse input into changes of it. A marker drag runs through MarkerMouseDown, MarkerMouseMove and
 * MarkerMouseUp; the setters move the markers meanwhile, and the editor gets the indents only on
 * release. A click that sets or clears a tab stop reaches the editor at once, and
 * UpdateRulerFromEditor carries values the other way. Setters ignore values out of range, so code
 * that needs the result reads it back.
 */
#include "desk/rulercore.h"

#include <algorithm>
#include <cstdlib>

#include "desk/sectioneditorcore.h"

namespace qv {

// Both directions cut off the fraction, so a round trip can lose pixels: 45 pixels give 33 points,
// which give 43 pixels.
int RulerPixelsToPoints(int pixels) { return pixels * 100 / 133; }
int RulerPointsToPixels(int points) { return points * 133 / 100; }

TRulerCore::TRulerCore() {
  // Puts every marker at indent 0, which gives the setters below defined positions to compare
  // with.
  pos_.fill(BorderLeft() - 4);
  // The right indent first: with ShowRhIndent the first-line and left indents
  // are refused while the right marker still stands at the left edge.
  SetIndentRight(250);
  SetIndentFirst(45);
  SetIndentLeft(45);
}

void TRulerCore::SetTabDist(int v) {
  if (v == tabDist_) return;
  tabDist_ = v;
  Repaint();
}

void TRulerCore::SetFactor(int v) {
  if (v == factor_) return;
  factor_ = v;
  Repaint();
}

// border_ is indexed 0 left, 1 up, 2 down, 3 right.
void TRulerCore::SetBorderLeft(int v) {
  if (v == border_[0]) return;
  border_[0] = v;
  Repaint();
}
void TRulerCore::SetBorderUp(int v) {
  if (v == border_[1]) return;
  border_[1] = v;
  Repaint();
}
void TRulerCore::SetBorderDown(int v) {
  if (v == border_[2]) return;
  border_[2] = v;
  Repaint();
}
void TRulerCore::SetBorderRight(int v) {
  if (v == border_[3]) return;
  border_[3] = v;
  Repaint();
}

void TRulerCore::SetTabGrid(int v) {
  // Zero is ignored because MouseDown divides by the grid.
  if (v != 0) tabGrid_ = v;
}

void TRulerCore::SetMarginLeft(int m) {
  if (m == marginLeft_) return;
  if (m < 0 || m > Width - marginRight_ - BorderRight() - BorderLeft()) return;
  // Indents count from the border, not from the margin, so they are shifted along to keep their
  // distance: moving the margin from 20 to 30 takes an indent of 45 to 55.
  const int delta = m - marginLeft_;
  SetIndentFirst(IndentFirst() + delta);
  SetIndentLeft(IndentLeft() + delta);
  marginLeft_ = m;
  Repaint();
  if (dragLeftMargin_ && OnMarginDrag) OnMarginDrag(kLeftMargin);
}

void TRulerCore::SetMarginRight(int m) {
  if (m == marginRight_) return;
  if (m < 0 || m > Width - marginLeft_ - BorderLeft() - BorderRight()) return;
  // A wider right margin pushes the right indent to the left: going from 0 to 10 takes 250 to 240.
  // The old margin is needed here, so it is overwritten only afterwards.
  SetIndentRight(IndentRight() + marginRight_ - m);
  marginRight_ = m;
  Repaint();
  if (dragRightMargin_ && OnMarginDrag) OnMarginDrag(kRightMargin);
}

// pos_ holds a marker's left edge. Markers are 9 pixels wide, so the indent they point at lies 4
// pixels further right.
int TRulerCore::IndentFirst() const { return Pos(kFirstIndent) - BorderLeft() + 4; }
int TRulerCore::IndentLeft() const { return Pos(kHangingIndent) - BorderLeft() + 4; }
int TRulerCore::IndentRight() const { return Pos(kRightIndent) - BorderLeft() + 4; }

void TRulerCore::SetIndentFirst(int v) {
  const int p = v + BorderLeft() - 4;
  // Values out of range are refused, not clamped, and the marker stays where it was. With a left
  // border of 10, an indent of 45 puts the marker's edge at 51.
  if (Pos(kFirstIndent) == p || v < 0 || v >= Width - 4) return;
  if (Has(ShowRhIndent) && Pos(kRightIndent) - v <= MinIndentDist) return;
  Pos(kFirstIndent) = p;
  Repaint();
  if (dragging_ >= 0 && OnIndentDrag) OnIndentDrag(kFirstIndent);
}

void TRulerCore::SetIndentLeft(int v) {
  const int p = v + BorderLeft() - 4;
  if (Pos(kHangingIndent) == p || v < 0 || v >= Width - 4) return;
  if (Has(ShowRhIndent) && Pos(kRightIndent) - v <= MinIndentDist) return;
  Pos(kHangingIndent) = p;
  // The left marker sits under the hanging one and has to move with it.
  Pos(kLeftIndent) = p;
  Repaint();
  if (dragging_ >= 0 && OnIndentDrag) OnIndentDrag(kHangingIndent);
}

void TRulerCore::SetIndentRight(int v) {
  const int p = v + BorderLeft() - 4;
  if (Pos(kRightIndent) == p || v < 0 || v >= Width - 4) return;
  if (v - Pos(kHangingIndent) <= MinIndentDist || v - Pos(kFirstIndent) <= MinIndentDist) return;
  Pos(kRightIndent) = p;
  Repaint();
  if (dragging_ >= 0 && OnIndentDrag) OnIndentDrag(kRightIndent);
}

void TRulerCore::SetOptions(unsigned options) {
  options_ = options & kAllRulerOptions;
  // Without the right indent marker there is no right margin either.
  if (!Has(ShowRhIndent)) marginRight_ = 0;
  Repaint();
}

bool TRulerCore::MarkerVisible(int id) const {
  if (!Has(ShowIndents)) return false;
  return id != kRightIndent || Has(ShowRhIndent);
}

TMarkerGeometry TRulerCore::Marker(int id) const {
  // The inner max keeps the upper bound from falling below 0 on a very low ruler; std::clamp
  // requires the bounds in order.
  const int hangingTop = std::clamp(Height - BorderDown() - 8, 0, std::max(Height - 13, 0));
  switch (id) {
    case kFirstIndent:
      return {Pos(id), std::clamp(BorderUp() - 3, 0, std::max(Height - 8, 0)), 9, 8};
    case kLeftIndent:
      return {Pos(id), hangingTop + 8, 9, 7};
    default:
      return {Pos(id), hangingTop, 9, 8};
  }
}

// Gives the marker's shape at the place where the drag began, or nothing when no drag runs or the
// marker stands at its start.
std::optional<TMarkerGeometry> TRulerCore::DragOrigin() const {
  if (dragging_ < 0) return std::nullopt;
  // The hanging marker's outline uses the left marker's saved place.
  const int saved = dragging_ == kFirstIndent   ? tag_[0]
                    : dragging_ == kRightIndent ? tag_[1]
                                                : tag_[2];
  if (saved == Pos(dragging_)) return std::nullopt;
  TMarkerGeometry g = Marker(dragging_);
  g.left = saved;
  return g;
}

std::vector<TRulerMark> TRulerCore::ScaleMarks() const {
  std::vector<TRulerMark> marks;
  // Guards the remainders below against division by zero.
  if (tabDist_ <= 0) return marks;
  const int half = tabDist_ * 2;
  const int full = tabDist_ * 4;
  for (int x = BorderLeft(); x < Width - BorderRight(); ++x) {
    // The distance is taken in both directions, so numbers rise on either side of the left margin.
    // With tabDist_ 10 and factor_ 1, distance 40 gets the number 1, 20 a large tick, 10 and 30
    // small ticks.
    const int d = std::abs(x - BorderLeft() - marginLeft_);
    if (d % full == 0) {
      if (Has(ShowNumbers)) {
        if (d != 0) marks.push_back({TRulerMark::Number, x, (d / full) * factor_});
      } else if (Has(ShowLargeLines)) {
        marks.push_back({TRulerMark::LargeTick, x, 0});
      }
    }
    if (Has(ShowLargeLines) && d % full == half) marks.push_back({TRulerMark::LargeTick, x, 0});
    if (Has(ShowSmallLines) && d % half == tabDist_) marks.push_back({TRulerMark::SmallTick, x, 0});
  }
  return marks;
}

// ---------------------------------------------------------------------------
// Editor

void TRulerCore::SetRichEdit(TSectionEditor* editor) {
  if (editor == editor_) return;
  // The guide is removed while the old editor is still the current one.
  MoveGuide(std::nullopt);
  editor_ = editor;
}

void TRulerCore::UpdateRulerFromEditor() {
  if (editor_ == nullptr) return;
  int first = 0, left = 0, right = 0;
  editor_->RulerIndents(first, left, right);
  SetIndentFirst(RulerPointsToPixels(first));
  // The editor gives the left indent relative to the first line. IndentFirst() is read back so
  // that the sum uses the value really in force.
  SetIndentLeft(IndentFirst() + RulerPointsToPixels(left));
  SetIndentRight(RulerPointsToPixels(right));
  SetTabStops(editor_->RulerTabStops());
}

std::vector<int> TRulerCore::GetTabStops() const {
  std::vector<int> twips;
  // 15 twips make a pixel, so a stop at 50 pixels is passed on as 750.
  for (int t : tabs_) twips.push_back(t * 15);
  return twips;
}

void TRulerCore::SetTabStops(const std::vector<int>& twips) {
  tabs_.clear();
  // Stops beyond kMaxRulerTabs are dropped. The list must arrive in ascending order, since
  // MouseDown searches it with lower_bound.
  for (size_t i = 0; i < twips.size() && i < kMaxRulerTabs; ++i) tabs_.push_back(twips[i] / 15);
  Repaint();
}

void TRulerCore::IncreaseIndent() {
  SetIndentLeft(Pos(kLeftIndent) + RulerTab);
  SetIndentFirst(Pos(kFirstIndent) + RulerTab);
  if (OnIndentChange) OnIndentChange(kLeftIndent);
}

void TRulerCore::DecreaseIndent() {
  SetIndentLeft(Pos(kLeftIndent) - RulerTab);
  SetIndentFirst(Pos(kFirstIndent) - RulerTab);
  if (OnIndentChange) OnIndentChange(kLeftIndent);
}

// ---------------------------------------------------------------------------
// Mouse

void TRulerCore::MoveGuide(std::optional<int> x) {
  // No guide appears without an editor, but clearing one is allowed at any time.
  if (!editor_ && x) return;
  if (x == guideX_) return;
  const std::optional<int> old = guideX_;
  guideX_ = x;
  if (OnGuideMove) OnGuideMove(old, x);
}

void TRulerCore::MarkerMouseDown(int id, int x, bool leftButton) {
  // A double click sets doubleClicked_, which keeps the next press from starting a drag; the flag
  // is then cleared.
  if (leftButton && !doubleClicked_) {
    dragging_ = id;
    pressX_ = x;
    tag_ = {Pos(kFirstIndent), Pos(kRightIndent), Pos(kLeftIndent), 0};
    MoveGuide(MarkerGuideX(id));
    if (OnIndentClick) OnIndentClick(id);
  }
  doubleClicked_ = false;
}

void TRulerCore::MarkerMouseMove(int id, int x) {
  if (dragging_ != id) return;
  const int v = Snap(Pos(id) + x - pressX_);
  switch (id) {
    case kHangingIndent:
      SetIndentLeft(v);
      break;
    case kFirstIndent:
      SetIndentFirst(v);
      break;
    case kRightIndent:
      SetIndentRight(v);
      break;
    default: {
      // Dragging the left marker takes the first-line indent along by the same pointer distance.
      const int first = Snap(Pos(kFirstIndent) + x - pressX_);
      SetIndentLeft(v);
      SetIndentFirst(first);
      break;
    }
  }
  // Uses the marker's actual place, as the setter may have refused the move.
  MoveGuide(MarkerGuideX(id));
}

void TRulerCore::MarkerMouseUp(int id, bool leftButton) {
  if (!leftButton || dragging_ < 0) return;
  MoveGuide(std::nullopt);
  if (editor_ != nullptr) {
    // The right indent is written alone; every other marker writes first line and left together,
    // the left as a difference. First 45 and left 65 pixels become 33 and 15 points.
    if (id == kRightIndent)
      editor_->SetRulerRight(RulerPixelsToPoints(IndentRight()));
    else
      editor_->SetRulerFirstLeft(RulerPixelsToPoints(IndentFirst()),
                                 RulerPixelsToPoints(IndentLeft() - IndentFirst()));
  }
  // Cleared before OnIndentChange, so a handler that sets indents does not set off OnIndentDrag.
  dragging_ = -1;
  Repaint();
  if (OnIndentChange) OnIndentChange(id);
}

void TRulerCore::MarkerDblClick(int id) {
  doubleClicked_ = true;
  if (OnIndentDblClick) OnIndentDblClick(id);
}

void TRulerCore::MouseDown(int x, int y, bool leftButton) {
  if (!leftButton) return;
  const int leftLine = BorderLeft() + marginLeft_;
  const int rightLine = Width - marginRight_ - BorderRight();
  if (Has(ShowMarginHandlers)) {
    // A line can be caught up to 2 pixels to either side; where both are in reach, the left one
    // wins.
    if (leftLine - 3 < x && x < leftLine + 3) {
      dragLeftMargin_ = true;
      MoveGuide(leftLine);
      if (OnMarginClick) OnMarginClick(kLeftMargin);
    } else if (rightLine - 3 < x && x < rightLine + 3) {
      dragRightMargin_ = true;
      MoveGuide(rightLine);
      if (OnMarginClick) OnMarginClick(kRightMargin);
    }
  }
  if (Has(ShowTabStops) && x > BorderLeft() && y > Height / 2 && tabGrid_ != 0) {
    // Rounds to the nearest grid step: with a grid of 10, a click 47 pixels from the border gives
    // 50, one at 44 gives 40. A click on an existing stop removes it, and inserting at the found
    // place keeps the list sorted.
    const int t = ((tabGrid_ / 2 + x - BorderLeft()) / tabGrid_) * tabGrid_;
    auto it = std::lower_bound(tabs_.begin(), tabs_.end(), t);
    if (it != tabs_.end() && *it == t)
      tabs_.erase(it);
    else if (tabs_.size() < kMaxRulerTabs)
      tabs_.insert(it, t);
    Repaint();
    if (editor_ != nullptr) editor_->SetRulerTabStops(GetTabStops());
    if (OnTabStopChange) OnTabStopChange();
  }
}

bool TRulerCore::MouseMove(int x) {
  if (!Has(ShowMarginHandlers)) return false;
  // Tells the caller whether the pointer is over a margin line, as the margins stood before this
  // move.
  const bool split = std::abs(x - (BorderLeft() + marginLeft_)) < 3 ||
                     std::abs(x - (Width - marginRight_ - BorderRight())) < 3;
  if (dragLeftMargin_) {
    SetMarginLeft(Snap(x - BorderLeft()));
    // Follows the margin in force, which stays put when the setter refuses the value.
    MoveGuide(BorderLeft() + marginLeft_);
  } else if (dragRightMargin_) {
    SetMarginRight(Snap(Width - BorderRight() - x));
    MoveGuide(Width - BorderRight() - marginRight_);
  }
  return split;
}

void TRulerCore::MouseUp() {
  if (dragLeftMargin_) {
    MoveGuide(std::nullopt);
    // The flag is cleared before OnMarginChange, so that a handler setting the margin does not
    // cause OnMarginDrag.
    dragLeftMargin_ = false;
    if (OnMarginChange) OnMarginChange(kLeftMargin);
  } else if (dragRightMargin_) {
    MoveGuide(std::nullopt);
    dragRightMargin_ = false;
    if (OnMarginChange) OnMarginChange(kRightMargin);
  }
}

}  // namespace qv
