// The paragraph ruler's arithmetic: units, setters and their refusals, tab
// clicks, marker and margin drags, what a dropped marker writes and the guide
// line, against an editor that records what it was given.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desk/rulercore.h"
#include "desk/sectioneditorcore.h"

namespace qv {
namespace {

struct RulerEditor : THeadlessSectionEditor {
  int first = 0, left = 0, right = 0;
  std::vector<int> tabs;
  std::vector<std::string> writes;
  void RulerIndents(int& f, int& l, int& r) const override {
    f = first;
    l = left;
    r = right;
  }
  std::vector<int> RulerTabStops() const override { return tabs; }
  void SetRulerFirstLeft(int f, int l) override {
    writes.push_back("first " + std::to_string(f) + " left " + std::to_string(l));
  }
  void SetRulerRight(int r) override { writes.push_back("right " + std::to_string(r)); }
  void SetRulerTabStops(const std::vector<int>& t) override {
    tabs = t;
    writes.push_back("tabs " + std::to_string(t.size()));
  }
};

// The main window's ruler: no margins, BorderLeft 10, right indent 265.
TRulerCore MainWindowRuler() {
  TRulerCore r;
  r.Width = 400;
  r.SetMarginLeft(0);
  r.SetMarginRight(0);
  r.SetBorderLeft(10);
  r.SetOptions(ShowSmallLines | ShowLargeLines | ShowNumbers | ShowIndents | ShowTabStops);
  r.SetIndentFirst(0);
  r.SetIndentLeft(0);
  r.SetIndentRight(265);
  return r;
}

TEST(RulerCore, UnitsAndDefaults) {
  EXPECT_EQ(RulerPixelsToPoints(133), 100);
  EXPECT_EQ(RulerPointsToPixels(100), 133);
  EXPECT_EQ(RulerPixelsToPoints(10), 7);  // truncating
  TRulerCore r;
  EXPECT_EQ(r.IndentFirst(), 45);
  EXPECT_EQ(r.IndentLeft(), 45);
  EXPECT_EQ(r.IndentRight(), 250);
  EXPECT_EQ(r.Marker(kFirstIndent).left, 45 + 5 - 4);
  r.SetTabStops({150, 300, 1000});
  EXPECT_EQ(r.TabPixels(), (std::vector<int>{10, 20, 66}));
  EXPECT_EQ(r.GetTabStops(), (std::vector<int>{150, 300, 990}));

  RulerEditor e;
  e.first = 100;
  e.left = 20;
  e.right = 200;
  e.tabs = {720};
  r.SetRichEdit(&e);
  r.SetOptions(kAllRulerOptions & ~ShowRhIndent);
  r.UpdateRulerFromEditor();
  EXPECT_EQ(r.IndentFirst(), 133);
  EXPECT_EQ(r.IndentLeft(), 133 + 26);
  EXPECT_EQ(r.IndentRight(), 266);
  EXPECT_EQ(r.TabPixels(), std::vector<int>{48});
}

TEST(RulerCore, SettersRefuseWhatTheyMust) {
  TRulerCore r;          // all options: ShowRhIndent keeps the indents apart
  r.SetIndentRight(90);  // 90 - first marker (46) is not above 50
  EXPECT_EQ(r.IndentRight(), 250);
  r.SetIndentFirst(220);  // right marker (251) - 220 <= 50
  EXPECT_EQ(r.IndentFirst(), 45);
  r.SetIndentLeft(-1);
  r.SetIndentLeft(r.Width - 4);
  EXPECT_EQ(r.IndentLeft(), 45);
  r.SetIndentFirst(100);
  EXPECT_EQ(r.IndentFirst(), 100);

  // Margins move the indents with them, within the ruler.
  r.SetMarginLeft(40);
  EXPECT_EQ(r.MarginLeft(), 40);
  EXPECT_EQ(r.IndentFirst(), 110);
  EXPECT_EQ(r.IndentLeft(), 55);
  r.SetMarginLeft(1000);
  EXPECT_EQ(r.MarginLeft(), 40);
  r.SetMarginRight(30);
  EXPECT_EQ(r.IndentRight(), 240);

  // Without ShowRhIndent the right margin is 0 and the right marker hidden.
  r.SetOptions(kAllRulerOptions & ~ShowRhIndent);
  EXPECT_EQ(r.MarginRight(), 0);
  EXPECT_FALSE(r.MarkerVisible(kRightIndent));
  EXPECT_TRUE(r.MarkerVisible(kFirstIndent));
  r.SetIndentFirst(230);  // no longer refused
  EXPECT_EQ(r.IndentFirst(), 230);
  r.SetOptions(0);
  EXPECT_FALSE(r.MarkerVisible(kFirstIndent));
  r.SetTabGrid(0);
  EXPECT_EQ(r.TabGrid(), 10);
}

TEST(RulerCore, IncreaseAndDecreaseMoveBothLeftMarkers) {
  TRulerCore r;
  std::vector<int> changes;
  r.OnIndentChange = [&](int id) { changes.push_back(id); };
  r.IncreaseIndent();  // from the markers' positions (value + 1 here) by RulerTab
  EXPECT_EQ(r.IndentFirst(), 56);
  EXPECT_EQ(r.IndentLeft(), 56);
  r.DecreaseIndent();
  EXPECT_EQ(r.IndentLeft(), 47);
  EXPECT_EQ(changes, (std::vector<int>{kLeftIndent, kLeftIndent}));
}

TEST(RulerCore, ScaleCountsFromTheLeftMarginBothWays) {
  TRulerCore r;
  r.Width = 160;
  r.SetOptions(ShowNumbers | ShowLargeLines);
  std::vector<TRulerMark> numbers, large;
  for (const TRulerMark& m : r.ScaleMarks())
    (m.kind == TRulerMark::Number ? numbers : large).push_back(m);
  // The margin line is at 35; full steps of 40 pixels, no 0.
  EXPECT_EQ(numbers,
            (std::vector<TRulerMark>{{TRulerMark::Number, 75, 1}, {TRulerMark::Number, 115, 2}}));
  EXPECT_EQ(large.front().x, 15);  // half a step left of the margin line
  EXPECT_EQ(large.size(), 4u);
  r.SetFactor(5);
  EXPECT_EQ(r.ScaleMarks()[4].number, 10);
}

TEST(RulerCore, TabClicksSnapToggleAndStopAt32) {
  TRulerCore r = MainWindowRuler();
  RulerEditor e;
  r.SetRichEdit(&e);
  int changes = 0;
  r.OnTabStopChange = [&] { ++changes; };
  const int low = r.Height - 2;
  r.MouseDown(r.BorderLeft() + 14, low, true);
  r.MouseDown(r.BorderLeft() + 15, low, true);
  EXPECT_EQ(r.TabPixels(), (std::vector<int>{10, 20}));
  EXPECT_EQ(e.tabs, (std::vector<int>{150, 300}));
  r.MouseDown(r.BorderLeft() + 14, low, true);  // the same place again removes it
  EXPECT_EQ(r.TabPixels(), std::vector<int>{20});
  r.MouseDown(r.BorderLeft() + 14, 2, true);  // the upper half sets nothing
  EXPECT_EQ(changes, 3);
  for (int i = 0; i < 40; ++i) r.MouseDown(r.BorderLeft() + 30 + 10 * i, low, true);
  EXPECT_EQ(r.TabPixels().size(), 32u);
  EXPECT_EQ(e.tabs.size(), 32u);
}

TEST(RulerCore, MarkerDragsSnapWriteAndShowTheGuide) {
  TRulerCore r = MainWindowRuler();
  RulerEditor e;
  r.SetRichEdit(&e);
  std::vector<std::optional<int>> guide;
  std::vector<std::string> events;
  r.OnGuideMove = [&](std::optional<int>, std::optional<int> x) { guide.push_back(x); };
  r.OnIndentClick = [&](int id) { events.push_back("click " + std::to_string(id)); };
  r.OnIndentChange = [&](int id) { events.push_back("change " + std::to_string(id)); };
  r.OnIndentDblClick = [&](int id) { events.push_back("dbl " + std::to_string(id)); };

  // Press and release without a move still writes the indents.
  r.MarkerMouseDown(kFirstIndent, 4, true);
  EXPECT_EQ(r.GuideX(), r.Marker(kFirstIndent).left + 4);
  r.MarkerMouseUp(kFirstIndent, true);
  EXPECT_EQ(e.writes, std::vector<std::string>{"first 0 left 0"});
  EXPECT_EQ(r.GuideX(), std::nullopt);

  // The left box moves the first-line and hanging markers together, in steps of 10.
  r.MarkerMouseDown(kLeftIndent, 4, true);
  r.MarkerMouseMove(kLeftIndent, 4 + 13);
  EXPECT_EQ(r.IndentLeft(), 10);
  EXPECT_EQ(r.IndentFirst(), 10);
  EXPECT_EQ(r.GuideX(), r.Marker(kLeftIndent).left + 4);
  r.MarkerMouseUp(kLeftIndent, true);
  EXPECT_EQ(e.writes.back(), "first 7 left 0");

  // The hanging marker alone: a hanging indent.
  r.MarkerMouseDown(kHangingIndent, 4, true);
  r.MarkerMouseMove(kHangingIndent, 4 + 124);
  r.MarkerMouseUp(kHangingIndent, true);
  EXPECT_EQ(r.IndentLeft(), 140);
  EXPECT_EQ(r.IndentFirst(), 10);
  EXPECT_EQ(e.writes.back(), "first 7 left 97");

  // The right marker keeps MinIndentDist from the others.
  r.MarkerMouseDown(kRightIndent, 4, true);
  r.MarkerMouseMove(kRightIndent, 4 - 200);
  EXPECT_EQ(r.IndentRight(), 265);
  r.MarkerMouseUp(kRightIndent, true);
  EXPECT_EQ(e.writes.back(), "right 199");

  // A double click raises its event and its press starts no drag.
  events.clear();
  r.MarkerDblClick(kFirstIndent);
  r.MarkerMouseDown(kFirstIndent, 4, true);
  EXPECT_FALSE(r.DraggingMarker());
  r.MarkerMouseUp(kFirstIndent, true);
  EXPECT_EQ(events, std::vector<std::string>{"dbl 0"});
  EXPECT_EQ(guide.back(), std::nullopt);

  // Unbound: the markers move, nothing is written, no guide line.
  r.SetRichEdit(nullptr);
  guide.clear();
  const size_t written = e.writes.size();
  r.MarkerMouseDown(kFirstIndent, 4, true);
  r.MarkerMouseMove(kFirstIndent, 30);
  r.MarkerMouseUp(kFirstIndent, true);
  EXPECT_EQ(e.writes.size(), written);
  EXPECT_TRUE(guide.empty());
}

TEST(RulerCore, MarginDragsFollowThePointer) {
  TRulerCore r;
  RulerEditor e;
  r.SetRichEdit(&e);
  std::vector<std::string> events;
  r.OnMarginClick = [&](int id) { events.push_back("click " + std::to_string(id)); };
  r.OnMarginDrag = [&](int id) { events.push_back("drag " + std::to_string(id)); };
  r.OnMarginChange = [&](int id) { events.push_back("change " + std::to_string(id)); };
  EXPECT_TRUE(r.MouseMove(35));
  EXPECT_FALSE(r.MouseMove(50));
  r.MouseDown(36, 2, true);
  EXPECT_EQ(r.GuideX(), 35);
  r.MouseMove(57);
  EXPECT_EQ(r.MarginLeft(), 50);
  EXPECT_EQ(r.GuideX(), 55);
  r.MouseUp();
  EXPECT_EQ(r.GuideX(), std::nullopt);
  EXPECT_EQ(events, (std::vector<std::string>{"click 0", "drag 0", "change 0"}));
  EXPECT_TRUE(e.writes.empty());  // margins are not written into the editor
}

}  // namespace
}  // namespace qv
