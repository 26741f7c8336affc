// The Templates page of the main window: a view of TemplatesTab()
// (desk/templatestab.h).  Its tool bar holds the set commands, the set and
// kind choosers; below them one tab per template file with a plain-text
// editor in Courier New, and the read-only pane shown for the "rtf" kinds.
// Every edit goes back to the desk state at once.
#pragma once

#include <QWidget>

#include <vector>

class QComboBox;
class QTabWidget;
class QTextEdit;
class QToolButton;

namespace qv {

class SectionEditor;

class TemplatesPageView : public QWidget {
  Q_OBJECT

 public:
  // `showPage` switches the main window between its two pages.
  explicit TemplatesPageView(QWidget* parent = nullptr);
  ~TemplatesPageView() override;

  QTabWidget* templatePage() const { return pages_; }
  QComboBox* selTemplate() const { return selTemplate_; }
  QComboBox* selOutputTemplate() const { return selOutput_; }
  // The editor of a page, or null.
  SectionEditor* editor(int page) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();

  QComboBox* selTemplate_ = nullptr;
  QComboBox* selOutput_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTextEdit* viewRtf_ = nullptr;
  std::vector<SectionEditor*> editors_;
  bool rebuilding_ = false;
  int subscription_ = 0;
};

}  // namespace qv
