// The paragraph ruler's arithmetic, without a widget: a horizontal scale with
// a left and a right margin area, four indent markers (first line, hanging,
// right, and the left box under the hanging marker that moves the first-line
// and hanging markers together) and up to 32 tab stops set and removed by
// clicks.  app/'s TEnhRuler paints it and hands it its mouse events.
//
// Units: indents are pixels on the ruler and whole points in the editor
// (points = pixels * 100 / 133, pixels = points * 133 / 100, truncating);
// tab stops are pixels on the ruler and twips in the editor (twips = pixels *
// 15, pixels = twips / 15).  The integer formulas are kept as they are: the
// ruler counts in device-independent pixels at 96 dpi.
//
// A marker's left position p and its indent value v: p = v + BorderLeft - 4.
//
// Bound to an editor, a dropped marker writes the paragraph's indents and a
// tab click its tab stops; a drag shows a guide line at a ruler X (GuideX),
// which the view draws over the editor.  Unbound, markers and margins move
// and nothing is written.
//
// GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

class TSectionEditor;

enum TRulerOption : unsigned {
  ShowSmallLines = 1u << 0,
  ShowLargeLines = 1u << 1,
  ShowIndents = 1u << 2,
  ShowNumbers = 1u << 3,
  ShowMarginHandlers = 1u << 4,
  ShowTabStops = 1u << 5,
  ShowRhIndent = 1u << 6,
};
inline constexpr unsigned kAllRulerOptions = 0x7F;

// Indent ids of the events.
enum TIndentId : int { kFirstIndent = 0, kHangingIndent = 1, kRightIndent = 2, kLeftIndent = 3 };
enum TMarginId : int { kLeftMargin = 0, kRightMargin = 1 };

inline constexpr int kMaxRulerTabs = 32;

int RulerPixelsToPoints(int pixels);
int RulerPointsToPixels(int points);

// One mark of the scale.
struct TRulerMark {
  enum Kind { Number, LargeTick, SmallTick } kind;
  int x;
  int number;  // for Number
  bool operator==(const TRulerMark&) const = default;
};

struct TMarkerGeometry {
  int left, top, width, height;
};

class TRulerCore {
 public:
  TRulerCore();

  // --- size of the ruler (the view's) ---------------------------------------
  int Width = 300;
  int Height = 25;

  // --- properties -----------------------------------------------------------
  int RulerTab = 10;       // snapping step of drags
  int MinIndentDist = 50;  // least distance of the right indent
  int TabDist() const { return tabDist_; }
  void SetTabDist(int v);
  int Factor() const { return factor_; }
  void SetFactor(int v);
  int MarginLeft() const { return marginLeft_; }
  void SetMarginLeft(int m);
  int MarginRight() const { return marginRight_; }
  void SetMarginRight(int m);
  int BorderLeft() const { return border_[0]; }
  int BorderUp() const { return border_[1]; }
  int BorderDown() const { return border_[2]; }
  int BorderRight() const { return border_[3]; }
  void SetBorderLeft(int v);
  void SetBorderUp(int v);
  void SetBorderDown(int v);
  void SetBorderRight(int v);
  int IndentFirst() const;
  int IndentLeft() const;
  int IndentRight() const;
  void SetIndentFirst(int v);
  void SetIndentLeft(int v);
  void SetIndentRight(int v);
  int TabGrid() const { return tabGrid_; }
  void SetTabGrid(int v);
  unsigned Options() const { return options_; }
  void SetOptions(unsigned options);
  bool Has(TRulerOption o) const { return (options_ & o) != 0; }

  // --- events (each raised only when set) -----------------------------------
  std::function<void(int indentId)> OnIndentChange, OnIndentDrag, OnIndentClick, OnIndentDblClick;
  std::function<void(int marginId)> OnMarginChange, OnMarginDrag, OnMarginClick;
  std::function<void()> OnTabStopChange;
  // Something shown changed: the view repaints.
  std::function<void()> OnRepaint;
  // The guide line moved (none: removed).
  std::function<void(std::optional<int> oldX, std::optional<int> newX)> OnGuideMove;

  // --- the bound editor -------------------------------------------------------
  TSectionEditor* Editor() const { return editor_; }
  void SetRichEdit(TSectionEditor* editor);
  void UpdateRulerFromEditor();

  // --- tab stops ---------------------------------------------------------------
  // Positions in twips (at most 32).
  std::vector<int> GetTabStops() const;
  void SetTabStops(const std::vector<int>& twips);
  const std::vector<int>& TabPixels() const { return tabs_; }

  void IncreaseIndent();
  void DecreaseIndent();

  // --- the view's mouse events (ruler coordinates; a marker's X is within it) --
  void MarkerMouseDown(int indentId, int x, bool leftButton);
  void MarkerMouseMove(int indentId, int x);
  void MarkerMouseUp(int indentId, bool leftButton);
  void MarkerDblClick(int indentId);
  void MouseDown(int x, int y, bool leftButton);
  // True when the cursor is to be the horizontal-split one.
  bool MouseMove(int x);
  void MouseUp();

  // --- what the view draws -----------------------------------------------------
  std::vector<TRulerMark> ScaleMarks() const;
  TMarkerGeometry Marker(int indentId) const;
  bool MarkerVisible(int indentId) const;
  // The place a dragged marker left (its outline), or none.
  std::optional<TMarkerGeometry> DragOrigin() const;
  std::optional<int> GuideX() const { return guideX_; }
  bool DraggingMarker() const { return dragging_ >= 0; }
  int DraggedMarker() const { return dragging_; }

 private:
  int& Pos(int id) { return pos_[static_cast<size_t>(id)]; }
  int Pos(int id) const { return pos_[static_cast<size_t>(id)]; }
  int Snap(int v) const { return RulerTab == 0 ? v : (v / RulerTab) * RulerTab; }
  int MarkerGuideX(int id) const { return Pos(id) + 4; }
  void MoveGuide(std::optional<int> x);
  void Repaint() const {
    if (OnRepaint) OnRepaint();
  }

  int tabDist_ = 10;
  int factor_ = 1;
  int marginLeft_ = 30;
  int marginRight_ = 20;
  std::array<int, 4> border_{5, 5, 5, 5};  // left, up, down, right
  int tabGrid_ = 10;
  unsigned options_ = kAllRulerOptions;
  // Left positions of the first-line, hanging, right and left markers.
  std::array<int, 4> pos_{};
  std::array<int, 4> tag_{};  // positions at the start of a drag
  std::vector<int> tabs_;     // pixels from BorderLeft, ascending
  int dragging_ = -1;         // the marker being dragged
  int pressX_ = 0;
  bool dragLeftMargin_ = false;
  bool dragRightMargin_ = false;
  bool doubleClicked_ = false;
  std::optional<int> guideX_;
  TSectionEditor* editor_ = nullptr;
};

}  // namespace qv
