/*
 * Mirrors a TBusyForm in a Qt dialog. State comes from the form through OnChange to follow(),
 * which copies the named part into its widget, and the user's Cancel goes back through
 * CancelClick. The form's modal result ends the dialog, not the user's request, so reject() only
 * passes the request on and closeEvent() refuses it while the job runs. The constructor subscribes
 * and registers the dialog as the form's view, and the destructor undoes both.
 */
#include "app/busydialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/dialogs.h"

namespace qv {

namespace {
QString FromAnsi(const std::string& s) { return QString::fromStdString(Win1252ToUtf8(s)); }

// Puts a caption and its value side by side in a sunken panel, with the spare width going to the
// value. The row layout makes the panel the parent of both widgets, and the caller's layout then
// takes the panel, which is how widgets made without a parent come to be owned.
QFrame* Lowered(QWidget* label, QWidget* value, const char* name) {
  auto* panel = new QFrame;
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* row = new QHBoxLayout(panel);
  row->addWidget(label);
  row->addWidget(value, 1);
  return panel;
}
}  // namespace

BusyDialog::BusyDialog(TBusyForm& form, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint),
      form_(form) {
  setObjectName("BusyForm");
  setModal(true);
  resize(303, 141);

  auto* fileLabel = new QLabel(tr("File:"));
  fileLabel->setObjectName("File");
  fileName_ = new QLabel;
  fileName_->setObjectName("FileNameText");
  fileName_->setMinimumWidth(201);
  auto* statusLabel = new QLabel(tr("Status:"));
  statusLabel->setObjectName("Label2");
  status_ = new QLabel;
  status_->setObjectName("FileCountLabel");
  status_->setMinimumWidth(201);
  progress_ = new QProgressBar;
  progress_->setObjectName("FileProgressBar");
  progress_->setTextVisible(false);
  cancel_ = new QPushButton(tr("Cancel"));
  cancel_->setObjectName("Cancel");
  // Push buttons in a dialog are auto-default, so without this Enter could press Cancel and stop
  // the job.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, [this] { form_.CancelClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Lowered(fileLabel, fileName_, "FileProgressPanel"));
  layout->addWidget(progress_);
  layout->addWidget(Lowered(statusLabel, status_, "FileImportPanel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addStretch();
  layout->addLayout(buttons);

  subscription_ = form_.OnChange.Subscribe([this](TBusyForm::Part part) { follow(part); });
  // OnChange reports only later changes, so the present state is copied once by hand. ModalResult
  // is left out because RunModal tests it before it starts a loop.
  for (auto part : {TBusyForm::Part::Caption, TBusyForm::Part::FileName, TBusyForm::Part::Status,
                    TBusyForm::Part::Progress})
    follow(part);
  form_.SetView(this);
}

BusyDialog::~BusyDialog() {
  // If another view has been registered since, it stays in place.
  if (form_.View() == this) form_.SetView(nullptr);
  form_.OnChange.Unsubscribe(subscription_);
}

void BusyDialog::follow(TBusyForm::Part part) {
  switch (part) {
    case TBusyForm::Part::Caption:
      setWindowTitle(FromAnsi(form_.Caption()));
      break;
    case TBusyForm::Part::FileName:
      fileName_->setText(FromAnsi(form_.FileNameText.Caption()));
      break;
    case TBusyForm::Part::Status:
      status_->setText(FromAnsi(form_.FileCountLabel.Caption()));
      break;
    case TBusyForm::Part::Progress: {
      const TProgressBar& bar = form_.FileProgressBar;
      // The range goes first, because QProgressBar ignores a value outside its current range: a
      // position of 150 would be lost while the maximum was still 100.
      progress_->setRange(bar.Min(), bar.Max());
      progress_->setValue(bar.Position());
      progress_->setVisible(bar.Visible());
      break;
    }
    case TBusyForm::Part::ModalResult:
      // A result that arrives while the dialog is hidden has no loop to end; RunModal sees it in
      // its own test.
      if (form_.ModalResult() != mrNone && isVisible()) done(form_.ModalResult());
      break;
    case TBusyForm::Part::Visible:
      break;
  }
}

// exec() is repeated while the form has no result, so a loop that ended for another reason shows
// the dialog again.
void BusyDialog::RunModal(TBusyForm& form) {
  if (parentWidget() != nullptr) {
    // Centred on the main window.
    const QRect owner = parentWidget()->window()->frameGeometry();
    // rect() starts at (0, 0), so its centre is the offset from the dialog's corner to its middle.
    // For an owner centred on (500, 400) and a dialog of 303 by 141 the offset is (151, 70) and
    // the corner goes to (349, 330).
    move(owner.center() - rect().center());
  }
  // A result set before the loop started (not possible through the queue,
  // which drains only inside the loop) still ends the showing.
  while (form.ModalResult() == mrNone) exec();
}

// QDialog::reject is not called, so the dialog stays up until the form sets its result.
void BusyDialog::reject() { form_.CancelClick(); }

void BusyDialog::closeEvent(QCloseEvent* event) {
  // No close box; a close from elsewhere is refused unless the job ended.
  if (form_.ModalResult() == mrNone) event->ignore();
}

}  // namespace qv
