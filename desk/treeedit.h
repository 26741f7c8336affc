// Editing the topic trees: adding, renaming, deleting, moving, dropping and
// duplicating topics, the four topic-name lists, and the trees' context menu.
//
// The three trees (QuorvelForm's TopicsTreeView, HierarchyTree and
// ContentsTree), their cross links, the topic records and the topic-name
// lists stay consistent after every command here:
//   - a topic node owns its TSection; its hierarchy and contents twins point
//     back at it and the record names them;
//   - deleting a topic (through whichever tree) removes it from all three
//     trees, from the name lists and from the bookmarks, and frees its record;
//     deleting a class through its hierarchy node takes the classes derived
//     from it along;
//   - every entry of the four name lists (SeeAlsoEdit, LinkedToComp,
//     LinkedToExample, OptionsForm's HelpFileDefaultTopic) is
//     TopicListName(node) with its node as object, one per class and member
//     topic.
//
// What only a visible window can do (start a label edit, end a drag, repaint)
// goes through the TTreeEditHost that app/ installs; without one those steps
// do nothing.  GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/treeview.h"

namespace qv {

class TSection;

// The tab of the left page control that is shown.
enum class TTreePage { Hierarchy, Topics, Contents };

class TTreeEditHost {
 public:
  virtual ~TTreeEditHost() = default;
  // Starts editing the label of `node` in the view of `tree`.
  virtual void StartLabelEdit(TTreeView& tree, TTreeNode* node) = 0;
  // Ends a label edit in progress without committing it.
  virtual void CancelLabelEdit() = 0;
  // Ends any drag on the class/topic and hierarchy views without dropping.
  virtual void CancelDrag() = 0;
  // The text over the section editors.
  virtual void SetTopicLabel(const std::string& text) = 0;
  // The views open and close their rows as the nodes' expanded marks say
  // (after Expand, Collapse and their All forms).
  virtual void ShowExpansion() {}
};

// The trees' view state the commands read.  app/ keeps it in step with the
// window: ShownPage with the left tab, FocusedTree with the tree that last
// took the focus (null once a section editor takes it).
struct TTreeEditState {
  TTreePage ShownPage = TTreePage::Topics;
  TTreeView* FocusedTree = nullptr;
  // The topic being dragged onto an editor or a field; none otherwise.
  TNodeRef DraggedTopic;
  TTreeEditHost* Host = nullptr;  // not owned
};
TTreeEditState& TreeEdit();

// The tree of the shown tab.
TTreeView& ActiveTree();
// Ends any drag in progress (through the host).
void CancelTreeDrag();

// ---------------------------------------------------------------------------
// Topic-name lists

// The name under which a topic stands in the name lists: its qualified path
// in the topic index ([unit "."] [class "."] member, no class part for the
// members of "Globals"; [unit "."] class), which link look-ups resolve.
// Empty for a group node, a chapter heading, a node without a record.
std::string TopicListName(const TTreeNode* node);
// Adds the topic's entry (name and node) to the four lists, each at its place
// in name order, so that a removal finds it by binary search.
void AddTopicName(TTreeNode* node);
// Removes the node's entries from the four lists (call it while the node
// still stands in its tree: its name leads to the entries, and only a list
// that is out of name order is searched entry by entry).
void RemoveTopicName(TTreeNode* node);
// The four lists made again from the class/topic tree, in name order (after
// a load and after an import, whose lists are in file order).
void RebuildTopicNameLists();

// While one lives, removals wait, and the outermost one's end carries them
// out together: by binary search for a few, in one pass over each list for
// many, so that deleting a large class costs no search per topic.
// Adding a name carries out the waiting removals first.
class TTopicNameBatch {
 public:
  TTopicNameBatch();
  ~TTopicNameBatch();
  TTopicNameBatch(const TTopicNameBatch&) = delete;
  TTopicNameBatch& operator=(const TTopicNameBatch&) = delete;
};

// ---------------------------------------------------------------------------
// Handlers

// Installs the deletion and change handlers of the hierarchy and contents
// trees and the deletion handler of the class/topic tree (its change handler
// is the topic panel's).  Called once when the main window is built.
void InstallTreeHandlers();

// Runs for every class/topic node that leaves the tree: its names and
// bookmarks go, and its hierarchy and contents twins are deleted when they
// are still there, so that no twin outlives its topic.
void TopicsTreeViewDeletion(TTreeNode* node);

// ---------------------------------------------------------------------------
// Commands

// Add class/topic: "NewComponent" + the lowest free number (letter case
// ignored), with its twins; selected, its label edit started.  Returns it.
TTreeNode* AddComponentClick();
// Add a property (1), method (2) or event (3) to the selected topic's class.
void AddPMEClick(int kind);
// A new member below `group` (kind 1-3), with its twins, selected; the label
// edit starts when `edit` is set.
TTreeNode* AddMemberTopic(const std::string& name, TTreeNode* group, std::uint8_t kind, bool edit);

void RenameClick();
// Whether the label of `node` may be edited (never a group node); asks only.
bool TopicLabelEditable(TTreeNode* node);
// A label edit of `node` in `tree` begins: true when it may (see
// TopicLabelEditable).  Outside the topics tree, Move Left and Move Right are
// off until the edit ends.
bool TopicsTreeViewEditing(TTreeView& tree, TTreeNode* node);
// A confirmed label edit of `node` in `tree`.  Renames the topic (or the
// chapter heading) in all trees, its list entries, the links to it and its
// group memberships; a duplicate name is refused with a warning.  True when
// the node took the new text.
bool TopicsTreeViewEdited(TTreeView& tree, TTreeNode* node, const std::string& text);
// Rewrites hidden link targets ("\v " name "\v0" and the pop-up form
// "\v __POPUP__" name "\v0") from each old name to its new one in the
// overview, description and example sections of every class and member, in
// one pass over the sections.  Syntax sections are left alone.
void RenameReferences(const std::vector<std::pair<std::string, std::string>>& renames);

// Delete with the questions; `shift` is whether Shift is held.
void DeleteClick(bool shift);
// Deletes the selected topic with everything below it in the hierarchy (or,
// with no topic selected, the selected contents entry); `permanent` records
// its name in DeletedTopics.
void DeleteTopic(bool permanent);

// Tree keys (not while a label is edited): true when the key was consumed.
enum TTreeKey { kKeyDelete = 0x2E, kKeyF2 = 0x71 };
bool TopicsTreeViewKeyDown(TTreeView& tree, int key, bool shift);

// Drag and drop inside the class/topic tree; `dragged` is a node of the
// class/topic or hierarchy tree, `target` a class/topic node.
bool TopicsTreeViewDragOver(const TTreeNode* dragged, const TTreeNode* target);
// True when anything moved.
bool TopicsTreeViewDragDrop(TTreeNode* dragged, TTreeNode* target);
// The LinkedToExample field's text for a topic dropped on it; false (field
// unchanged) when the result is empty.
bool LinkedToExampleDragDrop(std::string& field);

// Move Up/Down/Left/Right on the selected node of the active tree.
void MoveUpClick();
void MoveDownClick();
void MoveLeftClick();
void MoveRightClick();

// Duplicate Class: a new class with a copy of the selected class's record and
// of every member in a group.  Returns the new class.
TTreeNode* DuplicateClick();
// Copies what Duplicate Class copies (no see-also, keywords or links).
void CopyTopicData(TSection& dest, const TSection& source);
// Move Topic data To Globals, for a member of "Globals".
void EditMoveToGlobalsActionExecute();

// ---------------------------------------------------------------------------
// Flags, glyph, exclusion, context help

// The flag buttons of the Delphi syntax title bar: the protection state image
// they stand for goes onto the selected topic in all three trees (the record
// takes the flags when the topic is stored).
void PMEFlagButtonClick(bool readOnly, bool isProtected, bool published, bool isPrivate);
// Stores the shown topic and shows it again (its inherited texts follow).
void InheritedButtonClick();
// Toggles Exclude from Help file (the record takes it when stored).
void ExcludefromHelpfileClick();
// Toggles Context Help (the button and the menu item are one row).
void ContextHelpClick();
// Set / clear the component bitmap of the selected topic; a file below the
// project's folder is kept relative to it.
void GlyphSelectClick();
void GlyphClearMenuClick();

// ---------------------------------------------------------------------------
// The context menu

// What decides the tree menu's state.
struct TTreeMenuInput {
  TTreePage Page = TTreePage::Topics;
  bool TopicSelected = false;
  int Level = 0;          // of the selected topic node
  std::uint8_t Kind = 0;  // of the selected topic
  bool TopicsSorted = true;
  bool MultiSelect = false;  // several contents entries selected
};
struct TMenuState {
  bool Visible = true;
  bool Enabled = true;
  friend bool operator==(const TMenuState&, const TMenuState&) = default;
};
// Every item of the tree menu with its state, in a fixed order.
std::vector<std::pair<std::string, TMenuState>> TreePopupMenuState(const TTreeMenuInput& in);
// Applies TreePopupMenuState for the current selection to the action rows.
void UpdateTreePopupMenu();

// Names of the action rows made here.
inline constexpr char kAddComponent[] = "AddComponent";
inline constexpr char kInsertNewCompAction[] = "InsertNewCompAction";
inline constexpr char kInsertAddPropertyAction[] = "InsertAddPropertyAction";
inline constexpr char kInsertAddMethodAction[] = "InsertAddMethodAction";
inline constexpr char kInsertAddEventAction[] = "InsertAddEventAction";
inline constexpr char kRenameComponent[] = "RenameComponent";
inline constexpr char kDeleteComponent[] = "DeleteComponent";
inline constexpr char kMoveUp[] = "MoveUp";
inline constexpr char kMoveDown[] = "MoveDown";
inline constexpr char kMoveLeft[] = "MoveLeft";
inline constexpr char kMoveRight[] = "MoveRight";
inline constexpr char kDuplicateClassAction[] = "DuplicateClassAction";
inline constexpr char kEditMoveToGlobalsAction[] = "EditMoveToGlobalsAction";
inline constexpr char kEditExcludeTopicAction[] = "EditExcludeTopicAction";
inline constexpr char kSortSubNodesAction[] = "SortSubNodesAction";
inline constexpr char kAddChapter[] = "AddChapter";
inline constexpr char kRestorePMEnodes[] = "RestorePMEnodes";
inline constexpr char kRestorePMEsToAllClasses[] = "RestorePMEsToAllClasses";
inline constexpr char kRemovePMEsfromallClasses[] = "RemovePMEsfromallClasses";
inline constexpr char kSortClasses[] = "SortClasses";
inline constexpr char kContextHelp[] = "ContextHelp1";
inline constexpr char kGlyphAdd[] = "GlphAddMenu";
inline constexpr char kGlyphClear[] = "GlyphClearMenu";
inline constexpr char kExpand[] = "Expand1";
inline constexpr char kCollapse[] = "Collapse2";
inline constexpr char kExpandAll[] = "ExpandAll1";
inline constexpr char kCollapseAll[] = "CollapseAll1";
inline constexpr char kTreePopup[] = "ComponentPopup";
// Bookmark rows: these names followed by the slot number 0..9 (the row's tag).
inline constexpr char kToggleBookmarkAction[] = "ToggleBookMarkAction";
inline constexpr char kGotoBookmarkAction[] = "GotoBookmarkAction";
inline constexpr char kFindTopicId1[] = "FindTopicId1";
inline constexpr char kFindTopicIdAction[] = "FindTopicIdAction";
inline constexpr char kTopicIDMap[] = "TopicIDMap";

// Adds the rows of the tree commands.
void AddTreeEditActions();
// AddTreeEditActions and InstallTreeHandlers (ConstructMainForm calls it).
void ConstructTreeEditing();

}  // namespace qv
