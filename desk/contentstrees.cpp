/*
 * Keeps three tree views of one project in step and carries out the editing commands of the
 * contents tree. The topics tree is the hub: hierarchy and contents nodes reach their topic
 * through Twin(), and the topic's TSection points back through HierarchyNode and ContentsNode.
 * Selection changes in the two outer trees are passed on to the topics tree, and the deletion
 * handlers cut the back links so that no section keeps a pointer to a dead node. A contents node
 * without a twin is a plain heading. The rest colours unfinished topics, sorts, moves, removes and
 * restores entries, and computes scrolling during a drag.
 */
#include "desk/contentstrees.h"

#include <algorithm>

#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "model/helptopic.h"
#include "model/section.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/scopes.h"
#include "services/globals.h"

namespace qv {

namespace {

TQuorvelForm& Form() { return *QuorvelForm; }

// Number of TTopicCascade objects now alive. While it is above zero, deleting a hierarchy node
// also deletes its topic and contents entry; a count rather than a flag lets the scopes nest.
int cascadeDepth = 0;

// Passes over names the action table does not hold, so callers may list actions that were not
// registered.
void SetActionEnabled(const char* name, bool enabled) {
  if (Form().Actions.Find(name) != nullptr) Form().Actions.SetEnabled(name, enabled);
}

// Clears a tree's selection without touching ProjectModified (the topic
// panel stores the shown topic on the way).
void ClearSelectionKeepingMark(TTreeView& tree) {
  TRestoreScope keep(Form().ProjectModified, Form().ProjectModified);
  tree.SetSelected(nullptr);
}

// A new contents entry for a topic node, below `parent` (null: the top level).
TTreeNode* AddContentsEntry(TTreeNode* parent, TTreeNode* topic) {
  TTreeNode* entry = Form().ContentsTree.Items.AddChild(parent, topic->Text());
  entry->SetTwin(topic);
  entry->SetImageIndex(topic->ImageIndex());
  entry->SetSelectedIndex(topic->SelectedIndex());
  // The back link completes the pair made by SetTwin. The section is used unchecked, so callers
  // must make sure the topic has one, as RestoreContentsEntries does before each call.
  NodeSection(topic)->ContentsNode = entry;
  return entry;
}

}  // namespace

TTopicCascade::TTopicCascade() { ++cascadeDepth; }
TTopicCascade::~TTopicCascade() { --cascadeDepth; }

// ---------------------------------------------------------------------------
// Deletion

void HierarchyTreeDeletion(TTreeNode* node) {
  TTreeNode* topic = node->Twin();
  // The twin has to be read before this, because the node's data is dropped here.
  node->ClearData();
  TSection* rec = NodeSection(topic);
  // A section that names another node as its hierarchy node is left alone, so deleting a stale
  // node cannot unlink or delete the topic.
  if (rec == nullptr || rec->HierarchyNode != node) return;
  rec->HierarchyNode = nullptr;
  // Outside a cascade only the link goes; the topic and its contents entry live on.
  if (cascadeDepth == 0) return;
  if (TTreeNode* entry = rec->ContentsNode; entry != nullptr) {
    // The link and the entry's data are cleared before the entry is deleted, so its deletion
    // handler finds no topic to reach back to.
    rec->ContentsNode = nullptr;
    entry->ClearData();
    entry->Delete();
  }
  // Comes last because the section read above is reached through this topic.
  topic->Delete();
}

// Removing a contents entry never removes its topic. The back link is cleared only if it still
// names this very node, so an entry that has since taken its place keeps its link.
void ContentsTreeDeletion(TTreeNode* node) {
  TTreeNode* topic = node->Twin();
  TSection* rec = NodeSection(topic);
  if (rec != nullptr && rec->ContentsNode == node) rec->ContentsNode = nullptr;
  node->ClearData();
}

// ---------------------------------------------------------------------------
// Selections

void HierarchyTreeChange(TTreeNode* node) {
  TQuorvelForm& w = Form();
  TTreeNode* topic = node != nullptr ? node->Twin() : nullptr;
  if (topic == nullptr) {
    w.TopicsTreeView.SetSelected(nullptr);
    return;
  }
  // Selecting only on a real difference stops the change handlers of the trees from setting each
  // other off again and again.
  if (w.TopicsTreeView.Selected() != topic) w.TopicsTreeView.SetSelected(topic);
  TSection* rec = NodeSection(topic);
  TTreeNode* entry = rec != nullptr ? rec->ContentsNode : nullptr;
  // An entry already being deleted must not become the selection, though the section may still
  // point to it.
  if (entry != nullptr && !entry->Deleting() && w.ContentsTree.Selected() != entry)
    w.ContentsTree.SetSelected(entry);
}

void ContentsTreeChange(TTreeNode* node) {
  TQuorvelForm& w = Form();
  // The state of the left action stands for both: the two are enabled together, and only when the
  // left one exists and is disabled.
  if (w.Actions.Find(kMoveLeft) != nullptr && !w.Actions.Enabled(kMoveLeft)) {
    SetActionEnabled(kMoveLeft, true);
    SetActionEnabled(kMoveRight, true);
  }
  TTreeNode* topic = node != nullptr ? node->Twin() : nullptr;
  if (topic != nullptr) {
    // The topics tree is the only one told here. When a heading or nothing is selected, the other
    // trees are cleared only if the contents page is showing; a change made while another page is
    // in front leaves their selection alone.
    if (w.TopicsTreeView.Selected() != topic) w.TopicsTreeView.SetSelected(topic);
  } else if (TreeEdit().ShownPage == TTreePage::Contents) {
    ClearSelectionKeepingMark(w.TopicsTreeView);
    ClearSelectionKeepingMark(w.HierarchyTree);
    // Runs after both clears, when ProjectModified has its earlier value back.
    UpdateSaveActions();
  }
  if (node != nullptr && topic == nullptr && TreeEdit().Host != nullptr)
    TreeEdit().Host->SetTopicLabel(node->Text());
  UpdateTreePopupMenu();
}

// ---------------------------------------------------------------------------
// Expand, collapse, sorted mode

namespace {
TTreeView* FocusedTree() { return TreeEdit().FocusedTree; }
void ShowTreeExpansion() {
  if (TreeEdit().Host != nullptr) TreeEdit().Host->ShowExpansion();
}
}  // namespace

void ExpandClick() {
  if (FocusedTree() != nullptr && FocusedTree()->Selected() != nullptr)
    FocusedTree()->Selected()->Expand(false);
  // Ends a pending drag even when no tree has the focus or nothing is selected.
  CancelTreeDrag();
  ShowTreeExpansion();
}

void ColapseClick() {
  if (FocusedTree() != nullptr && FocusedTree()->Selected() != nullptr)
    FocusedTree()->Selected()->Collapse(false);
  CancelTreeDrag();
  ShowTreeExpansion();
}

void ExpandAllClick() {
  if (TTreeView* tree = FocusedTree(); tree != nullptr) {
    TUpdateScope update(tree->Items);
    // Only top-level nodes are visited; the true argument carries the expansion down to their
    // descendants.
    for (TTreeNode* n = tree->Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
      n->Expand(true);
  }
  CancelTreeDrag();
  ShowTreeExpansion();
}

void CollapseAllClick() {
  if (TTreeView* tree = FocusedTree(); tree != nullptr) {
    TUpdateScope update(tree->Items);
    for (TTreeNode* n = tree->Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
      n->Collapse(true);
  }
  CancelTreeDrag();
  ShowTreeExpansion();
}

void SortClassesClick() {
  TQuorvelForm& w = Form();
  if (w.Actions.Find(kSortClasses) == nullptr) return;
  // The new state is the opposite of the check mark, which is the only record of the mode read
  // here.
  const bool sorted = !w.Actions.Checked(kSortClasses);
  w.Actions.SetChecked(kSortClasses, sorted);
  w.HierarchyTree.SetSortType(sorted ? stBoth : stNone);
  // Taken from the hierarchy tree so that both trees end up with the same sort type.
  w.TopicsTreeView.SetSortType(w.HierarchyTree.SortType());
}

// ---------------------------------------------------------------------------
// Unfinished topics

TUnfinishedChecks CurrentUnfinishedChecks() {
  TUnfinishedChecks c;
  // Without an options dialog the result is whatever a default TUnfinishedChecks holds.
  if (OptionsForm == nullptr) return c;
  const TOptionsForm& o = *OptionsForm;
  c.Overview = o.CheckOverview.Checked;
  c.DelphiSyntax = o.CheckDelphiSyntax.Checked;
  c.BcbSyntax = o.CheckBcbSyntax.Checked;
  c.CsSyntax = o.CheckCsSyntax.Checked;
  c.Description = o.CheckDescription.Checked;
  c.Component = o.CheckComponent.Checked;
  c.NoComponentSyntax = o.NoComponentSyntax.Checked;
  return c;
}

// Topics that are exempt return the default colour at once: those without a section or kind, the
// group level (1), inherited ones and links to another topic. For the others each enabled check
// looks for an empty text, and a single one is enough to count as unfinished.
TNodeColour ColourUnfinishedNode(const TTreeNode* topic, const TUnfinishedChecks& checks) {
  const TSection* rec = NodeSection(topic);
  if (rec == nullptr || rec->Kind == KindNone || topic->Level() == 1 || rec->Inherited != 0 ||
      !rec->LinkTo.empty())
    return TNodeColour::Default;
  const bool isClass = rec->Kind == KindClass;
  // A class is tested only when Component is on, and its syntax texts only when NoComponentSyntax
  // is off as well. With both on, a class with an empty overview can be unfinished, but one with
  // an empty Delphi syntax is not.
  const bool plainTests = !isClass || checks.Component;
  const bool syntaxTests = !isClass || (checks.Component && !checks.NoComponentSyntax);

  // The class of a method is the class above its hierarchy twin.
  const std::string& name = topic->Text();
  std::string className;
  const TTreeNode* h = rec->HierarchyNode;
  // The direct parent is the group and the one above it the class, so both levels must exist;
  // otherwise the class name stays empty and no method counts as constructor-like.
  if (h != nullptr && h->Parent() != nullptr && h->Parent()->Parent() != nullptr)
    className = h->Parent()->Parent()->Text();
  const bool method = rec->Kind == KindMethod;
  // In a class TFoo the methods TFoo and ~TFoo are excused from a Delphi syntax, while Create and
  // Destroy are excused from the C++ and C# ones.
  const bool constructorLike =
      method && !className.empty() && (name == className || name == "~" + className);
  const bool createOrDestroy = method && (name == "Create" || name == "Destroy");

  bool unfinished = false;
  if (plainTests && checks.Overview && rec->Overview.Text.empty()) unfinished = true;
  if (syntaxTests && checks.DelphiSyntax && rec->DelphiSyntax.Text.empty() && !constructorLike)
    unfinished = true;
  if (syntaxTests && checks.BcbSyntax && rec->CppSyntax.Text.empty() && !createOrDestroy)
    unfinished = true;
  if (syntaxTests && checks.CsSyntax && rec->CsSyntax.Text.empty() && !createOrDestroy)
    unfinished = true;
  if (plainTests && checks.Description && rec->Description.Text.empty()) unfinished = true;

  // NoHelp outranks the checks: such a topic is grey whether or not a text is missing.
  if (rec->NoHelp != 0) return TNodeColour::Grey;
  return unfinished ? TNodeColour::Unfinished : TNodeColour::Default;
}

// ---------------------------------------------------------------------------
// Chapters

TTreeNode* AddChapterClick() {
  TQuorvelForm& w = Form();
  std::string name;
  // Takes the lowest free number: with NewHeading1 and NewHeading3 present the new entry becomes
  // NewHeading2.
  for (int n = 1;; ++n) {
    name = "NewHeading" + std::to_string(n);
    if (FindTopicNode(name, KindClass, w.ContentsTree.Items.GetFirstNode()) == nullptr) break;
  }
  // No twin is set, and that is what makes the other functions here treat the entry as a heading.
  TTreeNode* entry = w.ContentsTree.Items.Add(nullptr, name);
  entry->SetImageIndex(-1);
  entry->SetSelectedIndex(-1);
  w.ContentsTree.SetSelected(entry);
  w.TopicsTreeView.SetSelected(nullptr);
  w.HierarchyTree.SetSelected(nullptr);
  // The title names the new heading, not the topic selected before.
  if (TreeEdit().Host != nullptr) TreeEdit().Host->SetTopicLabel(entry->Text());
  if (TreeEdit().Host != nullptr) TreeEdit().Host->StartLabelEdit(w.ContentsTree, entry);
  CancelTreeDrag();
  for (const char* action : {"GenWinHelpAction", "GenManualAction", "FileExportHtmlAction",
                             "ViewHtmlAction", "ReportButton", "Report"})
    SetActionEnabled(action, true);
  MarkProjectModified();
  return entry;
}

// ---------------------------------------------------------------------------
// Contents drag and drop

bool ContentsTreeDragDrop(const std::vector<TTreeNode*>& entries, TTreeNode* target) {
  TQuorvelForm& w = Form();
  // The entries may go while others move (a heading's deletion elsewhere):
  // hold them weakly.
  std::vector<TNodeRef> refs;
  for (TTreeNode* e : entries)
    if (e != nullptr && e->TreeView() == &w.ContentsTree) refs.push_back(e->Ref());
  const TNodeRef targetRef = target != nullptr ? target->Ref() : TNodeRef();
  bool movedAny = false;
  // Going backwards keeps the order where each entry is put in front. Dropping A and B on empty
  // space moves B to the top first, then A before it, giving A, B.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
    TTreeNode* entry = it->get();
    if (entry == nullptr) continue;
    bool moved = false;
    if (target == nullptr) {
      // Looked up afresh for each entry, since the previous move may have changed which node is
      // first.
      TTreeNode* first = w.ContentsTree.Items.GetFirstNode();
      if (first != nullptr && first != entry) moved = entry->MoveTo(first, naInsert);
    } else if (!targetRef || entry == target) {
      continue;
    } else if (target->Level() == 2 && entry->Twin() != nullptr && entry->Twin()->Level() == 2) {
      moved = entry->MoveTo(target, naInsert);
    } else if (target->HasChildren() && !entry->HasChildren()) {
      moved = entry->MoveTo(target, naAddChildFirst);
    } else {
      moved = entry->MoveTo(target, naAddChild);
    }
    movedAny = movedAny || moved;
  }
  // The first dragged entry is selected if it still exists, even when nothing moved.
  if (!refs.empty() && refs.front()) w.ContentsTree.SetSelected(refs.front().get());
  if (movedAny) MarkProjectModified();
  return movedAny;
}

TAutoScroll AutoScrollTree(const TAutoScrollInput& in) {
  TAutoScroll out;
  out.TopRow = in.TopRow;
  // Highest top row that still fills the view: 50 rows with 10 visible give 40. It is 0 when all
  // rows fit.
  const int lastTop = std::max(0, in.RowCount - std::max(1, in.VisibleRows));
  if (in.Y < 20) {
    // Within 20 pixels of the edge the tree moves one row, within 10 it moves ten. At Y 5 with top
    // row 4 the result is clamped to row 0 and TimerStep is -10.
    const int step = in.Y < 10 ? 10 : 1;
    if (in.TopRow > 0) {
      out.TopRow = std::max(0, in.TopRow - step);
      out.TimerStep = -step;
    }
  } else if (in.Y > in.Height - 20) {
    const int step = in.Y > in.Height - 10 ? 10 : 1;
    if (in.TopRow + 1 < in.RowCount) {
      out.TopRow = std::min(lastTop, in.TopRow + step);
      // The timer step is set only if the top row really changes. From row 35 with a limit of 40,
      // a step of ten stops at 40; from 40 nothing moves and the timer step keeps its default.
      if (out.TopRow != in.TopRow)
        out.TimerStep = step;
      else
        out.TopRow = in.TopRow;
    }
  }
  if (in.X < 20)
    out.ColumnStep = -1;
  else if (in.X > in.Width - 5)
    out.ColumnStep = 1;
  return out;
}

// Gives a Y that makes AutoScrollTree choose the same step again, so scrolling can go on while the
// mouse rests. At height 200 a step of 1 gives 190, which is beyond 180 but not beyond 190, hence
// one row. The two margins are shared with that function and must change together.
int TreeScrollTimerY(int timerStep, int height) {
  switch (timerStep) {
    case 1:
      return height - 10;
    case 10:
      return height - 5;
    case -1:
      return 10;
    case -10:
      return 5;
    default:
      return height / 2;
  }
}

// ---------------------------------------------------------------------------
// Sorting

void SortSubtree(TTreeNode* top) {
  // The nodes whose children are still to sort, in a list rather than a call
  // per level: a contents tree may be deeper than the stack.
  std::vector<TTreeNode*> pending;
  if (top != nullptr) pending.push_back(top);
  std::vector<TTreeNode*> children;
  while (!pending.empty()) {
    TTreeNode* node = pending.back();
    pending.pop_back();
    if (!node->HasChildren()) continue;
    children.clear();
    for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
      // Queued for its own pass later; the order in which parents are handled does not matter,
      // since each pass arranges only one node's direct children.
      if (c->HasChildren()) pending.push_back(c);
      children.push_back(c);
    }
    // A stable sort leaves entries whose texts compare equal in their present order.
    std::stable_sort(children.begin(), children.end(), [](TTreeNode* a, TTreeNode* b) {
      return AnsiCompareText(a->Text(), b->Text()) < 0;
    });
    // Done after the sibling walk has ended, because it changes the order the walk follows.
    node->Owner()->Reorder(node, children);
  }
}

void SortSubNodesActionExecute() {
  SortSubtree(Form().ContentsTree.Selected());
  MarkProjectModified();
}

// ---------------------------------------------------------------------------
// Property, method and event entries

void RemovePMEsfromallClassesClick() {
  TQuorvelForm& w = Form();
  if (Dlg().MessageDlg("Are you sure that you want to remove all properties, methods and events "
                       "from all classes in the Table of Contents.\nThis action will not affect "
                       "the Class/Topics or Hierarchy views.",
                       mtWarning, mbYesNo, 0) != mrYes)
    return;
  bool removed = false;
  TUpdateScope update(w.ContentsTree.Items);
  TTreeNodes& topics = w.TopicsTreeView.Items;
  // Walks the topics tree instead of the contents tree, so deleting entries cannot upset the loop.
  // Class entries and headings are not deleted themselves.
  for (int i = 0; i < topics.TopLevelCount(); ++i) {
    TTreeNode* cls = topics.TopLevelItem(i);
    if (IsGlobalsWord(cls->Text())) continue;
    for (TTreeNode* g = cls->getFirstChild(); g != nullptr; g = g->getNextSibling()) {
      // The members' entries first, wherever the author put them.
      for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
        TSection* mrec = NodeSection(m);
        if (mrec != nullptr && mrec->ContentsNode != nullptr) {
          mrec->ContentsNode->Delete();
          removed = true;
        }
      }
      TSection* grec = NodeSection(g);
      if (grec != nullptr && grec->ContentsNode != nullptr) {
        grec->ContentsNode->Delete();
        removed = true;
      }
    }
  }
  // Ends the batch of tree changes before the project is marked.
  update.End();
  if (removed) MarkProjectModified();
}

// Works from the class down, because each new entry is hung below its parent's ContentsNode, which
// must exist by then. Entries that are already there stay wherever they have been moved.
void RestoreContentsEntries(TTreeNode* classNode) {
  TSection* rec = NodeSection(classNode);
  if (rec == nullptr || classNode->Level() != 0) return;
  bool added = false;
  if (rec->ContentsNode == nullptr) AddContentsEntry(nullptr, classNode);
  for (TTreeNode* g = classNode->getFirstChild(); g != nullptr; g = g->getNextSibling()) {
    TSection* grec = NodeSection(g);
    // A group without a section is skipped together with its members, as they would have no parent
    // entry.
    if (grec == nullptr) continue;
    if (grec->ContentsNode == nullptr) {
      AddContentsEntry(rec->ContentsNode, g);
      added = true;
    }
    for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
      TSection* mrec = NodeSection(m);
      if (mrec == nullptr || mrec->ContentsNode != nullptr) continue;
      AddContentsEntry(grec->ContentsNode, m);
      added = true;
    }
  }
  if (added) Form().ProjectModified = true;
  UpdateSaveActions();
}

void RestorePMEnodesClick() {
  TTreeNode* topic = Form().TopicsTreeView.Selected();
  if (topic != nullptr && topic->Level() == 0) RestoreContentsEntries(topic);
}

void RestorePMEsToAllClassesClick() {
  TTreeNodes& topics = Form().TopicsTreeView.Items;
  TUpdateScope update(Form().ContentsTree.Items);
  // Covers the globals topics too, which the removal command passes over.
  for (int i = 0; i < topics.TopLevelCount(); ++i) RestoreContentsEntries(topics.TopLevelItem(i));
}

void ComponentParentChange() { MarkProjectModified(); }

bool ComponentParentKeyPress(char key) {
  if (key != '\r') return false;
  TTreeView& topics = Form().TopicsTreeView;
  TTreeNode* shown = topics.Selected();
  // Deselecting makes the topic panel store the shown topic, and selecting it again shows it
  // afresh. If the deselection is refused, the selection is left as it is.
  if (shown != nullptr && topics.SetSelected(nullptr)) topics.SetSelected(shown);
  return true;
}

}  // namespace qv
