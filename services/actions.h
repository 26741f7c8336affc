// The main window's commands as data: one row per action or menu item with
// its caption, shortcut, hint, the enabled, checked and visible states, and
// the command it runs.  desk/ adds the rows, each with its command, and
// changes their states; app/ mirrors each row onto a QAction (a "short|long"
// hint becomes the tool tip and the status text) whose menu item, tool button
// and key run the row by name.  Later commands add rows.
//
// Also the recent-file lists of the main window (projects and scripts; the
// folders files were imported from).
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/controls.h"

namespace qv {

struct TAction {
  std::string Name;      // the component name, unique in the table
  std::string Caption;   // with "&" before the accelerator letter
  std::string ShortCut;  // "Ctrl+L", "F1", ... (empty: none)
  std::string Hint;      // "short|long", or one text for both
  std::string Group;     // the menu or sub-menu it appears under (empty: none)
  int Tag = 0;
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  bool Checkable = false;
  // The command the row runs when chosen (empty: a sub-menu's head or an
  // item that does nothing here).
  std::function<void()> OnExecute;
};

// The short part of a hint (before the first "|", or all of it).
std::string ShortHint(const std::string& hint);
// The long part of a hint (after the first "|", or all of it).
std::string LongHint(const std::string& hint);

// A row that runs `run` when chosen.
TAction ActionRow(std::string name, std::string caption, std::string group,
                  std::function<void()> run, std::string hint = {}, std::string shortCut = {});

class TActionList {
 public:
  TActionList() = default;
  TActionList(const TActionList&) = delete;
  TActionList& operator=(const TActionList&) = delete;

  // Adds a row, or replaces the row of that name (keeping its place).
  // Returns the row.
  TAction& Add(TAction action);
  // Removes every row of a group (menus rebuilt at run time).
  void RemoveGroup(const std::string& group);

  // The row of that name, or null.
  TAction* Find(const std::string& name);
  const TAction* Find(const std::string& name) const;
  // The row of that name; a missing row is a programming error (throws).
  TAction& operator[](const std::string& name);

  // Runs the command of the row of that name, enabled or not (a menu item or
  // a key asks for an enabled row first).  False: no such row or no command.
  bool Execute(const std::string& name);

  // Rows in the order they were added.
  const std::vector<std::unique_ptr<TAction>>& Rows() const { return rows_; }

  // State changes: every setter announces the row's name when it changes.
  void SetEnabled(const std::string& name, bool enabled);
  void SetChecked(const std::string& name, bool checked);
  void SetVisible(const std::string& name, bool visible);
  void SetHint(const std::string& name, std::string hint);
  bool Enabled(const std::string& name) const;
  bool Checked(const std::string& name) const;

  // (the row's name) after a change of one row; an empty name after rows
  // were added or removed.
  TSignal<const std::string&> OnChange;

 private:
  std::vector<std::unique_ptr<TAction>> rows_;
};

// A recent-file list: the newest entry first, at most MaxItems entries, an
// entry added again moves to the top (letter case ignored).
class TRecentList {
 public:
  explicit TRecentList(int maxItems = 9) : max_(maxItems) {}
  void Add(const std::string& item);
  void Remove(const std::string& item);
  void Clear();
  const std::vector<std::string>& Items() const { return items_; }
  int MaxItems() const { return max_; }
  TSignal<> OnChange;

 private:
  std::vector<std::string> items_;
  int max_;
};

}  // namespace qv
