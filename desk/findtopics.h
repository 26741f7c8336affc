// Find and Find Next across the project: topic names, the eight sections of
// each topic, or both, forwards or backwards through the active tree from the
// current topic or from its start, wrapping around at the ends.  While the
// Template Editor is shown the same commands search the focused template
// editor with its own search.
//
// A section is searched in its visible text (model/rtfvisibletext.h): what
// the editor shows, one byte per character, so a match selects exactly the
// characters that matched.  There is no index: each section's text is built
// anew for every search step, which keeps a miss over 50,000 topics within a
// second (bench/find_bench.cpp).
//
// The dialog's values are headless (FindDlgState); app/ shows them and runs
// the dialog through FindHooks().ExecuteFindDialog.  Message boxes here are
// not translated.  GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

class TSectionEditor;
class TTreeNode;
class TTreeView;

// The "Find" dialog's values.
struct TFindDlgState {
  std::string FindText;              // FindTextCombo's text
  std::vector<std::string> History;  // FindTextCombo's entries, the newest first
  bool CaseCheck = false;            // "Case sensitive"
  bool WordsCheck = false;           // "Whole words only"
  int FindDirection = 0;             // 0 "Forwards", 1 "Backwards"
  int FindScope = 0;                 // 0 "Components", 1 "Components + Text", 2 "Text"
  int FindOrigin = 0;                // 0 "From current", 1 "Entire scope"
  bool LogFound = false;             // hidden and disabled
  bool ScopeVisible = true;
  bool DirectionVisible = true;
  bool OriginVisible = true;
  bool FindOkEnabled = false;
};
TFindDlgState& FindDlgState();

// The dialog's handlers.
void FindDlgFormActivate();  // FindOk enabled exactly when the text is not empty
void FindTextComboChange();
void FindOkClick();  // the text becomes the history's first entry (once)
void LogFoundClick();

// The dialog's values in the per-user store, section "Find".
void LoadFindSettings();
void SaveFindSettings();

// The control Find Next takes its starting position from.
enum class TFindControl { None, Tree, SectionEditor, Other };

// The main window's find state.  The node where Find Next goes on is
// TopicPanel().SearchNode.
struct TFindState {
  std::string SearchText;  // the trimmed text of the last Find
  int SearchSection = 0;   // 0 the topic name, 1..8 a section (see SectionEditorSlot)
  int SearchPosition = 0;  // offset in the section's visible text; -1: from its end
  TFindControl SearchControl = TFindControl::None;
  int SearchEditorSlot = -1;  // the panel slot while SearchControl is SectionEditor
  // What the last Find Next looked at (topics counted once per visit).
  int TopicsSearched = 0;
  int SectionsSearched = 0;
};
TFindState& FindState();

// What app/ (and tests) provide; an unset hook does nothing.
struct TFindHooks {
  std::function<bool()> ExecuteFindDialog;       // shows the dialog modally; true on OK
  std::function<void(int slot)> ShowSectionTab;  // the section page of that editor slot
  std::function<void(bool busy)> SetBusyCursor;
};
TFindHooks& FindHooks();

// Section numbers 1..8 and the panel's editor slots (desk/topicpanel.h); -1 outside.
int SectionEditorSlot(int section);
int SlotSectionNumber(int slot);

// The enter event of every control: Find Next goes on from the control that
// last had the focus.  A section editor that is not one of the panel's counts as Other.
void FindControlEntered(TFindControl kind, TSectionEditor* editor = nullptr);

// The commands.
void FindMenuClick();
void FindNextButtonClick();

// A topic name against the search text with the dialog's two options.
bool MatchTopicName(const std::string& name, const std::string& text, bool caseSensitive,
                    bool wholeWords);

enum class TSectionSearch { NotFound, Found, WrongTree };
// Searches the sections of a class/topic tree node from SearchSection and
// SearchPosition in the dialog's direction; on a match SearchPosition is its
// offset and the editor of that section is made current.  A node of another
// tree is WrongTree.
TSectionSearch SearchTopicSections(TTreeNode* node, const std::string& text);

// Adds the find commands to the main window's action table.
void AddFindActions();
inline constexpr char kFindAction[] = "FindAction";
inline constexpr char kFindNextAction[] = "FindNextAction";
inline constexpr char kReplaceMenu[] = "ReplaceMenu";

}  // namespace qv
