// The right-hand side of the Help Topics page: the record of the node
// selected in the class/topic tree, shown in eight section editors and a row
// of plain fields, and stored back when the selection moves on.
//
// The panel is headless state (one instance for the run, TopicPanel()); app/
// binds its widgets to it and installs its rich-text editors in Editors,
// scripts and tests install headless ones.  Every command that needs "the
// topic shown" or "the editor with the focus" reads it here.
//
// The editors show copies: a topic's edits reach its record only when the
// selection leaves the topic (TopicsTreeViewChanging) or when
// CommitCurrentTopic runs.  A store replaces the node's record by a fresh
// copy, so no TSection* of a shown topic stays valid across a selection change.
//
// GUI thread only.
#pragma once

#include <array>
#include <string>

#include "desk/sectioneditorcore.h"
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

// The colour a list or an edit of the see-also and keyword boxes shows.
enum class TFieldColour { Window, ButtonFace };

// A plain field: an edit, or an edit with a button.
struct TPanelField {
  std::string Text;
  bool Enabled = false;
  bool Visible = true;
};

// A toggle button (the flag buttons, "Ctxt").
struct TPanelButton {
  bool Down = false;
  bool Visible = true;
};

// One language panel of the Syntax or Examples tab.
enum class TPanelAlign { None, Top, Client };
struct TLanguagePanel {
  TPanelAlign Align = TPanelAlign::Top;
  int Height = 0;
  int MinHeight = 0;
  bool Visible = true;
};

// The sizes of the panel's parts, kept in step with the window's splitters by
// app/ (headless runs keep the defaults).  ArrangeLanguagePanels computes the
// language panels from the tab height and the view checks; the per-project
// settings file stores and restores the rest.
struct TTopicLayout {
  int RhPanelHeight = 560;     // the right-hand panel
  int TopicTitleHeight = 24;   // TopicTitlePanel
  int TopPanelHeight = 28;     // TopPanel (name fields and ruler)
  int PageHeight = 380;        // PageControl
  int TreeWidth = 220;         // LhPagedPanel
  int OverviewHeight = 120;    // the overview panel of the Description tab
  int TabHeight = 350;         // the client height of a tab of PageControl
  int DelphiTitleHeight = 22;  // DelphiSyntaxTitle (and the example title)
  // The page shown on the left, as the number of its TTreePage (desk/treeedit.h):
  // 0 Hierarchy, 1 Class/Topic, 2 Contents.
  int ActiveTreePage = 1;

  TLanguagePanel DelphiPanel;
  TLanguagePanel BcbSyntaxPanel;
  TLanguagePanel CsPanel{TPanelAlign::Client};
  TLanguagePanel DelphiExamplePanel;
  TLanguagePanel BcbExamplePanel;
  TLanguagePanel CsExamplePanel{TPanelAlign::Client};
  bool DelphiSectSplitter = true;
  bool CsSplitter = true;
  bool ExampleSplitter = true;
  bool CsExampleSplitter = true;
  std::string DelphiSyntaxCaption = "Delphi Syntax   ";
  std::string DelphiExampleCaption = "Delphi Example   ";
};

struct TTopicPanel {
  TTopicPanel();

  // Installed by the window (app/) or by a script/test run; not owned.  A
  // null slot is skipped by every load and store.
  std::array<TSectionEditor*, kSectionEditorCount> Editors{};

  // The class/topic tree node whose record the controls show, the one shown
  // before it, and where Find Next goes on.  Weak: none once the node is gone.
  TNodeRef CurrentNode;
  TNodeRef PreviousNode;
  TNodeRef SearchNode;
  bool ContentsMultiSelect = false;
  // How many contents nodes are selected (the contents view keeps it).
  int ContentsSelectionCount = 0;
  // Set while a record is loaded into the controls.
  bool LoadingTopic = false;
  // ProjectModified as it was when the shown record was loaded; set by a
  // save as well (the editors' history then reaches back past the file).
  bool ModifiedAtLoad = false;
  // The section editor that last had the focus; null for none.
  TSectionEditor* CurrentEditor = nullptr;

  // --- the plain fields -------------------------------------------------------
  std::string TopicLabel;
  TPanelField ComponentUnit;    // unit name
  TPanelField NameSpace;        // namespace
  TPanelField ComponentParent;  // derived-from class
  TPanelField TopicId;          // decimal, empty for 0
  TPanelField TopicGroups;      // ";"-list
  // LinkedToComp and LinkedToExample keep their texts and item lists in the
  // main window's state; the panel keeps whether they (and their "Linked To"
  // labels) are shown.
  bool LinkedToCompVisible = true;
  bool LinkedToExampleVisible = true;
  // The name fields show the class's fields (level 0, or a member without a
  // unit of its own): only then does the parent field name the class's
  // ancestor, and only then may storing a member give it to the class.
  bool NameFieldsFromClass = false;

  TPanelButton ReadOnlyButton;
  TPanelButton PrivateButton;
  TPanelButton ProtectedButton;
  TPanelButton PublishedButton;
  TPanelButton InheritedButton;
  TPanelButton ContextHelp;
  bool DelphiSyntaxTitleEnabled = false;  // the flag buttons' panel

  // The see-also and keyword boxes (their edits are the main window's
  // SeeAlsoEdit and KeyWordEdit).  The lists keep their lines sorted, letter
  // case ignored, equal lines in the order they came; a list the author did
  // not change goes back to the record in the order it was stored.
  TListBox SeeAlsoList;
  TListBox KeyWordList;
  bool SeeAlsoBoxEnabled = false;
  bool KeyWordBoxEnabled = false;
  TFieldColour ListsColour = TFieldColour::ButtonFace;

  // The glyph of the class shown: the file loaded into ComponentImage, empty
  // when the picture is cleared.
  std::string ComponentImage;
  bool GlyphPanelVisible = true;

  // Menu items and commands whose state the load sets.
  // "Exclude from Help file" (the no-help flag); the command row of that name,
  // once it exists, shows it and is what a store reads.
  TMenuItem EditExcludeTopicAction;
  TMenuItem ContextHelp1;  // mirrors ContextHelp
  TMenuItem GlphAddMenu;
  TMenuItem GlyphClearMenu;
  TMenuItem SetFlagsMenu;
  TMenuItem LinkButton;

  TTopicLayout Layout;

  // Every load, store and clear ends by announcing itself here, so that a
  // view shows the fields again.
  TSignal<> OnChange;

  // Nested editor changes made by the panel itself (emptying, loading): their
  // change notifications are not edits.
  int QuietEditors = 0;
};

TTopicPanel& TopicPanel();
// A fresh panel (the window's start and tests): no editors, nothing shown.
void ResetTopicPanel();

// The record a node of the class/topic tree carries; null for none (a
// heading, a chapter, a null node).
TSection* NodeSection(TTreeNode* node);

// The section of `record` that editor `slot` shows; null outside 0..7.
TRtfProps* SlotSection(TSection& record, int slot);

// Makes the class/topic tree's selection events load and store the panel,
// and adds the View menu's three language checks.  ConstructMainForm's step.
void BindTopicPanel();

// Stores the controls into the record of the class/topic tree's selected
// node (what a selection change does before it moves on).
void CommitCurrentTopic();
// Loads the record of `node` (the tree's new selection; null clears the panel).
void TopicsTreeViewChange(TTreeNode* node);
// The tree's selection-changing event: stores the controls into the record of
// the node selected so far; never refuses the change.  The store happens
// only for the node the controls show.
void TopicsTreeViewChanging(TTreeNode* node, bool& allowChange);
// Empties and disables every control of the panel.
void ClearSectionEditors();
// An editor ready for a record: window colour, enabled, empty, no undo history.
void EnableSectionEditor(TSectionEditor& editor);
// An editor that shows nothing: inactive colour, empty, disabled.
void DisableSectionEditor(TSectionEditor& editor);
// A change notification of one of the eight editors: an edit marks the
// project modified; the panel's own loading and emptying do not.
void TopicRtfChange(TSectionEditor* sender);

// The View menu's language checks and the panels they arrange.
inline constexpr char kDelphiSyntaxExamples[] = "DelphiSyntaxExamples1";
inline constexpr char kBcbSyntaxExamples[] = "BCBSyntaxExamples";
inline constexpr char kCsSyntaxExamples[] = "CsSyntaxExamples";
void DelphiSyntaxExamples1Click();
void BCBSyntaxExamplesClick();
void CsSyntaxExamplesClick();
void ArrangeLanguagePanels();

}  // namespace qv
