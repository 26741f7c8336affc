// The class hierarchy and the table of contents: keeping the selections of
// the three trees on one topic, deletion through the hierarchy, expanding and
// sorting, unfinished-topic colours, chapters, the contents drag and drop
// with its automatic scrolling, and removing or restoring the property,
// method and event entries of classes in the contents.
//
// A hierarchy node that stands for a topic is a twin of its class/topic node;
// deleting it deletes the topic (and so, through the class/topic tree, every
// twin of it).  A contents entry without data is a chapter heading.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/treeview.h"

namespace qv {

class TSection;

// While one lives, deleting a hierarchy node deletes its topic, with the
// topic's contents entry (the commands that delete topics open one).
// Outside it, a hierarchy node that goes only unlinks itself from its topic:
// the reader and the importer remove and rebuild twins of topics that stay.
class TTopicCascade {
 public:
  TTopicCascade();
  ~TTopicCascade();
  TTopicCascade(const TTopicCascade&) = delete;
  TTopicCascade& operator=(const TTopicCascade&) = delete;
};

// Tree handlers (installed by InstallTreeHandlers, desk/treeedit.h).
void HierarchyTreeDeletion(TTreeNode* node);
void ContentsTreeDeletion(TTreeNode* node);
void HierarchyTreeChange(TTreeNode* node);
void ContentsTreeChange(TTreeNode* node);

// Expand, Collapse (the focused tree's selected node, one level) and Expand
// All, Collapse All (the whole focused tree).
void ExpandClick();
void ColapseClick();
void ExpandAllClick();
void CollapseAllClick();

// Toggles the sorted mode of the class/topic and hierarchy trees.
void SortClassesClick();

// How a topic is drawn in the trees.
enum class TNodeColour { Default, Unfinished, Grey };
// The "Unfinished = empty" checks of the options dialog.
struct TUnfinishedChecks {
  bool Overview = false;
  bool DelphiSyntax = false;
  bool BcbSyntax = false;
  bool CsSyntax = false;
  bool Description = false;
  bool Component = false;
  bool NoComponentSyntax = false;
};
// The checks as the options dialog holds them now.
TUnfinishedChecks CurrentUnfinishedChecks();
// The colour of a topic (a class/topic node): Unfinished when a checked
// section is empty (a class only with the component checks on; a constructor
// or destructor is not asked for a syntax it cannot have), Grey when the
// topic is excluded from the help file, Default otherwise and for group
// nodes, inherited and linked topics.
TNodeColour ColourUnfinishedNode(const TTreeNode* topic, const TUnfinishedChecks& checks);

// Add Chapter: "NewHeading" + the lowest free number at the top level of the
// contents, selected, its label edit started.  Returns it.
TTreeNode* AddChapterClick();

// A contents drop: `entries` are the selected entries of the source (in
// their order), `target` the entry under the pointer, or null for a drop in
// the left margin (before the first entry).  Entries that the tree refuses
// (the target itself, a drop into an entry's own subtree) stay where they
// are.  True when anything moved (the project is then modified).
bool ContentsTreeDragDrop(const std::vector<TTreeNode*>& entries, TTreeNode* target);

// Automatic scrolling while dragging over a tree of `height` pixels (rows of
// `rowHeight`) whose first shown row is `topRow` of `rowCount` rows.
struct TAutoScrollInput {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int TopRow = 0;
  int RowCount = 0;
  int VisibleRows = 0;  // rows the tree shows at once
};
struct TAutoScroll {
  int TopRow = 0;      // the new first shown row
  int TimerStep = 0;   // 0: stop the timer; else its tag: -10, -1, 1 or 10 rows
  int ColumnStep = 0;  // -1 one column left, 1 one column right, 0 none
  friend bool operator==(const TAutoScroll&, const TAutoScroll&) = default;
};
TAutoScroll AutoScrollTree(const TAutoScrollInput& in);
// The pointer height at which the scroll timer repeats its last step.
int TreeScrollTimerY(int timerStep, int height);

// Sort Topics: the selected entry's subtree sorted by text (letter case
// ignored), depth first; the project is marked modified.
void SortSubNodesActionExecute();
void SortSubtree(TTreeNode* node);

// Remove PMEs from all Classes (after the question); Restore PMEs on the
// selected class or on every class.
void RemovePMEsfromallClassesClick();
void RestorePMEnodesClick();
void RestorePMEsToAllClassesClick();
// Gives a top-level topic (and its groups and members) the contents entries
// it lacks.
void RestoreContentsEntries(TTreeNode* classNode);

// The topic fields ComponentParent, ComponentUnit and NameSpace changed.
void ComponentParentChange();
// A key in ComponentParent: Enter stores the shown topic and shows it again
// (true: consumed; app/ gives the focus back to the field).
bool ComponentParentKeyPress(char key);

}  // namespace qv
