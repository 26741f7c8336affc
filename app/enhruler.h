// The paragraph ruler bar over a section editor: the scale, the margins, the
// four indent markers and the tab stops of TRulerCore (desk/rulercore.h),
// painted here; mouse events go to the core.  While a marker or a margin is
// dragged, a dotted guide line stands over the bound editor: a transparent
// child of the editor's viewport that lets every mouse event through and
// paints one line at a stored X.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include "app/richedit/sectioneditor.h"
#include "desk/rulercore.h"

namespace qv {

class RulerGuide;
class RulerMarker;

class TEnhRuler : public QWidget {
  Q_OBJECT

 public:
  explicit TEnhRuler(QWidget* parent = nullptr);
  ~TEnhRuler() override;

  TRulerCore& core() { return core_; }
  // Binds the ruler to an editor (null: none); a destroyed editor unbinds it.
  void SetRichEdit(SectionEditor* editor);
  SectionEditor* richEdit() const { return editor_; }
  void UpdateRulerFromEditor() { core_.UpdateRulerFromEditor(); }
  // The guide line's X in the bound editor's viewport, or -1 for none.
  int guideViewportX() const;
  QWidget* marker(int indentId) const;

  QSize sizeHint() const override { return {300, 25}; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  friend class RulerMarker;
  void layoutMarkers();
  int editorX(int rulerX) const;

  TRulerCore core_;
  QPointer<SectionEditor> editor_;
  QPointer<RulerGuide> guide_;
  std::array<RulerMarker*, 4> markers_{};
};

// The main window's instance: no margins, BorderLeft 10, indents 0, 0 and
// 265, the scale and numbers shown, disabled until a section editor has focus.
void ConfigureMainRuler(TEnhRuler& ruler);

}  // namespace qv
