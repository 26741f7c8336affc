// The right-hand side of the Help Topics page: the record of the node
// selected in the class/topic tree, shown in eight section editors and a row
// of plain fields, and stored back when the selection moves on.
//
// The panel is headless state (one instance for the run, TopicPanel()); app/
// binds its widgets to it and installs its rich-text editors in Editors,
// scripts and tests install headless ones.  Every command that needs "the
// topic shown" or "the editor with the focus" reads it here.
//
// GUI thread only.
#pragma once

#include <array>
#include <string>

#include "desk/sectioneditor.h"
#include "platform/treeview.h"
#include "services/controls.h"

namespace qv {

class TSection;

// The eight editors, in the panel's order.
enum TSectionSlot : int {
  kOverviewEditor,       // OverviewSectionRtf
  kDescriptionEditor,    // DescriptionSectionRtf
  kDelphiSyntaxEditor,   // DelphiSectionRtf
  kBcbSyntaxEditor,      // BcbSectionRtf
  kCsSyntaxEditor,       // CsSectionRtf
  kDelphiExampleEditor,  // DelphiExampleRtf
  kBcbExampleEditor,     // BCBExampleRtf
  kCsExampleEditor,      // CsExampleRtf
  kSectionEditorCount
};

struct TTopicPanel {
  // Installed by the window (app/) or by a script/test run; not owned.  A
  // null slot is skipped by every load and store.
  std::array<TSectionEditor*, kSectionEditorCount> Editors{};

  // The class/topic tree node whose record the controls show, the one shown
  // before it, and where Find Next goes on.  Weak: none once the node is gone.
  TNodeRef CurrentNode;
  TNodeRef PreviousNode;
  TNodeRef SearchNode;
  bool ContentsMultiSelect = false;
  // Set while a record is loaded into the controls.
  bool LoadingTopic = false;
  // ProjectModified as it was when the shown record was loaded.
  bool ModifiedAtLoad = false;
  // The section editor that last had the focus; null for none.
  TSectionEditor* CurrentEditor = nullptr;
};

TTopicPanel& TopicPanel();

// The record a node of the class/topic tree carries; null for none (a
// heading, a chapter, a null node).
TSection* NodeSection(TTreeNode* node);

// The section of `record` that editor `slot` shows; null outside 0..7.
TRtfProps* SlotSection(TSection& record, int slot);

// Stores the controls into the record of the class/topic tree's selected
// node (what a selection change does before it moves on).
void CommitCurrentTopic();
// Loads the record of `node` (the tree's new selection; null clears the panel).
void TopicsTreeViewChange(TTreeNode* node);
// Empties and disables every control of the panel.
void ClearSectionEditors();

}  // namespace qv
