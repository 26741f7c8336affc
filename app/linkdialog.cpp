/*
 * Runs a modal dialog over a model that is lent to it for one Execute call. A change of link type
 * or target takes a fixed path: TakeFields copies the widgets into the model, the model's handler
 * applies the change, and ShowModel copies the model back into the widgets. While code fills the
 * widgets showing_ is set, so the signals this raises do not start that path again. The model's
 * strings are Windows-1252 bytes, converted by Shown and Stored on the way.
 */
#include "app/linkdialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/codepage.h"

namespace qv {

namespace {

QString Shown(const std::string& bytes) { return QString::fromStdString(Win1252ToUtf8(bytes)); }
std::string Stored(const QString& text) { return Utf8ToWin1252(text.toStdString()); }

// Clearing the combo box empties its edit line, and the first item added puts its own text there,
// so the text is saved and put back. These steps raise editTextChanged; callers set showing_
// around the call.
void FillItems(QComboBox* combo, const TStringList& items) {
  const QString text = combo->currentText();
  combo->clear();
  for (int i = 0; i < items.Count(); ++i) combo->addItem(Shown(items[i]));
  combo->setEditText(text);
}

}  // namespace

TLinkDialog::TLinkDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Set up Help Link"));
  auto* layout = new QVBoxLayout(this);

  auto* typeBox = new QGroupBox(QStringLiteral("Link type"), this);
  auto* typeLayout = new QVBoxLayout(typeBox);
  auto* group = new QButtonGroup(this);
  // The order matters: a caption's index is its button id and the LinkType number of the model,
  // from 0 for "Internal jump" to 4 for "Email address".
  const char* captions[] = {"Internal jump", "External jump", "Pop-up jump", "Web site",
                            "Email address"};
  for (int i = 0; i < 5; ++i) {
    types_[i] = new QRadioButton(QString::fromLatin1(captions[i]), typeBox);
    group->addButton(types_[i], i);
    typeLayout->addWidget(types_[i]);
  }
  layout->addWidget(typeBox);

  auto* form = new QFormLayout;
  linkText_ = new QLineEdit(this);
  linkText_->setObjectName(QStringLiteral("LinkText"));
  form->addRow(QStringLiteral("Link text"), linkText_);
  linkData_ = new QComboBox(this);
  linkData_->setObjectName(QStringLiteral("LinkData"));
  linkData_->setEditable(true);
  // Enter in the edit line would otherwise add the typed text to the list.
  linkData_->setInsertPolicy(QComboBox::NoInsert);
  linkData_->setMaxVisibleItems(12);
  linkData_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  form->addRow(QStringLiteral("Link to ..."), linkData_);
  linkDataPme_ = new QComboBox(this);
  linkDataPme_->setObjectName(QStringLiteral("LinkDataPME"));
  linkDataPme_->setEditable(true);
  linkDataPme_->setInsertPolicy(QComboBox::NoInsert);
  // The member list is filled only when this field gets the focus, see eventFilter.
  linkDataPme_->installEventFilter(this);
  pmeLabel_ = new QLabel(QStringLiteral("Prop/Method/Event"), this);
  form->addRow(pmeLabel_, linkDataPme_);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  layout->addLayout(buttons);

  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    if (model_ == nullptr || showing_) return;
    // ShowModel writes the model's texts over the widgets, so what was typed since the last
    // exchange must be in the model first.
    TakeFields();
    model_->SetLinkType(id);
    ShowModel();
  });
  connect(linkData_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (model_ == nullptr || showing_) return;
    // The typed link text stays: only the member goes with a new target.
    TakeFields();
    model_->SetLinkData(Stored(text));
    ShowModel();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (model_ != nullptr) {
      // Typing in the link text or the member raises no handler here, so the last edits are
      // fetched before the model judges them. When it refuses, the dialog stays open with the
      // focus on the link text.
      TakeFields();
      if (!model_->OkButtonClick()) {
        linkText_->setFocus();
        return;
      }
    }
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  help->setShortcut(QKeySequence(Qt::Key_F1));
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpContext); });
}

bool TLinkDialog::Execute(TLinkDialogModel& dialog) {
  model_ = &dialog;
  // model_ is already set, so without the flag the refill would send texts left from the last run
  // into the new model. FillItems keeps that old target text; ShowModel then replaces it with the
  // model's.
  showing_ = true;
  FillItems(linkData_, dialog.LinkDataItems);
  showing_ = false;
  ShowModel();
  (dialog.FocusOnLinkText() ? static_cast<QWidget*>(linkText_) : linkData_)->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // The model belongs to the caller. The handlers test for null and leave it alone from here on.
  model_ = nullptr;
  return ok;
}

void TLinkDialog::ShowModel() {
  showing_ = true;
  // Checking a button by code does not raise idClicked, so this does not come back as a click.
  types_[model_->LinkType]->setChecked(true);
  // Setting a text moves the cursor to the end of the line. The comparison spares the user who
  // types in the middle of the target, where each letter leads back here.
  if (linkText_->text() != Shown(model_->LinkText)) linkText_->setText(Shown(model_->LinkText));
  if (linkData_->currentText() != Shown(model_->LinkData))
    linkData_->setEditText(Shown(model_->LinkData));
  linkDataPme_->setEditText(Shown(model_->LinkDataPME));
  linkDataPme_->setVisible(model_->LinkDataPMEVisible);
  pmeLabel_->setVisible(model_->LinkDataPMEVisible);
  showing_ = false;
}

// Needs a model: callers test model_ first.
void TLinkDialog::TakeFields() {
  model_->LinkText = Stored(linkText_->text());
  model_->LinkData = Stored(linkData_->currentText());
  model_->LinkDataPME = Stored(linkDataPme_->currentText());
}

bool TLinkDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == linkDataPme_ && event->type() == QEvent::FocusIn && model_ != nullptr) {
    // The model gets the current fields before it makes the member list, and FillItems keeps the
    // member already typed. The event is then passed on, so the field takes the focus as usual.
    TakeFields();
    model_->LinkDataPMEEnter();
    showing_ = true;
    FillItems(linkDataPme_, model_->LinkDataPMEItems);
    showing_ = false;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qv
