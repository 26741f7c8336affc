/*
 * Carries out the edits a user makes to the class/topic, hierarchy and contents trees. A
 * class/topic node owns the record, and its nodes in the other two trees point back to it as
 * twins, so each handler changes the topic and then brings twins, topic-name lists, link targets
 * and group memberships into line. Shared state is TreeEdit() (page shown, focused tree, dragged
 * topic), the waiting name removals and the topic panel, whose controls hold a copy of the
 * selected record. Hence the order in many handlers: commit the panel, fetch the record, change
 * it, reload the panel, mark the project modified. A name leaves the lists before anything it is
 * built from changes, and goes back in afterwards.
 */
#include "desk/treeedit.h"

#include <algorithm>
#include <unordered_map>

#include "desk/bookmarks.h"
#include "desk/contentstrees.h"
#include "desk/mainform.h"
#include "desk/topicids.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "model/project.h"
#include "model/section.h"
#include "model/topicgroups.h"
#include "model/topicsearch.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace {

// Dereferences the global without a check, so code that can run before the main window exists has
// to test QuorvelForm first, as NameLists and RebuildTopicNameLists do.
TQuorvelForm& Form() { return *QuorvelForm; }

// The four topic-name lists (the options dialog's only while it exists).
std::vector<TStringList*> NameLists() {
  std::vector<TStringList*> lists;
  if (QuorvelForm == nullptr) return lists;
  TQuorvelForm& w = Form();
  lists = {&w.SeeAlsoEdit.Items, &w.LinkedToComp.Items, &w.LinkedToExample.Items};
  if (OptionsForm != nullptr) lists.push_back(&OptionsForm->HelpFileDefaultTopic.Items);
  return lists;
}

bool NameListsEmpty() {
  // Without a main window there are no lists, which counts as empty; RemoveTopicName then returns
  // before it reaches Form().
  if (QuorvelForm == nullptr) return true;
  const TQuorvelForm& w = Form();
  return w.SeeAlsoEdit.Items.Empty() && w.LinkedToComp.Items.Empty() &&
         w.LinkedToExample.Items.Empty() &&
         (OptionsForm == nullptr || OptionsForm->HelpFileDefaultTopic.Items.Empty());
}

int CompareNames(const TStringList& list, std::string_view a, std::string_view b) {
  // The binary searches must compare by the same case rule the list was ordered with, or they
  // would look in the wrong half, so the rule comes from the list itself.
  return list.CaseSensitive() ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// The first entry not before `name`, for a list in name order.
int LowerBound(const TStringList& list, std::string_view name) {
  // Entries before lo are less than the name and entries from hi on are not. For A, C, C, D and
  // the name C: mid 2 gives hi 2, mid 1 gives hi 1, mid 0 gives lo 1, and 1 is returned, the first
  // C. A name greater than every entry returns Count(), which is a valid place to insert but not
  // to read.
  int lo = 0;
  int hi = list.Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareNames(list, list.Strings(mid), name) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Removes the node's entries: those among the entries of its name when the
// list is in name order; only when none is there (a list filled in file
// order) by a scan of the whole list.
void RemoveEntries(TStringList& list, std::string_view name, const void* node) {
  bool found = false;
  for (int i = LowerBound(list, name);
       i < list.Count() && CompareNames(list, list.Strings(i), name) == 0;) {
    // Different topics can have the same name, so the node decides which entry goes. After a
    // deletion i stays where it is, because the next entry has moved into its place.
    if (list.Objects(i) == node) {
      list.Delete(i);
      found = true;
    } else {
      ++i;
    }
  }
  if (found) return;
  for (int i = list.IndexOfObject(node); i >= 0; i = list.IndexOfObject(node)) list.Delete(i);
}

// Removals waiting for the end of the outermost batch: name and node.
int batchDepth = 0;
// The node pointers are compared with list entries and not followed, since by the time of the
// flush the nodes may already be deleted.
std::vector<std::pair<std::string, const void*>> pendingRemovals;

// Whether every waiting removal has its name (groups have none and need none:
// an entry without a name is never in the lists).
bool NamesKnown(const std::vector<std::pair<std::string, const void*>>& pending) {
  // The same limit RemoveTopicName applies when it decides whether to record a name. With 6400
  // entries the first 100 removals are stored with names (99 * 64 is 6336); a flush of 99 may
  // search by name, while one of 100 reaches 6400 and scans instead. Change both places together.
  return pending.size() * 64 < static_cast<std::size_t>(Form().SeeAlsoEdit.Items.Count());
}

void FlushPendingRemovals() {
  if (pendingRemovals.empty()) return;
  std::vector<std::pair<std::string, const void*>> pending;
  // The shared list is emptied before the work starts, so the entries are handled once and new
  // removals collect in a fresh list.
  pending.swap(pendingRemovals);
  std::vector<const void*> nodes;  // sorted on first use: no allocation per node
  for (TStringList* list : NameLists()) {
    // A binary search costs about 2 log2(n) name comparisons; a pass over
    // the list one look-up of a pointer per entry.
    if (pending.size() * 64 < static_cast<std::size_t>(list->Count()) && NamesKnown(pending)) {
      // Entries with an empty name are skipped here: NamesKnown has shown that the names were
      // recorded, so an empty one belongs to a node that is not in the lists.
      for (const auto& [name, node] : pending)
        if (!name.empty()) RemoveEntries(*list, name, node);
      continue;
    }
    // Built by the first list that needs a full pass and reused by the later ones, since the nodes
    // to remove are the same for each list.
    if (nodes.empty()) {
      nodes.reserve(pending.size());
      for (const auto& entry : pending) nodes.push_back(entry.second);
      std::sort(nodes.begin(), nodes.end());
    }
    // From the back, so that each removal moves as little as possible.
    for (int i = list->Count() - 1; i >= 0; --i)
      if (std::binary_search(nodes.begin(), nodes.end(), list->Objects(i))) list->Delete(i);
  }
}

void InsertEntry(TStringList& list, const std::string& name, TTreeNode* node) {
  // A sorted list finds the position itself. In the others the entry goes in front of the first
  // one not before it, which keeps the name order that LowerBound depends on.
  if (list.Sorted())
    list.AddObject(name, node);
  else
    list.InsertObject(LowerBound(list, name), name, node);
}

// The class/topic node a node of any tree stands for (null for a chapter).
TTreeNode* TopicOf(TTreeNode* node) {
  // A node with a record is itself the class/topic node; one without stands for its twin. Callers
  // have to expect null for a contents chapter.
  if (node == nullptr) return nullptr;
  return node->HasRecord() ? node : node->Twin();
}

TTreeNode* TopLevelAncestor(TTreeNode* node) {
  while (node != nullptr && node->Parent() != nullptr) node = node->Parent();
  // Null in gives null out, so the tree's selection can be passed without a check.
  return node;
}

void SetActionEnabled(const char* name, bool enabled) {
  // Does nothing while the action row is not registered, so callers need not know whether
  // AddTreeEditActions has run.
  if (Form().Actions.Find(name) != nullptr) Form().Actions.SetEnabled(name, enabled);
}

void StartLabelEdit(TTreeView& tree, TTreeNode* node) {
  if (TreeEdit().Host != nullptr && node != nullptr) TreeEdit().Host->StartLabelEdit(tree, node);
}

// The commands that need a topic, enabled once one exists.
void EnableTopicCommands() {
  for (const char* name : {"GenWinHelpAction", "GenManualAction", "FileExportHtmlAction",
                           "ViewHtmlAction", "ReportButton", "Report"})
    SetActionEnabled(name, true);
}

void SetStatus(const std::string& text) {
  if (MainWindowHost() != nullptr) MainWindowHost()->SetStatusText(text);
}

// The node shown before `node` in its tree: the previous sibling's last shown
// descendant, else the parent.
TTreeNode* PreviousVisible(TTreeNode* node) {
  // Descends only through expanded nodes, because the last child of a collapsed one is not on
  // screen. The result is null for the first top-level node.
  TTreeNode* prev = node->getPrevSibling();
  if (prev == nullptr) return node->Parent();
  while (prev->Expanded() && prev->HasChildren()) prev = prev->GetLastChild();
  return prev;
}

TNodeRef NodeToSelectAfter(TTreeNode* selected) {
  if (selected == nullptr) return {};
  // Must be asked before the deletion, while the neighbours can still be found. Neither the next
  // sibling nor the previous shown node lies in the subtree that goes. The result is a weak
  // reference because deleting a class can take derived classes elsewhere in the tree with it.
  TTreeNode* next = selected->getNextSibling();
  return next != nullptr ? next->Ref() : TNodeRef(PreviousVisible(selected));
}

void SelectAgain(TTreeView& tree, const TNodeRef& chosen) {
  // If the chosen node went in the same deletion, the reference is empty and the selection stays
  // as the tree left it.
  if (chosen) tree.SetSelected(chosen.get());
}

// Texts of the group memberships of a topic, before and after a rename.
void MoveGroupMemberships(const std::vector<std::pair<std::string, std::string>>& names) {
  if (QuorvelForm == nullptr || Form().Project == nullptr) return;
  // Groups hold their members by name, so a renamed topic would drop out of its groups unless the
  // old name is exchanged here. Groups without the old name are left alone.
  for (TTopicGroup& group : Form().Project->TopicGroupList) {
    for (const auto& [oldName, newName] : names) {
      if (oldName == newName) continue;
      auto it = group.Members.find(oldName);
      if (it == group.Members.end()) continue;
      group.Members.erase(it);
      group.Members.insert(newName);
    }
  }
}

// The topic's qualified name for link targets: the class's unit (when set),
// the class and, for a member, the member.
std::string LinkName(const TSection* classRecord, const std::string& classText,
                     const std::string* member) {
  // Unit Forms, class TForm and member Show give Forms.TForm.Show; without a unit the result is
  // TForm.Show, and a null member gives the class name alone.
  std::string base = classRecord != nullptr && !classRecord->UnitName.empty()
                         ? classRecord->UnitName + "." + classText
                         : classText;
  return member != nullptr ? base + "." + *member : base;
}

bool DuplicateContentsText(const std::string& text, const TTreeNode* self) {
  for (TTreeNode* c = Form().ContentsTree.Items.GetFirstNode(); c != nullptr; c = c->GetNext()) {
    TTreeNode* topic = c->Twin();
    // Chapters, group headings and members are passed over, so only entries of top-level topics
    // count as taken. The topic being renamed is excluded, or its own entry would block it.
    if (topic == nullptr || topic == self || topic->Level() != 0) continue;
    if (c->Text() == text) return true;
  }
  return false;
}

bool DuplicateTopLevelText(const std::string& text, const TTreeNode* self) {
  TTreeNodes& items = Form().TopicsTreeView.Items;
  for (int i = 0; i < items.TopLevelCount(); ++i) {
    // Compares exactly, so two names that differ only in letter case are not duplicates here.
    TTreeNode* n = items.TopLevelItem(i);
    if (n != self && n->Text() == text) return true;
  }
  return false;
}

// Moves a member's twins below the twins of `group` (its new group).
void MoveMemberTwins(TSection& rec, TTreeNode* group) {
  TSection* groupRec = NodeSection(group);
  if (groupRec == nullptr) return;
  // Each tree is handled by itself: a member or group without a twin in one tree does not keep the
  // other twin from moving. The twin becomes a child of the group's twin, whatever place the
  // member itself was dropped at.
  if (rec.HierarchyNode != nullptr && groupRec->HierarchyNode != nullptr)
    rec.HierarchyNode->MoveTo(groupRec->HierarchyNode, naAddChild);
  if (rec.ContentsNode != nullptr && groupRec->ContentsNode != nullptr)
    rec.ContentsNode->MoveTo(groupRec->ContentsNode, naAddChild);
}

// Re-adds the names of a node and of every topic below it.
// The node and every node below it.
void CollectSubtree(TTreeNode* node, std::vector<TTreeNode*>& out) {
  // The node comes first, then its descendants in tree order. The list is collected up front so
  // that callers can change texts and name lists without walking the tree again.
  out.push_back(node);
  for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling())
    CollectSubtree(c, out);
}

}  // namespace

TTreeEditState& TreeEdit() {
  // One state for the whole run, created at the first call.
  static TTreeEditState state;
  return state;
}

TTreeView& ActiveTree() {
  // The hierarchy case leaves the switch and shares the final return, so a page value outside the
  // enum also yields the hierarchy tree.
  switch (TreeEdit().ShownPage) {
    case TTreePage::Topics:
      return Form().TopicsTreeView;
    case TTreePage::Contents:
      return Form().ContentsTree;
    case TTreePage::Hierarchy:
      break;
  }
  return Form().HierarchyTree;
}

void CancelTreeDrag() {
  if (TreeEdit().Host != nullptr) TreeEdit().Host->CancelDrag();
}

// ---------------------------------------------------------------------------
// Topic-name lists

std::string TopicListName(const TTreeNode* node) { return TTopicSearchList::QualifiedPath(node); }

void AddTopicName(TTreeNode* node) {
  std::string name = TopicListName(node);
  if (name.empty()) return;
  // Removals still waiting must run first: a later flush that goes by node would otherwise find
  // the entry added below, which carries the same node pointer, and delete it too.
  FlushPendingRemovals();
  for (TStringList* list : NameLists()) InsertEntry(*list, name, node);
}

void RemoveTopicName(TTreeNode* node) {
  // Lists emptied beforehand (a project closing) hold no entry to look for:
  // the name is not even made.
  if (NameListsEmpty()) return;
  // A node without a name (a group, a chapter) never has an entry.
  if (batchDepth > 0) {
    // Names are needed only while a flush may still search by name; beyond
    // that the flush passes over the lists (see FlushPendingRemovals).
    if (pendingRemovals.size() * 64 < static_cast<std::size_t>(Form().SeeAlsoEdit.Items.Count()))
      pendingRemovals.emplace_back(TopicListName(node), node);
    else
      pendingRemovals.emplace_back(std::string(), node);
    return;
  }
  // The name is worked out from the node as it is now, so call this before its text, its class or
  // its unit changes. Afterwards the search would run under a name the lists do not hold and fall
  // back to scanning them.
  const std::string name = TopicListName(node);
  if (name.empty()) return;
  for (TStringList* list : NameLists()) RemoveEntries(*list, name, node);
}

// Batches nest: the counter makes only the outermost destructor flush, so a batch opened inside
// another adds to the same waiting list.
TTopicNameBatch::TTopicNameBatch() { ++batchDepth; }
TTopicNameBatch::~TTopicNameBatch() {
  if (--batchDepth == 0) FlushPendingRemovals();
}

void RebuildTopicNameLists() {
  if (QuorvelForm == nullptr) return;
  // The lists are about to be filled from the tree alone, so removals that are still waiting have
  // nothing left to do.
  pendingRemovals.clear();
  std::vector<std::pair<std::string, TTreeNode*>> entries;
  for (TTreeNode* n = Form().TopicsTreeView.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    std::string name = TopicListName(n);
    if (!name.empty()) entries.emplace_back(std::move(name), n);
  }
  // The lists differ only in letter case rules: each order is sorted once,
  // the last one sorted takes the names themselves rather than a copy.
  const std::vector<TStringList*> lists = NameLists();
  // Counts the case rules in use, so that the last ordering can take the entries instead of
  // copying them. If all lists share one rule the count is 1 and the first sort already moves
  // them; with both rules the first copies and the second moves.
  int rulesLeft = 0;
  for (const int rule : {0, 1})
    if (std::any_of(lists.begin(), lists.end(),
                    [rule](const TStringList* l) { return (l->CaseSensitive() ? 1 : 0) == rule; }))
      ++rulesLeft;
  std::vector<std::pair<std::string, TTreeNode*>> ordered[2];
  bool sorted[2] = {false, false};
  for (TStringList* list : lists) {
    const int rule = list->CaseSensitive() ? 1 : 0;
    if (!sorted[rule]) {
      if (--rulesLeft == 0)
        ordered[rule] = std::move(entries);
      else
        ordered[rule] = entries;
      // Stable, so topics with equal names stay in tree order. The comparison uses the list's own
      // rule, the one LowerBound applies later.
      std::stable_sort(ordered[rule].begin(), ordered[rule].end(),
                       [list](const auto& a, const auto& b) {
                         return CompareNames(*list, a.first, b.first) < 0;
                       });
      sorted[rule] = true;
    }
    list->BeginUpdate();
    list->Clear();
    // Adding in sorted order leaves even a list that does not sort itself in name order, which the
    // binary searches need.
    for (const auto& [name, node] : ordered[rule]) list->AddObject(name, node);
    list->EndUpdate();
  }
}

// ---------------------------------------------------------------------------
// Handlers

void InstallTreeHandlers() {
  TQuorvelForm& w = Form();
  // Deletion handlers are set on all three trees because a topic can start to go from any of them.
  // The class/topic tree's selection events are not connected here but by BindTopicPanel.
  w.TopicsTreeView.OnDeletion = TopicsTreeViewDeletion;
  w.HierarchyTree.OnDeletion = HierarchyTreeDeletion;
  w.ContentsTree.OnDeletion = ContentsTreeDeletion;
  w.HierarchyTree.OnChange = HierarchyTreeChange;
  w.ContentsTree.OnChange = ContentsTreeChange;
}

void TopicsTreeViewDeletion(TTreeNode* node) {
  TSection* rec = NodeSection(node);
  if (rec == nullptr) return;
  // The name and the bookmark go first, while the node still has the text and the parents its name
  // is made from.
  RemoveTopicName(node);
  RemoveBookmarkNode(node);
  // The twins go with the topic (a deletion already under way ignores this).
  TTreeNode* contents = rec->ContentsNode;
  TTreeNode* hierarchy = rec->HierarchyNode;
  // The record lets go of both twins before either is deleted, so whatever runs during those
  // deletions finds no twin in this record. The local copies are what the rest of the function
  // works with.
  rec->ContentsNode = nullptr;
  rec->HierarchyNode = nullptr;
  if (contents != nullptr) {
    contents->ClearData();
    contents->Delete();
  }
  if (hierarchy != nullptr) {
    hierarchy->ClearData();
    hierarchy->Delete();
  }
}

// ---------------------------------------------------------------------------
// Add

TTreeNode* AddComponentClick() {
  TQuorvelForm& w = Form();
  TTreeNode* first = w.TopicsTreeView.Items.GetFirstNode();
  std::string name;
  // Tries NewComponent1, NewComponent2 and so on until no class has the name; with 1 and 2 taken
  // the result is NewComponent3.
  for (int n = 1;; ++n) {
    name = "NewComponent" + std::to_string(n);
    if (FindTopicNode(name, KindClass, first) == nullptr) break;
  }

  TTreeNode* topic = nullptr;
  TTreeNode* hierarchy = nullptr;
  // The new class goes right behind the class the selection belongs to, which means in front of
  // that class's next sibling. With no selection, or on the last class, it is appended.
  TTreeNode* top = TopLevelAncestor(w.TopicsTreeView.Selected());
  TTreeNode* before = top != nullptr ? top->getNextSibling() : nullptr;
  if (before != nullptr) {
    topic = w.TopicsTreeView.Items.Insert(before, name);
    TSection* beforeRec = NodeSection(before);
    // The hierarchy may be ordered differently, so the position there comes from the twin of the
    // following class; without such a twin the node is appended at the top level.
    TTreeNode* beforeTwin = beforeRec != nullptr ? beforeRec->HierarchyNode : nullptr;
    hierarchy = beforeTwin != nullptr ? w.HierarchyTree.Items.Insert(beforeTwin, name)
                                      : w.HierarchyTree.Items.Add(nullptr, name);
  } else {
    topic = w.TopicsTreeView.Items.Add(nullptr, name);
    hierarchy = w.HierarchyTree.Items.Add(nullptr, name);
  }

  TTreeNode* entry = nullptr;
  TTreeNode* selectedEntry = w.ContentsTree.Selected();
  // The contents entry follows the selected contents entry on the same level, independently of
  // where the class went in the class/topic tree. With nothing selected it ends up at the end of
  // the top level.
  if (selectedEntry != nullptr && selectedEntry->getNextSibling() != nullptr)
    entry = w.ContentsTree.Items.Insert(selectedEntry->getNextSibling(), name);
  else
    entry = w.ContentsTree.Items.Add(selectedEntry, name);

  // The record and the links in both directions must be in place before SetSelected below, because
  // the selection event loads the record into the panel.
  auto rec = std::make_unique<TSection>(KindClass);
  rec->HierarchyNode = hierarchy;
  rec->ContentsNode = entry;
  topic->SetRecord(std::move(rec));
  hierarchy->SetTwin(topic);
  entry->SetTwin(topic);
  SetNodeImages(topic, -1, -1, -1);

  AddTopicName(topic);
  w.TopicsTreeView.SetSelected(topic);
  // The name is edited in the tree the user is looking at, although the topic was selected in the
  // class/topic tree.
  switch (TreeEdit().ShownPage) {
    case TTreePage::Topics:
      StartLabelEdit(w.TopicsTreeView, topic);
      break;
    case TTreePage::Contents:
      StartLabelEdit(w.ContentsTree, entry);
      break;
    case TTreePage::Hierarchy:
      StartLabelEdit(w.HierarchyTree, hierarchy);
      break;
  }
  CancelTreeDrag();
  EnableTopicCommands();
  MarkProjectModified();
  return topic;
}

void AddPMEClick(int kind) {
  // The range test relies on the three member kinds being consecutive, from KindProperty to
  // KindEvent.
  if (kind < KindProperty || kind > KindEvent) return;
  TTreeNode* cls = TopLevelAncestor(Form().TopicsTreeView.Selected());
  if (cls == nullptr) return;
  const std::string base = kind == KindProperty ? "NewProperty"
                           : kind == KindMethod ? "NewMethod"
                                                : "NewEvent";
  const auto k = static_cast<std::uint8_t>(kind);
  TTreeNode* group = FindChildOfKind(cls, k);
  std::string name = base + "1";
  if (group == nullptr) {
    group = AddPmeGroupNode(cls, k, false);
  } else {
    // Each hit moves on to the next number: NewMethod1 taken gives NewMethod2 with n at 1, and
    // that taken gives NewMethod3 with n at 2. A group created just above has no members, so there
    // number 1 needs no check.
    for (int n = 1; FindTopicNode(name, k, group) != nullptr; ++n)
      name = base + std::to_string(n + 1);
  }
  AddMemberTopic(name, group, k, true);
  CancelTreeDrag();
  MarkProjectModified();
}

TTreeNode* AddMemberTopic(const std::string& name, TTreeNode* group, std::uint8_t kind, bool edit) {
  TSection* groupRec = NodeSection(group);
  // A group without a record has no kind and no twins to attach to, so no node is created and the
  // caller gets null.
  if (groupRec == nullptr) return nullptr;
  TQuorvelForm& w = Form();
  TTreeNode* topic = w.TopicsTreeView.Items.AddChild(group, name);
  auto rec = std::make_unique<TSection>(kind);
  // The topic owns the record from the next line on; r stays usable as long as no store replaces
  // the record of this node.
  TSection* r = rec.get();
  topic->SetRecord(std::move(rec));
  // A group missing from the hierarchy leaves the member without a hierarchy twin. The label edit
  // further down copes with that, because StartLabelEdit ignores a null node.
  if (groupRec->HierarchyNode != nullptr) {
    r->HierarchyNode = w.HierarchyTree.Items.AddChild(groupRec->HierarchyNode, name);
    r->HierarchyNode->SetTwin(topic);
  }
  r->ContentsNode = w.ContentsTree.Items.AddChild(groupRec->ContentsNode, name);
  r->ContentsNode->SetTwin(topic);

  w.TopicsTreeView.SetSelected(topic);
  SetNodeImages(topic, -1, -1, -1);
  if (edit) {
    switch (TreeEdit().ShownPage) {
      case TTreePage::Topics:
        StartLabelEdit(w.TopicsTreeView, topic);
        break;
      case TTreePage::Contents:
        StartLabelEdit(w.ContentsTree, r->ContentsNode);
        break;
      case TTreePage::Hierarchy:
        StartLabelEdit(w.HierarchyTree, r->HierarchyNode);
        break;
    }
  }
  AddTopicName(topic);
  return topic;
}

// ---------------------------------------------------------------------------
// Rename

void RenameClick() {
  // Only opens the editor. The name itself is checked and applied in TopicsTreeViewEdited once the
  // edit ends.
  CancelTreeDrag();
  TTreeView& tree = ActiveTree();
  if (tree.Selected() != nullptr) StartLabelEdit(tree, tree.Selected());
}

bool TopicLabelEditable(TTreeNode* node) {
  if (node == nullptr || QuorvelForm == nullptr) return false;
  TTreeNode* topic = TopicOf(node);
  // Level 1 holds the group headings, whose labels are fixed. Classes, members and contents
  // chapters, which have no topic, may be edited.
  return topic == nullptr || topic->Level() != 1;
}

bool TopicsTreeViewEditing(TTreeView& tree, TTreeNode* node) {
  if (node == nullptr || QuorvelForm == nullptr) return false;
  if (&tree != &Form().TopicsTreeView) {
    // Left and right are switched off while a label of the hierarchy or contents tree is edited;
    // TopicsTreeViewEdited turns them on again.
    SetActionEnabled(kMoveLeft, false);
    SetActionEnabled(kMoveRight, false);
  }
  return TopicLabelEditable(node);
}

bool TopicsTreeViewEdited(TTreeView& tree, TTreeNode* node, const std::string& text) {
  if (node == nullptr || QuorvelForm == nullptr) return false;
  TQuorvelForm& w = Form();
  // Comes before the record is fetched, because a store replaces the record of the selected node
  // by a fresh copy; a pointer taken earlier would be left dangling. It also puts the pending
  // edits into the sections that RenameReferences rewrites.
  CommitCurrentTopic();
  // Done ahead of the checks on the text, so a refused name does not leave the two commands
  // disabled.
  SetActionEnabled(kMoveLeft, true);
  SetActionEnabled(kMoveRight, true);

  TTreeNode* topic = TopicOf(node);
  TSection* rec = NodeSection(topic);
  const std::string newText = Trim(text);
  if (topic != nullptr && topic->Level() == 1) return false;

  // An empty name, or one of blanks only, is refused in the same way as one already taken.
  bool duplicate = newText.empty();
  if (!duplicate) {
    if (&tree == &w.TopicsTreeView && topic->Level() == 2) {
      // Members need a name that is unique only within their class and kind: a method may share
      // its name with a property, or with a method of another class. Finding the topic itself is
      // no conflict, as when the text was not changed.
      TTreeNode* found = FindTopicNode(newText, rec->Kind, topic->Parent()->Parent());
      duplicate = found != nullptr && found != topic;
    } else {
      duplicate = DuplicateContentsText(newText, topic);
      // Two top-level topics of one name would share page names and contexts.
      if (!duplicate && (topic == nullptr || topic->Level() == 0))
        duplicate = DuplicateTopLevelText(newText, topic);
    }
  }

  bool renamed = false;
  if (duplicate) {
    Dlg().MessageDlg("Duplicate name: " + newText, mtWarning, mbCancel, 0);
  } else if (topic == nullptr) {
    // A chapter heading: no topic, no list entry.
    node->SetText(newText);
    renamed = true;
    // The label beside the editors follows a chapter only if that chapter is the one selected in
    // the edited tree.
    if (tree.Selected() == node && TreeEdit().Host != nullptr)
      TreeEdit().Host->SetTopicLabel(newText);
  } else if (topic->Text() != newText) {
    const std::string oldText = topic->Text();
    std::vector<std::pair<std::string, std::string>> links;
    std::vector<std::pair<std::string, std::string>> groupNames;
    std::vector<TTreeNode*> derived;
    std::vector<TTreeNode*> named;
    CollectSubtree(topic, named);
    // The names of members include the class, so the entries of the whole subtree go, and they
    // must go before SetText while the old names can still be formed.
    for (TTreeNode* n : named) RemoveTopicName(n);
    if (topic->Level() == 0) {
      std::vector<TTreeNode*> members;
      for (TTreeNode* g = topic->getFirstChild(); g != nullptr; g = g->getNextSibling())
        for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling())
          members.push_back(m);
      // Link targets are paired as old and new name, first the class and then each member, since a
      // link to a member also contains the class name.
      links.emplace_back(LinkName(rec, oldText, nullptr), LinkName(rec, newText, nullptr));
      for (TTreeNode* m : members)
        links.emplace_back(LinkName(rec, oldText, &m->Text()), LinkName(rec, newText, &m->Text()));
      // Group names are derived from the nodes, so the old half is read before SetText and the new
      // half after it. Position 0 is the class and position i + 1 is member i: with members A and
      // B, A is at 1 and B at 2.
      groupNames.emplace_back(TopicGroupMemberName(topic), std::string());
      for (TTreeNode* m : members) groupNames.emplace_back(TopicGroupMemberName(m), std::string());
      if (rec->HierarchyNode != nullptr)
        for (TTreeNode* h = rec->HierarchyNode->getFirstChild(); h != nullptr;
             h = h->getNextSibling())
          if (h->Twin() != nullptr && h->Twin()->Level() == 0) derived.push_back(h);
      topic->SetText(newText);
      groupNames[0].second = TopicGroupMemberName(topic);
      for (std::size_t i = 0; i < members.size(); ++i)
        groupNames[i + 1].second = TopicGroupMemberName(members[i]);
    } else {
      TTreeNode* cls = topic->Parent() != nullptr ? topic->Parent()->Parent() : nullptr;
      const std::string clsText = cls != nullptr ? cls->Text() : std::string();
      // The class keeps its name, so one pair for links and one for groups is enough for a member.
      links.emplace_back(LinkName(NodeSection(cls), clsText, &oldText),
                         LinkName(NodeSection(cls), clsText, &newText));
      groupNames.emplace_back(TopicGroupMemberName(topic), std::string());
      topic->SetText(newText);
      groupNames[0].second = TopicGroupMemberName(topic);
    }
    if (rec->HierarchyNode != nullptr) rec->HierarchyNode->SetText(newText);
    if (rec->ContentsNode != nullptr) rec->ContentsNode->SetText(newText);
    // Runs after the new text is set, so each entry is made from the new name and lands at its new
    // place in the lists.
    for (TTreeNode* n : named) AddTopicName(n);
    RenameReferences(links);
    MoveGroupMemberships(groupNames);
    renamed = true;

    if (!derived.empty()) {
      const int answer =
          Dlg().MessageBox("This class has derived classes\nAre they derived from renamed class?",
                           "Rename Class/Topic", MB_YESNO | MB_ICONWARNING);
      for (TTreeNode* h : derived) {
        TSection* d = NodeSection(h->Twin());
        // Yes records the new name as the ancestor of each derived class. Otherwise the class
        // loses its ancestor and its node moves out from under the renamed class, to the front of
        // the top level, so that record and hierarchy agree.
        if (answer == mrYes) {
          d->DerivedFrom = newText;
        } else {
          d->DerivedFrom.clear();
          h->MoveTo(w.HierarchyTree.Items.GetFirstNode(), naInsert);
        }
      }
    }
  } else {
    renamed = true;  // the same text: nothing to do
  }

  MarkProjectModified();
  // Shows the changed record again. Without this the controls would keep the old values and the
  // next store would write them back.
  TopicsTreeViewChange(w.TopicsTreeView.Selected());
  return renamed;
}

void RenameReferences(const std::vector<std::pair<std::string, std::string>>& renames) {
  if (renames.empty() || QuorvelForm == nullptr) return;
  // The map points into renames, which outlives it, so the new names are not copied. If an old
  // name occurs twice, the first pair counts.
  std::unordered_map<std::string, const std::string*> map;
  for (const auto& [oldName, newName] : renames)
    if (oldName != newName) map.emplace(oldName, &newName);
  if (map.empty()) return;
  // In RTF, \v starts hidden text and \v0 ends it. The link target stands between the two, with
  // the popup mark in front of it for some links.
  static constexpr std::string_view kOpen = "\\v ";
  static constexpr std::string_view kClose = "\\v0";
  static constexpr std::string_view kPopup = "__POPUP__";

  auto rewrite = [&map](std::string& text) {
    // Most of the cost is avoided here: text without hidden parts is neither scanned further nor
    // copied.
    if (text.find(kOpen) == std::string::npos) return;
    std::string out;
    std::size_t pos = 0;
    bool changed = false;
    for (;;) {
      std::size_t open = text.find(kOpen, pos);
      if (open == std::string::npos) break;
      std::size_t start = open + kOpen.size();
      std::size_t close = text.find(kClose, start);
      if (close == std::string::npos) break;
      std::size_t nameStart = start;
      // With TOld renamed to TNew, the text "\v __POPUP__TOld\v0" has start 3, nameStart 12 and
      // close 16. The first 12 characters are copied as they are, then TNew, and the scan goes on
      // at 16, so the mark survives the rename.
      if (std::string_view(text).substr(start, kPopup.size()) == kPopup) nameStart += kPopup.size();
      // The whole target has to match, letter case included, so renaming TForm leaves a link to
      // TFormEx alone. Targets of members are found because the caller passes a pair for each of
      // them.
      auto it = map.find(text.substr(nameStart, close - nameStart));
      if (it == map.end()) {
        // Not a target we rename: go on after the opening word only, since
        // a target never holds another "\v ".
        out.append(text, pos, start - pos);
        pos = start;
        continue;
      }
      out.append(text, pos, nameStart - pos);
      out += *it->second;
      // Continues at the closing word rather than behind it; that word is copied along with the
      // next piece or with the tail.
      pos = close;
      changed = true;
    }
    // Text in which no target matched is left untouched, and the partial copy is dropped.
    if (!changed) return;
    out.append(text, pos, std::string::npos);
    text = std::move(out);
  };

  for (TTreeNode* n = Form().TopicsTreeView.Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    // Group headings are skipped. Of the sections, the overview, the description and the three
    // examples are searched; the syntax sections are not.
    if (n->Level() == 1) continue;
    TSection* rec = NodeSection(n);
    if (rec == nullptr) continue;
    for (TRtfProps* props : {&rec->Overview, &rec->Description, &rec->CppExample, &rec->CsExample,
                             &rec->DelphiExample})
      if (!props->Text.empty()) rewrite(props->Text.Edit());
  }
}

// ---------------------------------------------------------------------------
// Delete

void DeleteClick(bool shift) {
  TQuorvelForm& w = Form();
  // The tree that last had the focus decides what is deleted: only an entry in the contents tree,
  // the whole topic elsewhere. Without one the class/topic tree counts.
  TTreeView* deciding = TreeEdit().FocusedTree;
  if (deciding == nullptr) deciding = &w.TopicsTreeView;
  const TNodeRef chosen = NodeToSelectAfter(deciding->Selected());

  if (deciding == &w.ContentsTree) {
    TTreeNode* entry = w.ContentsTree.Selected();
    if (entry == nullptr) return;
    // With Shift held, the entry goes without a question.
    if (!shift &&
        Dlg().MessageDlg("Do you want to delete this topic from the Table of Contents?\nThis will "
                         "leave the topic in the help file.",
                         mtConfirmation, mbYesNo, 0) != mrYes)
      return;
    entry->Delete();
    MarkProjectModified();
    SelectAgain(*deciding, chosen);
    return;
  }

  TTreeNode* subject = w.TopicsTreeView.Selected();
  if (subject == nullptr) subject = w.ContentsTree.Selected();
  if (subject == nullptr) return;
  bool permanent = true;
  if (!shift) {
    std::string msg = "Do you want to permanently delete: " + subject->Text();
    if (subject->HasChildren())
      msg += "\nThis will also delete any derived classes\nand topics under it.";
    msg +=
        "\n'Cancel' will cancel the delete\n'No' will delete topic until next source "
        "import\nShift + DEL always permanently deletes";
    const int answer = Dlg().MessageDlg(msg, mtWarning, mbYes | mbNo | mbCancel | mbHelp, 4);
    // Yes and No both delete; they differ only in whether the name is remembered. Cancel, Help or
    // a closed dialog leave everything as it is.
    if (answer != mrYes && answer != mrNo) return;
    permanent = answer == mrYes;
  }
  DeleteTopic(permanent);
  SelectAgain(*deciding, chosen);
}

void DeleteTopic(bool permanent) {
  TQuorvelForm& w = Form();
  // The hourglass while a large class goes, back on every way out.
  struct Hourglass {
    // The constructor and destructor pair restores the cursor even if a deletion throws. Copying
    // is ruled out because a second destructor would restore it too early.
    Hourglass() {
      if (MainWindowHost() != nullptr) MainWindowHost()->SetBusyCursor(true);
    }
    ~Hourglass() {
      if (MainWindowHost() != nullptr) MainWindowHost()->SetBusyCursor(false);
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
  } hourglass;
  SetStatus(_("Deleting topics - this may take some time..."));
  {
    // Locals are destroyed in reverse order, so the cascade ends first and the batch then takes
    // all the collected names out of the lists in one go, before the panel is cleared below.
    TTopicNameBatch batch;
    TTopicCascade cascade;
    if (TTreeNode* topic = w.TopicsTreeView.Selected(); topic != nullptr) {
      std::string name = topic->Text();
      // A member is recorded together with its class, as in TForm.Show, because the same member
      // name can occur in many classes.
      if (topic->Level() == 2) name = topic->Parent()->Parent()->Text() + "." + name;
      // Only a permanent deletion is remembered; the No answer leaves the list alone, so that, as
      // the question says, the topic is gone just until the next import. Group headings are not
      // recorded.
      if (permanent && topic->Level() != 1 && GroupKindOfWord(topic->Text()) == 0)
        w.DeletedTopics.Add(name);
      TSection* rec = NodeSection(topic);
      // Through the hierarchy, so that derived classes go too; a topic without
      // a hierarchy twin goes by itself.
      if (rec != nullptr && rec->HierarchyNode != nullptr)
        rec->HierarchyNode->Delete();
      else
        topic->Delete();
    } else if (TTreeNode* entry = w.ContentsTree.Selected(); entry != nullptr) {
      entry->Delete();
    }
  }
  // If the deletion left another topic selected, the panel belongs to that one and must not be
  // emptied.
  if (w.TopicsTreeView.Selected() == nullptr) ClearSectionEditors();
  CancelTreeDrag();
  SetStatus({});
  MarkProjectModified();
}

bool TopicsTreeViewKeyDown(TTreeView& tree, int key, bool shift) {
  TQuorvelForm& w = Form();
  if (key == kKeyF2) {
    RenameClick();
    return true;
  }
  if (key != kKeyDelete) return false;
  if (&tree == &w.ContentsTree) {
    // DeleteClick reads the focused tree to choose between entry and topic, so it is set before
    // the call.
    TreeEdit().FocusedTree = &tree;
    DeleteClick(shift);
    return true;
  }
  // Shift+Del deletes permanently without asking. The contents tree has been dealt with above, so
  // there Shift only skips the question and the topic itself stays.
  if (shift) {
    const TNodeRef chosen = NodeToSelectAfter(tree.Selected());
    DeleteTopic(true);
    SelectAgain(tree, chosen);
    return true;
  }
  TreeEdit().FocusedTree = &tree;
  DeleteClick(false);
  return true;
}

// ---------------------------------------------------------------------------
// Drag and drop

bool TopicsTreeViewDragOver(const TTreeNode* dragged, const TTreeNode* target) {
  if (dragged == nullptr || target == nullptr || QuorvelForm == nullptr) return false;
  // A node dragged from the hierarchy or contents tree stands for its twin. A contents chapter has
  // none and cannot be dropped.
  const TTreeNode* topic =
      dragged->TreeView() == &Form().TopicsTreeView ? dragged : dragged->Twin();
  if (topic == nullptr || topic == target) return false;
  const int from = topic->Level();
  const int to = target->Level();
  // A class may be dropped on a class, and a member on a group heading or another member. This
  // keeps the three levels of the class/topic tree intact; a group heading, from level 1, cannot
  // be moved at all.
  return (from == 0 && to == 0) || (from == 2 && (to == 1 || to == 2));
}

bool TopicsTreeViewDragDrop(TTreeNode* dragged, TTreeNode* target) {
  if (!TopicsTreeViewDragOver(dragged, target)) return false;
  TTreeNode* topic = dragged->TreeView() == &Form().TopicsTreeView ? dragged : dragged->Twin();
  TSection* rec = NodeSection(topic);
  if (rec == nullptr) return false;
  if (topic->Level() == 0) {
    // A class lands in front of the target. Its qualified name does not depend on its position, so
    // the name lists need no update.
    if (!topic->MoveTo(target, naInsert)) return false;
    MarkProjectModified();
    return true;
  }
  // Dropping on a heading appends to that group; dropping on a member inserts in front of it, in
  // the group that member belongs to.
  TTreeNode* group = target->Level() == 1 ? target : target->Parent();
  TSection* groupRec = NodeSection(group);
  if (groupRec == nullptr) return false;
  // Remembered before the move, since Parent() then gives the new group. Reordering within one
  // group changes neither the kind nor the twins.
  TTreeNode* oldGroup = topic->Parent();
  // Its name changes with its class.
  RemoveTopicName(topic);
  const bool moved =
      target->Level() == 1 ? topic->MoveTo(group, naAddChild) : topic->MoveTo(target, naInsert);
  if (moved && group != oldGroup) {
    // Kind and twins follow the new group, so that the member does not stay
    // below its old class in the other trees.
    rec->Kind = groupRec->Kind;
    MoveMemberTwins(*rec, group);
  }
  // Also runs when the move failed, because the name has already been taken out and the topic
  // would be missing from the lists.
  AddTopicName(topic);
  if (!moved) return false;
  MarkProjectModified();
  return true;
}

bool LinkedToExampleDragDrop(std::string& field) {
  // The dragged topic is held weakly, so a topic deleted during the drag gives null and the field
  // keeps its text.
  TTreeNode* topic = TreeEdit().DraggedTopic.get();
  if (topic == nullptr) return false;
  std::string text = Trim(topic->Text());
  if (text.empty()) return false;
  // A member is written as Class.Member, without the unit; a class gives just its name.
  if (topic->Level() == 2 && topic->Parent()->Parent() != nullptr)
    text = topic->Parent()->Parent()->Text() + "." + text;
  field = text;
  return true;
}

// ---------------------------------------------------------------------------
// Moves

namespace {

// The node a move acts on: the active tree's selection, none in the sorted
// class/topic tree.
TTreeNode* MoveSubject() {
  TTreeView& tree = ActiveTree();
  if (&tree == &Form().TopicsTreeView && tree.SortType() != stNone) return nullptr;
  return tree.Selected();
}

void Moved(bool moved) {
  // Passes on the result of MoveTo, so a move the tree refused does not mark the project modified.
  if (moved) MarkProjectModified();
}

// Left and right change a node's level.  Levels carry meaning in the
// class/topic tree and for the group and member nodes of the hierarchy, so
// only classes of the hierarchy and contents entries move that way.
bool MayChangeLevel(TTreeNode* node) {
  TTreeView& tree = ActiveTree();
  if (&tree == &Form().ContentsTree) return true;
  if (&tree == &Form().TopicsTreeView) return false;
  TTreeNode* topic = node->Twin();
  return topic != nullptr && topic->Level() == 0;
}

}  // namespace

void MoveUpClick() {
  TTreeNode* node = MoveSubject();
  if (node == nullptr) return;
  TTreeNode* prev = node->getPrevSibling();
  // Swaps only neighbours that both have children or both have none, so a leaf does not climb over
  // a branch, nor a branch over a leaf.
  if (prev == nullptr || prev->HasChildren() != node->HasChildren()) return;
  Moved(node->MoveTo(prev, naInsert));
}

void MoveDownClick() {
  TTreeNode* node = MoveSubject();
  if (node == nullptr) return;
  TTreeNode* next = node->getNextSibling();
  if (next == nullptr) return;
  if (TTreeNode* after = next->getNextSibling(); after != nullptr) {
    if (after->HasChildren() != node->HasChildren()) return;
    // Moving down means inserting in front of the node after the next one: for A, B, C, moving A
    // inserts it before C and gives B, A, C. If the next sibling is the last, there is nothing to
    // insert before and the node is appended instead.
    Moved(node->MoveTo(after, naInsert));
  } else {
    Moved(node->MoveTo(next, naAdd));
  }
}

void MoveLeftClick() {
  TTreeNode* node = MoveSubject();
  if (node == nullptr || node->Parent() == nullptr || !MayChangeLevel(node)) return;
  TTreeNode* parent = node->Parent();
  // The node becomes a sibling of its parent, directly behind it: in front of the parent's next
  // sibling or, if there is none, at the end of that level.
  if (TTreeNode* after = parent->getNextSibling(); after != nullptr)
    Moved(node->MoveTo(after, naInsert));
  else
    Moved(node->MoveTo(parent, naAdd));
}

void MoveRightClick() {
  TTreeNode* node = MoveSubject();
  if (node == nullptr || !MayChangeLevel(node)) return;
  TTreeNode* prev = node->getPrevSibling();
  // The new parent must itself be a node that may change level. In the hierarchy this keeps a
  // class from ending up below a group or member node that happens to precede it.
  if (prev == nullptr || !MayChangeLevel(prev)) return;
  Moved(node->MoveTo(prev, naAddChildFirst));
}

// ---------------------------------------------------------------------------
// Duplicate class, move to globals

void CopyTopicData(TSection& dest, const TSection& source) {
  // Copies content only: dest keeps its own hierarchy and contents twins, which must not be shared
  // by two topics. The cast is needed because SectionAt is called on a const record here; the
  // source is only read.
  for (int i = 0; i < 8; ++i)
    dest.SectionAt(i)->AssignText(*const_cast<TSection&>(source).SectionAt(i));
  dest.ReadOnly = source.ReadOnly;
  dest.Protected = source.Protected;
  dest.Published = source.Published;
  dest.Private = source.Private;
  dest.Inherited = source.Inherited;
  dest.Delegate = source.Delegate;
  dest.MsSdk = source.MsSdk;
  dest.UnitName = source.UnitName;
  dest.Namespace = source.Namespace;
  dest.DerivedFrom = source.DerivedFrom;
  dest.TopicGroups = source.TopicGroups;
  dest.GlyphFile = source.GlyphFile;
  dest.Kind = source.Kind;
  dest.TopicId = source.TopicId;
  dest.TopicNumber = source.TopicNumber;
  dest.Context = source.Context;
  dest.NoHelp = source.NoHelp;
  dest.Mark = source.Mark;
  dest.Imported = source.Imported;
  dest.DeclarationComment = source.DeclarationComment;
  dest.ParamNames->Clear();
  dest.ParamNames->SetSorted(true);
  dest.ParamNames->AddStrings(*source.ParamNames);
  // See-also entries, keywords and the jump list are not taken over; the copy starts with none,
  // whatever dest held before.
  dest.SeeAlso->Clear();
  dest.Keywords->Clear();
  dest.JumpList.reset();
}

TTreeNode* DuplicateClick() {
  TQuorvelForm& w = Form();
  TTreeNode* source = w.TopicsTreeView.Selected();
  if (source == nullptr || source->Level() != 0) return nullptr;
  // Held weakly because AddComponentClick changes the selection and so runs the panel's events.
  TNodeRef sourceRef = source->Ref();
  TTreeNode* copy = AddComponentClick();
  // AddComponentClick has opened the new name for editing, but here the copying still has to
  // follow, so the edit is cancelled.
  if (TreeEdit().Host != nullptr) TreeEdit().Host->CancelLabelEdit();
  if (!sourceRef) return copy;
  // The unit that comes with the data is part of the name.
  RemoveTopicName(copy);
  CopyTopicData(*NodeSection(copy), *NodeSection(source));
  AddTopicName(copy);
  // Selecting the new class loaded its still empty record into the controls. Without this reload
  // the next store would write those empty fields over the data just copied.
  TopicsTreeViewChange(copy);
  for (TTreeNode* g = source->getFirstChild(); g != nullptr; g = g->getNextSibling()) {
    TTreeNode* group = nullptr;
    const std::uint8_t kind = NodeSection(g) != nullptr ? NodeSection(g)->Kind : 0;
    for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
      // The group is created when its first member turns up, so empty groups of the source are not
      // duplicated.
      if (group == nullptr) group = AddPmeGroupNode(copy, kind, false);
      TTreeNode* member = AddMemberTopic(m->Text(), group, kind, false);
      if (member == nullptr) continue;
      // AddMemberTopic entered the member under its name without the copied data. It is removed
      // and added again around the copy, because a unit in that data changes the qualified name.
      RemoveTopicName(member);
      CopyTopicData(*NodeSection(member), *NodeSection(m));
      AddTopicName(member);
      TopicsTreeViewChange(member);
    }
  }
  // AddMemberTopic selects each member it creates, so the selection is brought back to the class
  // at the end.
  w.TopicsTreeView.SetSelected(copy);
  MarkProjectModified();
  return copy;
}

void EditMoveToGlobalsActionExecute() {
  TQuorvelForm& w = Form();
  TTreeNode* member = w.TopicsTreeView.Selected();
  TTreeNode* cls = member != nullptr && member->Level() == 2 ? member->Parent()->Parent() : nullptr;
  if (cls == nullptr || !IsGlobalsWord(cls->Text())) {
    Dlg().MessageDlg("Nothing selected or not a Global topic", mtInformation, mbOK | mbHelp, 28);
    return;
  }
  if (Dlg().MessageDlg("Do you want to copy all data for this node from original topic?\nIt will "
                       "also delete this node.",
                       mtConfirmation, mbYes | mbNo | mbHelp, 28) != mrYes)
    return;
  TTreeNode* source =
      FindTopicNode(member->Text(), KindClass, w.TopicsTreeView.Items.GetFirstNode());
  TSection* from = NodeSection(source);
  // A member with the same name as the globals class would find that class as its source; going on
  // would delete the member's own parent.
  if (from == nullptr || source == cls) {
    Dlg().MessageDlg("Original topic does not exist", mtInformation, mbOK | mbHelp, 28);
    return;
  }
  CommitCurrentTopic();
  // Taken only after the commit, which replaces the record of the selected member.
  TSection& to = *NodeSection(member);
  for (auto field : {&TSection::Overview, &TSection::DelphiSyntax, &TSection::CppSyntax,
                     &TSection::Description, &TSection::CppExample, &TSection::DelphiExample})
    if ((to.*field).Text.empty()) (to.*field).AssignText(from->*field);
  for (auto field : {&TSection::GlyphFile, &TSection::DerivedFrom, &TSection::LinkTo})
    if ((to.*field).empty()) to.*field = from->*field;
  if (to.SeeAlso->Empty()) to.SeeAlso->Assign(*from->SeeAlso);
  if (to.Keywords->Empty()) to.Keywords->Assign(*from->Keywords);
  // The controls still show the member as it was before the merge, and the next store would
  // overwrite the merged data with them.
  TopicsTreeViewChange(member);
  {
    TTopicNameBatch batch;
    TTopicCascade cascade;
    if (from->HierarchyNode != nullptr)
      from->HierarchyNode->Delete();
    else
      source->Delete();
  }
  MarkProjectModified();
}

// ---------------------------------------------------------------------------
// Flags, glyph, exclusion, context help

void PMEFlagButtonClick(bool readOnly, bool isProtected, bool published, bool isPrivate) {
  TTreeNode* topic = Form().TopicsTreeView.Selected();
  TSection* rec = NodeSection(topic);
  if (rec == nullptr) return;
  // A temporary record of the same kind is enough to work out the picture. The topic's own record
  // is not changed here; only the state images in the three trees are.
  TSection flags(rec->Kind);
  flags.ReadOnly = readOnly;
  flags.Protected = isProtected;
  flags.Published = published;
  flags.Private = isPrivate;
  const int state = ProtectionImage(flags);
  for (TTreeNode* n : {topic, rec->HierarchyNode, rec->ContentsNode})
    if (n != nullptr) n->SetStateIndex(state);
}

void InheritedButtonClick() {
  // Stores the panel and loads the same node again, so that the controls are filled anew from a
  // record that already has the button's state.
  CommitCurrentTopic();
  TopicsTreeViewChange(Form().TopicsTreeView.Selected());
}

void ExcludefromHelpfileClick() {
  TQuorvelForm& w = Form();
  if (w.TopicsTreeView.Selected() == nullptr || w.Actions.Find(kEditExcludeTopicAction) == nullptr)
    return;
  // Only the check of the action row is switched; the flag reaches the record when the panel is
  // next stored.
  w.Actions.SetChecked(kEditExcludeTopicAction, !w.Actions.Checked(kEditExcludeTopicAction));
  MarkProjectModified();
}

void ContextHelpClick() {
  TQuorvelForm& w = Form();
  if (w.Actions.Find(kContextHelp) == nullptr) return;
  w.Actions.SetChecked(kContextHelp, !w.Actions.Checked(kContextHelp));
  MarkProjectModified();
}

void GlyphSelectClick() {
  // The folder of the last bitmap chosen, kept for the run, so the next dialog opens there.
  static std::string initialDir;
  TSection* rec = NodeSection(Form().TopicsTreeView.Selected());
  if (rec == nullptr) return;
  FileDialogRequest request;
  request.Title = _("Component bitmap");
  request.Filter = _("Bitmaps") + "|*.bmp|" + _("All files") + "|*.*";
  request.InitialDir = initialDir;
  request.FileMustExist = true;
  if (!Dlg().OpenFileDialog(request) || request.FileName.empty()) return;
  // Committed only once a file has been chosen, so cancelling the dialog changes nothing.
  CommitCurrentTopic();
  const std::string folder = ExtractFilePath(Form().ProjectFileName);
  std::string file = request.FileName;
  // A file below the project's folder is stored relative to it: with the project in C:\Help\,
  // C:\Help\img\a.bmp becomes img\a.bmp. The prefix is compared exactly, and any other file keeps
  // its full path.
  if (!folder.empty() && file.compare(0, folder.size(), folder) == 0) file.erase(0, folder.size());
  // The commit replaced the shown record: take it again.
  rec = NodeSection(Form().TopicsTreeView.Selected());
  if (rec == nullptr) return;
  rec->GlyphFile = file;
  initialDir = ExtractFilePath(request.FileName);
  TopicsTreeViewChange(Form().TopicsTreeView.Selected());
  MarkProjectModified();
}

void GlyphClearMenuClick() {
  TSection* rec = NodeSection(Form().TopicsTreeView.Selected());
  if (rec == nullptr) return;
  CommitCurrentTopic();
  rec = NodeSection(Form().TopicsTreeView.Selected());  // the commit replaced it
  if (rec == nullptr) return;
  // The reload that follows is necessary, since the controls still name the old bitmap and a later
  // store would bring it back.
  rec->GlyphFile.clear();
  TopicsTreeViewChange(Form().TopicsTreeView.Selected());
  MarkProjectModified();
}

// ---------------------------------------------------------------------------
// Context menu

std::vector<std::pair<std::string, TMenuState>> TreePopupMenuState(const TTreeMenuInput& in) {
  const bool contents = in.Page == TTreePage::Contents;
  const bool single = !in.MultiSelect;
  // The level is 0 also when nothing is selected, so a class is recognised only together with
  // TopicSelected.
  const bool cls = in.TopicSelected && in.Level == 0;
  const bool groupOrClass = in.TopicSelected && in.Level <= 1;
  // A selected class offers all three member commands. On a group heading or a member only the
  // command of the same kind is shown, so a method offers just Add Method.
  auto addVisible = [&](std::uint8_t kind) {
    if (!in.TopicSelected) return false;
    if (in.Level == 0) return true;
    return in.Kind == kind;
  };
  // In a sorted class/topic tree the order is not the user's to change, so Move Up and Move Down
  // are hidden there, as they are in the hierarchy.
  const bool moveVisible =
      in.TopicSelected && (contents || (in.Page == TTreePage::Topics && !in.TopicsSorted));
  // In each row the first value is visibility and the second whether the command is enabled. The
  // result depends on the input alone, which lets it be worked out without a window.
  return {
      {kSortSubNodesAction, {contents, single}},
      {kAddChapter, {contents, true}},
      {kAddComponent, {in.Level == 0 || contents, true}},
      {kDeleteComponent, {in.TopicSelected && !groupOrClass, true}},
      {kRenameComponent, {in.TopicSelected && !groupOrClass, single}},
      {kInsertAddPropertyAction, {addVisible(KindProperty), single}},
      {kInsertAddMethodAction, {addVisible(KindMethod), single}},
      {kInsertAddEventAction, {addVisible(KindEvent), single}},
      {kMoveUp, {moveVisible, single}},
      {kMoveDown, {moveVisible, single}},
      {kMoveLeft, {true, single}},
      {kMoveRight, {true, single}},
      {kRestorePMEnodes, {cls, single}},
      {kRestorePMEsToAllClasses, {true, in.TopicSelected}},
      {kDuplicateClassAction, {!in.TopicSelected || cls, single}},
      {kEditMoveToGlobalsAction, {true, single}},
      {kEditExcludeTopicAction, {true, single}},
  };
}

void UpdateTreePopupMenu() {
  TQuorvelForm& w = Form();
  TTreeNode* topic = w.TopicsTreeView.Selected();
  TTreeMenuInput in;
  in.Page = TreeEdit().ShownPage;
  in.TopicSelected = topic != nullptr;
  // Level 0 stands in when there is no selection, which keeps Add Class/Topic visible in an empty
  // tree.
  in.Level = topic != nullptr ? topic->Level() : 0;
  in.Kind = NodeSection(topic) != nullptr ? NodeSection(topic)->Kind : 0;
  in.TopicsSorted = w.TopicsTreeView.SortType() != stNone;
  in.MultiSelect = TopicPanel().ContentsMultiSelect;
  for (const auto& [name, state] : TreePopupMenuState(in)) {
    // Rows that are not registered are skipped, so the table may name commands that this run does
    // not have.
    if (w.Actions.Find(name) == nullptr) continue;
    w.Actions.SetVisible(name, state.Visible);
    w.Actions.SetEnabled(name, state.Enabled);
  }
}

// ---------------------------------------------------------------------------
// Action rows

namespace {

// Run is a plain function pointer without arguments or result; commands that need an argument or
// return a node go through the small wrappers below.
struct TTreeCommand {
  const char* Name;
  const char* Caption;
  const char* ShortCut;
  const char* Group;
  void (*Run)();
};

void AddProperty() { AddPMEClick(KindProperty); }
void AddMethod() { AddPMEClick(KindMethod); }
void AddEvent() { AddPMEClick(KindEvent); }
void AddComponent() { AddComponentClick(); }
void Delete() { DeleteClick(false); }
void Duplicate() { DuplicateClick(); }
void AddChapter() { AddChapterClick(); }

constexpr TTreeCommand kTreeCommands[] = {
    {kAddComponent, "Add &Class/Topic", "Ctrl+A", kTreePopup, AddComponent},
    {kInsertNewCompAction, "New Component", "Insert", "", AddComponent},
    {kInsertAddPropertyAction, "Add Property", "Ctrl+Shift+P", kTreePopup, AddProperty},
    {kInsertAddMethodAction, "Add Method", "Ctrl+Shift+M", kTreePopup, AddMethod},
    {kInsertAddEventAction, "Add Event", "Ctrl+Shift+E", kTreePopup, AddEvent},
    {kRenameComponent, "&Rename", "F2", kTreePopup, RenameClick},
    {kDeleteComponent, "&Delete Topic", "Del", kTreePopup, Delete},
    {kMoveUp, "Move Up", "Ctrl+Alt+Up", kTreePopup, MoveUpClick},
    {kMoveDown, "Move Down", "Ctrl+Alt+Down", kTreePopup, MoveDownClick},
    {kMoveLeft, "Move Left", "Ctrl+Alt+Left", kTreePopup, MoveLeftClick},
    {kMoveRight, "Move Right", "Ctrl+Alt+Right", kTreePopup, MoveRightClick},
    {kDuplicateClassAction, "Duplicate Class", "", kTreePopup, Duplicate},
    {kEditMoveToGlobalsAction, "Move Topic data To Globals", "", kTreePopup,
     EditMoveToGlobalsActionExecute},
    {kAddChapter, "Add Chap&ter", "Ctrl+Shift+H", kTreePopup, AddChapter},
    {kSortSubNodesAction, "Sort Topics", "", kTreePopup, SortSubNodesActionExecute},
    {kRestorePMEnodes, "Restore PMEs", "", kTreePopup, RestorePMEnodesClick},
    {kRestorePMEsToAllClasses, "Restore PMEs to All Classes", "", kTreePopup,
     RestorePMEsToAllClassesClick},
    {kRemovePMEsfromallClasses, "Remove PMEs from all Classes", "", kTreePopup,
     RemovePMEsfromallClassesClick},
    {kEditExcludeTopicAction, "Exclude from Help file", "Ctrl+Shift+X", kTreePopup,
     ExcludefromHelpfileClick},
    {kContextHelp, "&Context Help", "", kTreePopup, ContextHelpClick},
    {kGlyphAdd, "Set component &bitmap ...", "", kTreePopup, GlyphSelectClick},
    {kGlyphClear, "Clear component bitmap", "", kTreePopup, GlyphClearMenuClick},
    {kFindTopicId1, "Find Topic I&d", "Ctrl+D", "Edit", FindTopicId1Click},
    {kFindTopicIdAction, "Find &Topic #", "Ctrl+T", "Edit", FindTopicIdClick},
    {kTopicIDMap, "&Topic ID Map", "", "Edit", TopicIDMapClick},
    {kSortClasses, "Topics/Class Trees s&orted", "", "View", SortClassesClick},
    {kExpand, "Expand", "", "View", ExpandClick},
    {kCollapse, "Collapse", "", "View", ColapseClick},
    {kExpandAll, "Expand All", "", "View", ExpandAllClick},
    {kCollapseAll, "Collapse All", "", "View", CollapseAllClick},
};

}  // namespace

void AddTreeEditActions() {
  if (QuorvelForm == nullptr) return;
  for (const TTreeCommand& c : kTreeCommands) {
    TAction action = ActionRow(c.Name, _(c.Caption), c.Group, c.Run, {}, c.ShortCut);
    const std::string_view name = c.Name;
    // Three commands show a check mark. Sorting starts out checked; the other two start unchecked.
    action.Checkable =
        name == kSortClasses || name == kEditExcludeTopicAction || name == kContextHelp;
    action.Checked = name == kSortClasses;
    Form().Actions.Add(std::move(action));
  }
  // Two rows for each bookmark: number 3 is toggled with Ctrl+Shift+3 and reached with Ctrl+3.
  for (int i = 0; i < kBookmarkCount; ++i) {
    const std::string n = std::to_string(i);
    TAction toggle;
    toggle.Name = kToggleBookmarkAction + n;
    toggle.Caption = _("Toggle &Bookmark") + " " + n;
    toggle.ShortCut = "Ctrl+Shift+" + n;
    toggle.Group = "Edit";
    toggle.Tag = i;
    // The number is captured by value, because the handler runs long after the loop variable is
    // gone.
    toggle.OnExecute = [i] { BookmarkClick(i); };
    Form().Actions.Add(std::move(toggle));
    TAction go;
    go.Name = kGotoBookmarkAction + n;
    go.Caption = _("Bookmark &") + n;
    go.ShortCut = "Ctrl+" + n;
    go.Group = "Edit";
    go.Tag = i;
    go.OnExecute = [i] { GotoBookmarkClick(i); };
    Form().Actions.Add(std::move(go));
  }
}

void ConstructTreeEditing() {
  // Guards both calls below: InstallTreeHandlers uses the main window without a check of its own.
  if (QuorvelForm == nullptr) return;
  AddTreeEditActions();
  InstallTreeHandlers();
}

}  // namespace qv
