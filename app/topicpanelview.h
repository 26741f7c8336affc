// The topic panel's widgets: binds the main window's eight section editors
// to the headless panel (desk/topicpanel.h) and shows the panel's plain
// fields (title, unit, namespace, parent, topic ID, the flag buttons) in a
// row above the editor tabs.
//
// The panel is the state; this view only mirrors it.  Every load, store and
// clear of the panel announces itself, and the view shows the fields again;
// what the user types or presses goes straight back into the panel, which the
// next store writes into the record.  Editor changes reach TopicRtfChange.
// Language panels follow the panel's layout record, and the record follows
// the splitters the user drags; the window's Qt geometry and state go to the
// per-user store as hex when it closes and come back when it is first shown.
// Project texts are shown in the code page of the project's character set.
#pragma once

#include <QObject>

#include <map>
#include <string>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace qv {

class MainWindow;
struct TPanelButton;
struct TPanelField;

class TopicPanelView : public QObject {
  Q_OBJECT

 public:
  // Installs the window's editors in the panel and puts the field row above
  // the editor tabs.  The window owns the view.
  explicit TopicPanelView(MainWindow& window);
  ~TopicPanelView() override;

  // A field or button by its component name ("ComponentUnit", "ReadOnlyButton"...).
  QLineEdit* field(const std::string& name) const;
  QToolButton* button(const std::string& name) const;

  // Shows the panel's state in the widgets.
  void refresh();
  // Takes the sizes of the window's panels into the panel's layout record.
  void takeSizes();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addField(QWidget* row, const char* name, const char* caption, TPanelField& field,
                const char* hint);
  void addButton(QWidget* row, const char* name, const char* caption, TPanelButton& button,
                 const char* hint);
  void arrangeSplitters();
  void restorePlacement();

  MainWindow& window_;
  QLabel* topicLabel_ = nullptr;
  QLabel* glyph_ = nullptr;  // ComponentImage
  std::map<std::string, std::pair<QLineEdit*, TPanelField*>> fields_;
  std::map<std::string, QLabel*> labels_;  // each field's label
  std::map<std::string, std::pair<QToolButton*, TPanelButton*>> buttons_;
  int subscription_ = 0;
  bool refreshing_ = false;
  bool placementRestored_ = false;
};

}  // namespace qv
