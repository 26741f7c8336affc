// TReportOptionsForm: the dialog "Generate Report Options", where the author
// picks the kinds of gap the missing-section report lists and whether its
// lines also go to a text file.
//
// The dialog edits a TReportOptions record (output/hlpreport.h).  Like the
// program's other dialogs it keeps its check boxes per user: they are read
// from the stored choices when the dialog is made and stored each time it
// closes, whichever button closed it.  A store that cannot be written gives a
// line in the message log; the dialog still closes.
#pragma once

#include <QDialog>

#include "output/hlpreport.h"

class QCheckBox;
class QPushButton;

namespace qv {

class TReportOptionsForm : public QDialog {
  Q_OBJECT

 public:
  // The help topic the Help button asks for.
  static constexpr int kHelpContext = 3;

  explicit TReportOptionsForm(QWidget* parent = nullptr);

  // The choices as the check boxes show them, and setting the check boxes.
  TReportOptions Options() const;
  void SetOptions(const TReportOptions& options);

  // The check box of a choice by its name ("NoUnitName", ...); null for an
  // unknown name.
  QCheckBox* CheckBox(const char* name) const;
  QPushButton* MakeReport() const { return makeReport_; }
  QPushButton* ReportCancel() const { return reportCancel_; }
  QPushButton* ReportHelp() const { return reportHelp_; }

  void done(int result) override;

 signals:
  // The Help button: show the program's help topic `context`.
  void helpRequested(int context);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QCheckBox* checks_[kReportChoices.size()] = {};
  QPushButton* makeReport_ = nullptr;
  QPushButton* reportCancel_ = nullptr;
  QPushButton* reportHelp_ = nullptr;
};

}  // namespace qv
