/*
 * Lets the user choose a font, a character and a menu caption and stores them as a user bullet.
 * What is stored is one byte in the chosen font: CharOf turns a byte into the character to show,
 * BulletBytes turns the shown character back, and both depend on the kind of the font, kept in
 * kind_. FontChanged moves kind_ on when the font changes, and UpdateOk runs after an edit so that
 * OK follows the caption and the byte. Apply hands the values to AddUserBullet.
 */
#include "app/bulletform.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "app/qtdialogs.h"
#include "desk/bullets.h"
#include "desk/mainform.h"
#include "model/rtfsymbols.h"
#include "platform/codepage.h"

namespace qv {

namespace {

SymbolFontKind KindOf(const std::string& font) { return SymbolFontOf(font, -1); }

// The character a byte draws in a font.
QString CharOf(SymbolFontKind kind, unsigned char byte) {
  // None means an ordinary text font, whose bytes are read as Windows-1252; a symbol font is read
  // through its own mapping.
  const char32_t c =
      kind == SymbolFontKind::None ? Win1252ToUnicode(byte) : SymbolByteToUnicode(kind, byte);
  return QString::fromUcs4(&c, 1);
}

}  // namespace

TBulletForm::TBulletForm(QWidget* parent) : QDialog(parent) {
  setObjectName("BulletForm");
  setWindowTitle(tr("Set User Bullet"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  FontComboBox = new QFontComboBox;
  FontComboBox->setObjectName("FontComboBox");
  FontComboBox->setCurrentFont(QFont(QStringLiteral("Wingdings")));
  // "l" typed in Wingdings: its byte 0x6C, a round bullet there.
  BulletChar = new QLineEdit(CharOf(SymbolFontKind::Wingdings, 'l'));
  BulletChar->setObjectName("BulletChar");
  BulletChar->setMaxLength(1);
  BulletMenuCaption = new QLineEdit(tr("New bullet"));
  BulletMenuCaption->setObjectName("BulletMenuCaption");
  CharMap = new QListWidget;
  CharMap->setObjectName("CharMap");
  CharMap->setViewMode(QListView::IconMode);
  CharMap->setGridSize(QSize(20, 20));
  CharMap->setResizeMode(QListView::Adjust);
  CharMap->setMovement(QListView::Static);
  // One item per byte value, made once. The byte sits in UserRole and FontChanged sets the text,
  // so item i stands for byte i in whichever font is shown.
  for (int b = 0; b < 256; ++b) {
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, b);
    item->setTextAlignment(Qt::AlignCenter);
    CharMap->addItem(item);
  }

  auto* form = new QFormLayout;
  form->addRow(tr("Font"), FontComboBox);
  form->addRow(tr("Bullet"), BulletChar);
  form->addRow(tr("Menu Caption"), BulletMenuCaption);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  AddHelpButton(buttons, kBulletHelp);
  OkButton = buttons->button(QDialogButtonBox::Ok);
  OkButton->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(CharMap, 1);
  layout->addWidget(buttons);

  connect(FontComboBox, &QFontComboBox::currentFontChanged, this, [this] { FontChanged(); });
  connect(CharMap, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { BulletChar->setText(item->text()); });
  connect(BulletChar, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(BulletMenuCaption, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The connections were made after the starting values were set, so no signal has filled the map
  // or set the OK button yet; this first call does.
  FontChanged();
}

bool TBulletForm::event(QEvent* event) {
  if (event->type() == QEvent::EnterWhatsThisMode) {
    // Leaving the mode at once keeps the help cursor away, so the title bar button acts as a plain
    // command.
    QWhatsThis::leaveWhatsThisMode();
    if (THelpLauncher* launcher = HelpLauncher()) launcher->ShowContext(kBulletHelp);
    return true;
  }
  return QDialog::event(event);
}

std::string TBulletForm::FontName() const {
  return Utf8ToWin1252(FontComboBox->currentFont().family().toStdString());
}

std::string TBulletForm::BulletBytes() const {
  // toUcs4 joins surrogate pairs, so the first element is a whole character.
  const QList<uint> chars = BulletChar->text().toUcs4();
  if (chars.isEmpty()) return {};
  const int b = kind_ == SymbolFontKind::None ? UnicodeToWin1252(chars.front())
                                              : UnicodeToSymbolByte(kind_, chars.front());
  // A negative b means that the font has no byte for the character. Byte 0 still gives a string of
  // length one, because the length is passed and not taken from a terminator.
  return b < 0 ? std::string() : std::string(1, static_cast<char>(b));
}

void TBulletForm::FontChanged() {
  const QFont font = FontComboBox->currentFont();
  // The character keeps its byte: it shows what the new font draws there.
  const std::string bytes = BulletBytes();
  // kind_ may change only after BulletBytes has run: otherwise the old character would be looked
  // up in the new font's encoding and its byte lost. From Wingdings to a text font, byte 0x6C is
  // kept and the round bullet turns into "l".
  kind_ = KindOf(FontName());
  CharMap->setFont(font);
  BulletChar->setFont(font);
  for (int i = 0; i < CharMap->count(); ++i) {
    QListWidgetItem* item = CharMap->item(i);
    item->setText(CharOf(kind_, static_cast<unsigned char>(item->data(Qt::UserRole).toInt())));
  }
  if (!bytes.empty()) BulletChar->setText(CharOf(kind_, static_cast<unsigned char>(bytes[0])));
  // setText signals only when the text differs, yet the same text can gain or lose its byte with a
  // new kind_, so the button is updated here in any case.
  UpdateOk();
}

void TBulletForm::UpdateOk() {
  OkButton->setEnabled(
      UserBulletCaptionValid(Utf8ToWin1252(BulletMenuCaption->text().toStdString())) &&
      !BulletBytes().empty());
}

bool TBulletForm::Apply() {
  const std::string bytes = BulletBytes();
  // Tested again because Apply is public and can be called without the OK button, which is
  // disabled in this case.
  if (bytes.empty()) return false;
  return AddUserBullet(Utf8ToWin1252(BulletMenuCaption->text().toStdString()), FontName(), bytes);
}

void UserdefinedBulletClick(QWidget* parent) {
  TBulletForm form(parent);
  form.exec();
}

}  // namespace qv
