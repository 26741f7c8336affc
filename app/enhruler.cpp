/*
 * Draws a paragraph ruler and turns mouse input into calls on core_, which holds the margins,
 * indents and tab stops. Presses, moves and releases reach the core in the ruler's or a marker's
 * own coordinates. It answers through two callbacks: OnRepaint places the markers again and
 * repaints, and OnGuideMove shifts the dotted line over the bound editor. The widgets keep no
 * indent values themselves, so a change has to go through the core to show.
 */
#include "app/enhruler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "app/richedit/sectioneditor.h"

namespace qv {

// One indent marker: paints its shape and hands its mouse events (in its own
// coordinates) to the core.
class RulerMarker : public QWidget {
 public:
  RulerMarker(TEnhRuler* ruler, int id, const char* hint) : QWidget(ruler), ruler_(ruler), id_(id) {
    setToolTip(QString::fromLatin1(hint));
    setCursor(Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(palette().color(QPalette::Button));
    const QColor light = palette().color(QPalette::Light);
    switch (id_) {
      case kFirstIndent:
        p.drawPolygon(QPolygon({{0, 0}, {8, 0}, {8, 3}, {4, 7}, {0, 3}}));
        p.setPen(light);
        p.drawPolyline(QPolygon({{6, 1}, {1, 1}, {1, 3}, {4, 6}}));
        break;
      case kLeftIndent:
        p.drawRect(0, 0, 8, 4);
        p.setPen(light);
        p.drawPolyline(QPolygon({{1, 2}, {1, 0}, {7, 0}}));
        break;
      // The hanging and right indents share this shape, which is the first-line marker turned
      // upside down.
      default:
        p.drawPolygon(QPolygon({{0, 7}, {0, 4}, {4, 0}, {8, 4}, {8, 7}}));
        p.setPen(light);
        p.drawPolyline(QPolygon({{1, 5}, {1, 4}, {5, 0}}));
        break;
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    ruler_->core_.MarkerMouseDown(id_, static_cast<int>(e->position().x()),
                                  e->button() == Qt::LeftButton);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    ruler_->core_.MarkerMouseMove(id_, static_cast<int>(e->position().x()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    ruler_->core_.MarkerMouseUp(id_, e->button() == Qt::LeftButton);
  }
  // Qt sends the double click in place of the second press.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    ruler_->core_.MarkerDblClick(id_);
    // The core still needs a MarkerMouseDown here, to pair with the MarkerMouseUp that the coming
    // release sends.
    mousePressEvent(e);
  }

 private:
  TEnhRuler* ruler_;
  int id_;
};

// The dotted guide line over the editor.
class RulerGuide : public QWidget {
 public:
  explicit RulerGuide(QWidget* viewport) : QWidget(viewport) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(viewport->rect());
    // A child added to a parent that is already visible stays hidden until it is shown.
    show();
  }
  int x_ = -1;

  // Repaints just the strips around the old and new lines: going from 40 to 45 updates pixels 39
  // to 41 and 44 to 46. A negative x erases the old line and draws none. The geometry is set again
  // because the viewport may have been resized since the last move.
  void MoveTo(int x) {
    if (x == x_) return;
    const int old = x_;
    x_ = x;
    setGeometry(parentWidget()->rect());
    if (old >= 0) update(old - 1, 0, 3, height());
    if (x >= 0) update(x - 1, 0, 3, height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (x_ < 0) return;
    QPainter p(this);
    p.setPen(QPen(Qt::black, 0, Qt::DotLine));
    p.drawLine(x_, 1, x_, height());
  }
};

TEnhRuler::TEnhRuler(QWidget* parent) : QWidget(parent) {
  setObjectName("EnhRuler");
  QFont f(QStringLiteral("Small Fonts"));
  f.setPointSize(7);
  setFont(f);
  setAutoFillBackground(false);
  setMouseTracking(true);
  resize(300, 25);
  markers_[kFirstIndent] = new RulerMarker(this, kFirstIndent, "First line Indent");
  markers_[kHangingIndent] = new RulerMarker(this, kHangingIndent, "Hanging Indent");
  markers_[kRightIndent] = new RulerMarker(this, kRightIndent, "Right Indent");
  markers_[kLeftIndent] = new RulerMarker(this, kLeftIndent, "Left Indent");
  // Set after the markers exist, since layoutMarkers uses all four pointers.
  core_.OnRepaint = [this] {
    layoutMarkers();
    update();
  };
  core_.OnGuideMove = [this](std::optional<int>, std::optional<int> x) {
    // An empty x becomes -1, which takes the line away.
    if (guide_) guide_->MoveTo(x ? editorX(*x) : -1);
  };
  layoutMarkers();
}

TEnhRuler::~TEnhRuler() {
  // core_ is a member and outlives this body, so its callbacks are cut before the widget goes. The
  // guide is a child of the editor's viewport, not of the ruler, and has to be deleted here; if
  // the viewport went first, guide_ is already null.
  core_.OnRepaint = nullptr;
  core_.OnGuideMove = nullptr;
  delete guide_;
}

void TEnhRuler::SetRichEdit(SectionEditor* editor) {
  if (editor == editor_) return;
  delete guide_;
  // Without this, the later destruction of the old editor would unbind the new one.
  if (editor_) disconnect(editor_, nullptr, this, nullptr);
  editor_ = editor;
  core_.SetRichEdit(editor);
  if (editor != nullptr) {
    guide_ = new RulerGuide(editor->viewport());
    // editor_ clears itself when the editor dies, but the core was handed the pointer separately
    // and must be told. The guide goes with the viewport.
    connect(editor, &QObject::destroyed, this, [this] {
      core_.SetRichEdit(nullptr);
      editor_ = nullptr;
    });
  }
}

// Goes through screen coordinates because ruler and viewport have different parents. With the
// ruler at screen x 100 and the viewport at 110, ruler x 50 is screen 150 and viewport x 40.
int TEnhRuler::editorX(int rulerX) const {
  if (!editor_) return -1;
  return editor_->viewport()->mapFromGlobal(mapToGlobal(QPoint(rulerX, 0))).x();
}

QWidget* TEnhRuler::marker(int indentId) const { return markers_[static_cast<size_t>(indentId)]; }

int TEnhRuler::guideViewportX() const { return guide_ ? guide_->x_ : -1; }

void TEnhRuler::layoutMarkers() {
  // The size goes in first, so that geometry worked out from it is current.
  core_.Width = width();
  core_.Height = height();
  for (int id = 0; id < 4; ++id) {
    const TMarkerGeometry g = core_.Marker(id);
    RulerMarker* m = markers_[static_cast<size_t>(id)];
    m->setGeometry(g.left, g.top, g.width, g.height);
    m->setVisible(core_.MarkerVisible(id));
  }
}

void TEnhRuler::resizeEvent(QResizeEvent*) { layoutMarkers(); }

void TEnhRuler::paintEvent(QPaintEvent*) {
  layoutMarkers();
  const TRulerCore& c = core_;
  const int w = width(), h = height();
  QPainter p(this);
  const QColor face = palette().color(QPalette::Button);
  const QColor shadow = palette().color(QPalette::Dark);
  p.fillRect(0, 0, w, c.BorderUp(), face);
  p.fillRect(0, h - c.BorderDown(), w, c.BorderDown(), face);
  p.fillRect(0, 0, c.BorderLeft(), h, face);
  p.fillRect(w - c.BorderRight(), 0, c.BorderRight(), h, face);
  const int inner = h - c.BorderUp() - c.BorderDown();
  p.fillRect(c.BorderLeft(), c.BorderUp(), c.MarginLeft(), inner, shadow);
  // Left edge of the right margin: width 300 with a right border of 4 and a right margin of 20
  // gives 276.
  const int rightArea = w - c.BorderRight() - c.MarginRight();
  if (c.Has(ShowRhIndent)) p.fillRect(rightArea, c.BorderUp(), c.MarginRight(), inner, shadow);
  p.fillRect(c.BorderLeft() + c.MarginLeft(), c.BorderUp(),
             rightArea - c.BorderLeft() - c.MarginLeft(), inner, palette().color(QPalette::Base));
  if (c.Has(ShowMarginHandlers)) {
    // The handle is two pixels wide and straddles the margin's edge. At margin 0 it touches the
    // face-coloured border, so it is drawn dark to stand out.
    p.fillRect(c.BorderLeft() + c.MarginLeft() - 1, c.BorderUp(), 2, inner,
               c.MarginLeft() != 0 ? face : shadow);
    if (c.Has(ShowRhIndent))
      p.fillRect(rightArea - 1, c.BorderUp(), 2, inner, c.MarginRight() != 0 ? face : shadow);
  }
  p.setPen(palette().color(QPalette::WindowText));
  const int mid = h / 2;
  for (const TRulerMark& m : c.ScaleMarks()) {
    switch (m.kind) {
      case TRulerMark::Number:
        p.drawText(QRect(m.x - 10, 0, 20, h), Qt::AlignCenter, QString::number(m.number));
        break;
      case TRulerMark::LargeTick:
        p.drawLine(m.x, mid - 2, m.x, mid + 2);
        break;
      case TRulerMark::SmallTick:
        p.drawLine(m.x, mid - 1, m.x, mid);
        break;
    }
  }
  if (c.Has(ShowTabStops)) {
    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    for (int t : c.TabPixels()) {
      // Tab pixels count from the inner edge of the left border: with a border of 10, a tab at 48
      // is drawn at 58.
      const int x = t + c.BorderLeft();
      p.drawLine(x, h - 5, x + 4, h - 5);
      p.drawLine(x, h - 5, x, h - 10);
    }
  }
  if (std::optional<TMarkerGeometry> o = c.DragOrigin()) {
    p.setPen(shadow);
    p.setBrush(Qt::NoBrush);
    // drawRect with a thin pen covers one pixel more than the given size, hence the minus 1.
    p.drawRect(o->left, o->top, o->width - 1, o->height - 1);
  }
}

void TEnhRuler::mousePressEvent(QMouseEvent* e) {
  core_.MouseDown(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()),
                  e->button() == Qt::LeftButton);
}

void TEnhRuler::mouseMoveEvent(QMouseEvent* e) {
  // Mouse tracking is on, so this also runs with no button down and the cursor can change on
  // hovering.
  const bool split = core_.MouseMove(static_cast<int>(e->position().x()));
  if (core_.Has(ShowMarginHandlers)) setCursor(split ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TEnhRuler::mouseReleaseEvent(QMouseEvent*) { core_.MouseUp(); }

void ConfigureMainRuler(TEnhRuler& ruler) {
  ruler.setObjectName("EnhRuler1");
  QFont f(QStringLiteral("Small Fonts"));
  f.setPixelSize(9);
  ruler.setFont(f);
  TRulerCore& c = ruler.core();
  // A hidden widget gets its resize event only when shown, so the width is copied before the
  // margins and indents are set.
  c.Width = ruler.width();
  c.SetMarginLeft(0);
  c.SetMarginRight(0);
  c.SetBorderLeft(10);
  c.SetOptions(ShowSmallLines | ShowLargeLines | ShowNumbers);
  c.SetIndentFirst(0);
  c.SetIndentLeft(0);
  c.SetIndentRight(265);
  ruler.setEnabled(false);
}

}  // namespace qv
