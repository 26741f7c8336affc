// The user-bullet dialog "Set User Bullet": a font, a bullet character picked
// from a map of the font's 256 characters (or typed), and the menu caption.
// OK adds the bullet (desk/bullets.h); it is refused while the caption holds
// "~" or the character has no byte in the chosen font.
#pragma once

#include <QDialog>

#include <string>

#include "model/rtfsymbols.h"

class QFontComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class TBulletForm : public QDialog {
  Q_OBJECT

 public:
  explicit TBulletForm(QWidget* parent = nullptr);

  QFontComboBox* FontComboBox = nullptr;
  QLineEdit* BulletChar = nullptr;
  QLineEdit* BulletMenuCaption = nullptr;
  QListWidget* CharMap = nullptr;
  QPushButton* OkButton = nullptr;

  // The chosen font (Windows-1252) and the character's byte in it (empty
  // when it has none).
  std::string FontName() const;
  std::string BulletBytes() const;
  // Adds the bullet; false (and the dialog stays) when it cannot be stored.
  bool Apply();

 protected:
  // The caption bar's help button opens the dialog's page, as Help does.
  bool event(QEvent* event) override;

 private:
  void FontChanged();
  void UpdateOk();
  SymbolFontKind kind_ = SymbolFontKind::Wingdings;  // of the font shown
};

// UserdefinedBulletClick: shows the dialog modally and adds the bullet on OK.
void UserdefinedBulletClick(QWidget* parent);

}  // namespace qv
