// The editing commands in the main window: the edit tool bar (font list,
// colour picker with the 40 palette colours, bullet button with its menu,
// style, paragraph, clipboard, undo and colouring buttons), the Format and
// Edit menus' entries, the section editors' context menu, the paragraph ruler
// over the editors, focus tracking (OnRtfEnterEvent) and the refresh of the
// font list, status panel 0 and the ruler.  The commands themselves are
// desk/editcommands.h.
#pragma once

#include <QObject>
#include <QToolButton>

#include <array>
#include <set>

class QFontComboBox;
class QMenu;
class QToolBar;

namespace qv {

class MainWindow;
class TEditClipboard;
class SectionEditor;
class TEnhRuler;

// The colour drop-down: a button and a popup grid of the 40 palette colours.
// Picking a colour makes it the selected one and applies it; pressing the
// button applies the selected one.
class ColorPickerButton : public QToolButton {
  Q_OBJECT

 public:
  explicit ColorPickerButton(QWidget* parent = nullptr);
  int selectedIndex() const { return selected_; }
  // Picks palette colour `index` as a click in the grid does.
  void pick(int index);
  QToolButton* swatch(int index) const { return swatches_[static_cast<size_t>(index)]; }

 signals:
  void colourChosen(int index);

 private:
  void showSelected();
  int selected_ = 0;
  std::array<QToolButton*, 40> swatches_{};
};

class EditActions : public QObject {
  Q_OBJECT

 public:
  explicit EditActions(MainWindow& window);
  ~EditActions() override;

  TEnhRuler* ruler() const { return ruler_; }
  QFontComboBox* fontSelect() const { return fontSelect_; }
  ColorPickerButton* colourPicker() const { return colour_; }
  QToolButton* bulletButton() const { return bullet_; }
  QMenu* bulletPopup() const { return bulletPopup_; }
  QMenu* rtfPopupMenu() const { return rtfPopup_; }
  QMenu* templatePopupMenu() const { return templatePopup_; }
  QToolBar* toolBar() const { return toolBar_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolBar();
  void buildMenus();
  void rebuildBulletPopup();
  void trackFocus(QWidget* now);
  // Refreshes on the editor's selection changes; its context menu.
  void follow(SectionEditor* editor);
  void refresh();
  void RtfMouseUp(QWidget* control);

  MainWindow& window_;
  TEnhRuler* ruler_ = nullptr;
  QFontComboBox* fontSelect_ = nullptr;
  ColorPickerButton* colour_ = nullptr;
  QToolButton* bullet_ = nullptr;
  QMenu* bulletPopup_ = nullptr;
  QMenu* rtfPopup_ = nullptr;
  QMenu* templatePopup_ = nullptr;  // the template editors' menu
  QToolBar* toolBar_ = nullptr;
  struct Tracked;
  Tracked* tracked_ = nullptr;
  std::set<SectionEditor*> followed_;
  int refreshSubscription_ = 0;
  int rowsSubscription_ = 0;
};

// The system clipboard as the commands see it.
TEditClipboard& SystemEditClipboard();

// Installs the editing commands into the window (its constructor calls it).
EditActions* InstallEditActions(MainWindow& window);

}  // namespace qv
