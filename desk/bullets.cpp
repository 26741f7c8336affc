/*
 * Keeps the list of bullets and the chosen one in a single shared TBullets, and mirrors them in
 * the menu rows, the tool button and the registry. RestoreBulletMenu loads the state and builds
 * the rows. A click on a row then updates the state, saves it and inserts the bullet, while the
 * tool button inserts by the remembered tag alone. Lines stay in their joined form and are parsed
 * each time a part is needed.
 */
#include "desk/bullets.h"

#include <exception>

#include "desk/editcommands.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

constexpr char kSettingsKey[] = "Software\\Kestrane\\QuorvelPro";
// A string list as the settings store keeps one: a sub-key with "Count" and
// "Item0", "Item1", ...
constexpr char kLinesKey[] = "Software\\Kestrane\\QuorvelPro\\BulletList_Items";
constexpr char kSelectedValue[] = "SelectedBullet";
constexpr size_t kMaxBulletChars = 999;

std::string RowName(size_t index) { return kBulletItemPrefix + std::to_string(index); }

}  // namespace

// Only the first two "~" separate, so later ones stay in the characters: "A~B~c~d" gives "A", "B"
// and "c~d". With a single "~", as in "A~B", the characters are empty.
TBulletLine ParseBulletLine(const std::string& line) {
  TBulletLine b;
  const size_t first = line.find('~');
  if (first == std::string::npos) {
    b.Caption = line;
    return b;
  }
  b.Caption = line.substr(0, first);
  const std::string rest = line.substr(first + 1);
  const size_t second = rest.find('~');
  if (second == std::string::npos) {
    b.Font = rest;
    return b;
  }
  b.Font = rest.substr(0, second);
  b.Chars = rest.substr(second + 1, kMaxBulletChars);
  return b;
}

const std::vector<std::string>& DefaultBulletLines() {
  static const std::vector<std::string> lines = {"Round~Symbol~\xB7", "Diamond~Symbol~\xA8"};
  return lines;
}

TBullets& Bullets() {
  static TBullets bullets;
  return bullets;
}

// The old rows go first, so the menu can be rebuilt at any time without doubling them.
void BuildBulletMenu() {
  if (QuorvelForm == nullptr) return;
  TActionList& a = QuorvelForm->Actions;
  TBullets& b = Bullets();
  a.RemoveGroup(kBulletPopup);
  for (size_t i = 0; i < b.Lines.size(); ++i) {
    TAction item;
    item.Name = RowName(i);
    item.Caption = ParseBulletLine(b.Lines[i]).Caption;
    item.Group = kBulletPopup;
    item.Tag = static_cast<int>(i) + 1;
    // The tag is captured by value because the item itself is moved into the action list below.
    item.OnExecute = [tag = item.Tag] { BulletClick(tag); };
    item.Checkable = true;
    item.Checked = static_cast<int>(i) == b.Selected;
    a.Add(std::move(item));
  }
  // A stored selection outside the list checks no row and leaves the button's tag and hint as they
  // were.
  if (b.Selected >= 0 && b.Selected < static_cast<int>(b.Lines.size())) {
    b.ButtonTag = b.Selected + 1;
    b.ButtonHint = ParseBulletLine(b.Lines[static_cast<size_t>(b.Selected)]).Caption;
  }
  if (a.Find(kBulletButton) != nullptr) a.SetHint(kBulletButton, b.ButtonHint);
}

// A failed read is logged and the menu is still built from what is in memory. A stored count of 0
// gives an empty list, whereas a missing or negative count keeps the current lines.
void RestoreBulletMenu() {
  TBullets& b = Bullets();
  try {
    TRegistry reg;
    if (reg.OpenKeyReadOnly(kSettingsKey))
      if (std::optional<int> selected = reg.TryReadInteger(kSelectedValue)) b.Selected = *selected;
    reg.CloseKey();
    if (reg.OpenKeyReadOnly(kLinesKey))
      if (std::optional<int> count = reg.TryReadInteger("Count"); count && *count >= 0) {
        // Collected aside, so an exception half way through leaves the current lines whole.
        std::vector<std::string> lines;
        for (int i = 0; i < *count; ++i)
          lines.push_back(reg.ReadString("Item" + std::to_string(i)));
        b.Lines = std::move(lines);
      }
  } catch (const std::exception& e) {
    LogMessage(_("Can't read the bullet settings: "), e.what());
  }
  BuildBulletMenu();
}

// With 5 lines stored and 3 now, Item3 and Item4 are deleted, Item0 to Item2 are overwritten, and
// Count becomes 3 last.
void SaveBulletMenu() {
  const TBullets& b = Bullets();
  try {
    TRegistry reg;
    if (reg.OpenKey(kSettingsKey, true)) reg.WriteInteger(kSelectedValue, b.Selected);
    reg.CloseKey();
    if (!reg.OpenKey(kLinesKey, true)) return;
    // Lines that are gone are removed, so a shorter list reads back as it is.
    if (std::optional<int> old = reg.TryReadInteger("Count"))
      for (int i = static_cast<int>(b.Lines.size()); i < *old; ++i)
        reg.DeleteValue("Item" + std::to_string(i));
    for (size_t i = 0; i < b.Lines.size(); ++i)
      reg.WriteString("Item" + std::to_string(i), b.Lines[i]);
    reg.WriteInteger("Count", static_cast<int>(b.Lines.size()));
  } catch (const std::exception& e) {
    LogMessage(_("Can't save the bullet settings: "), e.what());
  }
}

void BulletClick(int tag) {
  TBullets& b = Bullets();
  if (tag <= 0 || tag > static_cast<int>(b.Lines.size())) return;
  b.Selected = tag - 1;
  b.ButtonTag = tag;
  b.ButtonHint = ParseBulletLine(b.Lines[static_cast<size_t>(tag - 1)]).Caption;
  if (QuorvelForm != nullptr) {
    TActionList& a = QuorvelForm->Actions;
    // The checks are changed in place: a rebuild here would remove the very row whose OnExecute is
    // running.
    for (size_t i = 0; i < b.Lines.size(); ++i)
      if (a.Find(RowName(i)) != nullptr)
        a.SetChecked(RowName(i), static_cast<int>(i) == b.Selected);
    if (a.Find(kBulletButton) != nullptr) a.SetHint(kBulletButton, b.ButtonHint);
  }
  // Saved before inserting, so the choice is kept even when no editor can take the bullet.
  SaveBulletMenu();
  InsertBullet(tag);
}

void BulletButtonClick() { InsertBullet(Bullets().ButtonTag); }

void InsertBullet(int tag) {
  const TBullets& b = Bullets();
  TSectionEditor* e = EditCommands().Current.Editor;
  if (e == nullptr || tag <= 0 || tag > static_cast<int>(b.Lines.size())) return;
  // Plain text cannot hold the bullet's font; a disabled editor is read-only.
  if (const TRichEditState s = e->RichState(); s.Plain || !s.Enabled) return;
  const TBulletLine line = ParseBulletLine(b.Lines[static_cast<size_t>(tag - 1)]);
  e->InsertBulletText(line.Font, line.Chars);
  SelectionChange();
}

bool UserBulletCaptionValid(const std::string& caption) {
  return caption.find('~') == std::string::npos;
}

// Appending leaves the indexes of the earlier lines unchanged, so the selection and the button's
// tag still name the same bullets. A "~" in the characters does no harm, as parsing stops
// splitting after the second one.
bool AddUserBullet(const std::string& caption, const std::string& font, const std::string& chars) {
  if (!UserBulletCaptionValid(caption)) return false;
  Bullets().Lines.push_back(caption + "~" + font + "~" + chars);
  BuildBulletMenu();
  SaveBulletMenu();
  return true;
}

}  // namespace qv
