/*
 * Shows the report options as check boxes and hands them back as a TReportOptions. One table,
 * kReportChoices, gives each box its caption, object name and option field, and checks_ runs
 * parallel to it, so the same index must mean the same choice in both. The stored options are read
 * when the form is built and written whenever it finishes.
 */
#include "app/reportoptionsform.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstring>

#include "platform/codepage.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// The text is looked up with _() first and converted from Windows-1252 afterwards, so translations
// are expected in that code page too.
QString Caption(const char* text) { return QString::fromUtf8(Win1252ToUtf8(_(text))); }

// The last choice is the file switch below the group; the others are gaps.
constexpr std::size_t kGapChoices = kReportChoices.size() - 1;

}  // namespace

TReportOptionsForm::TReportOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ReportOptionsForm");
  setWindowTitle(Caption("Generate Report Options"));

  auto* group = new QGroupBox(Caption("Add report line if: "), this);
  group->setObjectName("GroupBox1");
  auto* groupLayout = new QVBoxLayout(group);
  // With five choices, indexes 0 to 3 would go into the group and index 4 would belong to the form
  // itself, to be placed below the group by the outer layout.
  for (std::size_t i = 0; i < kReportChoices.size(); ++i) {
    QWidget* owner = i < kGapChoices ? static_cast<QWidget*>(group) : this;
    checks_[i] = new QCheckBox(Caption(kReportChoices[i].Caption), owner);
    checks_[i]->setObjectName(kReportChoices[i].Name);
    if (i < kGapChoices) groupLayout->addWidget(checks_[i]);
  }

  makeReport_ = new QPushButton(Caption("Make Report"), this);
  makeReport_->setObjectName("MakeReport");
  makeReport_->setDefault(true);
  reportCancel_ = new QPushButton(Caption("Cancel"), this);
  reportCancel_->setObjectName("ReportCancel");
  reportHelp_ = new QPushButton(Caption("Help"), this);
  reportHelp_->setObjectName("ReportHelp");
  reportHelp_->setAutoDefault(false);
  connect(makeReport_, &QPushButton::clicked, this, &QDialog::accept);
  connect(reportCancel_, &QPushButton::clicked, this, &QDialog::reject);
  reportHelp_->setShortcut(QKeySequence(Qt::Key_F1));
  // The form opens no help itself; whoever shows it must connect to helpRequested.
  connect(reportHelp_, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpContext); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(makeReport_);
  buttons->addWidget(reportCancel_);
  buttons->addWidget(reportHelp_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(checks_[kGapChoices]);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border

  // Must come after the loop that makes the check boxes, since SetOptions writes to each of them.
  SetOptions(ReadReportOptions());
}

// Field is a pointer to member, so a new row in the table is read and written here and in
// SetOptions without further code.
TReportOptions TReportOptionsForm::Options() const {
  TReportOptions options;
  for (std::size_t i = 0; i < kReportChoices.size(); ++i)
    options.*kReportChoices[i].Field = checks_[i]->isChecked();
  return options;
}

void TReportOptionsForm::SetOptions(const TReportOptions& options) {
  for (std::size_t i = 0; i < kReportChoices.size(); ++i)
    checks_[i]->setChecked(options.*kReportChoices[i].Field);
}

// Compares the exact, case-sensitive object name; an unknown name gives nullptr, which the caller
// must check.
QCheckBox* TReportOptionsForm::CheckBox(const char* name) const {
  for (std::size_t i = 0; i < kReportChoices.size(); ++i)
    if (std::strcmp(kReportChoices[i].Name, name) == 0) return checks_[i];
  return nullptr;
}

// Both accept and reject end here, so the choices are stored after Cancel as well. A registry
// failure is only logged, and the dialog still closes with its result.
void TReportOptionsForm::done(int result) {
  try {
    WriteReportOptions(Options());
  } catch (const ERegistryException& e) {
    LogMessage(e.what());
  }
  QDialog::done(result);
}

// A 300 by 200 form on a free area of 1920 by 1080 at the origin moves to 810, 440: centre 959,
// 539 less the form's own centre 149, 99.
void TReportOptionsForm::showEvent(QShowEvent* event) {
  // Centred on the screen rather than on the main window.
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace qv
