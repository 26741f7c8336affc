// Bullets: the bullet menu of the edit tool bar and the bullet command.
//
// Each bullet is one line "caption~font~characters" (the characters are bytes
// under that font: Windows-1252, or the codes of a symbol font).  The menu
// holds one radio row per line, in line order, with the tag line index + 1,
// then "User defined...".  The selected bullet is the one the tool button
// inserts; its row is checked and the button carries its tag and caption.
// The lines and the selected bullet persist per user: "SelectedBullet" under
// the settings key, the lines as the string list "BulletList_Items" in the
// settings store's layout.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct TBulletLine {
  std::string Caption;
  std::string Font;
  std::string Chars;  // at most 999 bytes
};

// Splits at the first "~" and the next one; a line without them gives empty
// or partial parts.
TBulletLine ParseBulletLine(const std::string& line);

// The two bullets every user starts with: a round one and a diamond in Symbol.
const std::vector<std::string>& DefaultBulletLines();

// Rows of the bullet menu are named kBulletItemPrefix + index, group kBulletPopup.
inline constexpr char kBulletItemPrefix[] = "BulletItem";
inline constexpr char kBulletPopup[] = "BulletPopup";

struct TBullets {
  std::vector<std::string> Lines = DefaultBulletLines();
  int Selected = 0;   // index into Lines; the stored value may name no line
  int ButtonTag = 0;  // 0: no bullet chosen
  std::string ButtonHint = "Insert Round Bullet";
};
TBullets& Bullets();

// Rebuilds the menu rows from Bullets().Lines and checks the selected one.
void BuildBulletMenu();
// Reads the stored lines and selection (missing values keep the current
// ones), then builds the menu.
void RestoreBulletMenu();
// Writes the lines and the selection.
void SaveBulletMenu();

// A menu item: selects its bullet and inserts it.
void BulletClick(int tag);
// The tool button: inserts the selected bullet.
void BulletButtonClick();
// Inserts bullet `tag` (index + 1) at the tracked rich editor; 0 inserts nothing.
void InsertBullet(int tag);

// The user-bullet dialog's OK: false (nothing added) when the caption holds
// "~", which would split the line in the wrong place.  Otherwise a new line
// and row are added after the others; the selection stays.
bool AddUserBullet(const std::string& caption, const std::string& font, const std::string& chars);
// The caption may be stored.
bool UserBulletCaptionValid(const std::string& caption);

}  // namespace qv
