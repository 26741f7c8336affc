// The headless tree view: the store of every topic tree of the program.
//
// TTreeView holds a TTreeNodes collection of TTreeNode.  A node has a text
// (Windows-1252 bytes), one piece of data, image indexes, a parent and its
// children in order.  The view keeps the selection, the sort type and the
// handlers (OnChanging, OnChange, OnDeletion, OnCompare) and tells observers
// about every change so that a GUI model can follow it.
//
// Node data is one of:
//   - empty,
//   - an owned record (TNodeRecord; the node frees it when the data changes or
//     after OnDeletion ran for the node),
//   - a twin: a non-owning link to a node of another tree (reads as empty once
//     that node is deleted),
//   - a flags byte (0..255).
// HasPointerData() is true for a record or a live twin: the test that tells
// "data that points somewhere" from a flags number or nothing.
//
// Speed: siblings form a doubly linked list, so walking (GetNext, the sibling
// links) and removing any node are O(1) and never move other nodes; deleting
// or clearing a subtree is linear in its size.  Indexes among siblings are
// cached and renumbered lazily (a removal or insertion marks the list from
// its place on, and the next Index() asking beyond that renumbers once);
// Item(i) reads a position table that a sibling list gets on its first
// Item() call and that insertions keep (a removal shortens it to the part
// before the node).  With observers and no update bracket, each removal
// from the middle of a list costs one renumbering, for the row the
// observers are told: bulk changes belong inside BeginUpdate/EndUpdate.  Levels are stored, the
// node count is kept, and the flat pre-order list behind TTreeNodes::Item is rebuilt only after a
// structural change.  Appending is O(1).  Looking a child up by its text (FindChild, FindFromHere)
// goes through a name index that a long sibling list gets on its first look-up and that every
// insertion, removal, move and rename keeps up to date from then on (also inside an update
// bracket).
//
// All of it runs on the GUI thread; nothing here locks.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/slabpool.h"

namespace qv {

class TTreeNode;
class TTreeNodes;
class TTreeView;

// What a node can own.  The model derives its topic record from this.
struct TNodeRecord {
  virtual ~TNodeRecord() = default;
};

// Where MoveTo puts a node relative to the destination:
//   naAdd            last sibling of the destination
//   naAddFirst       first sibling of the destination
//   naAddChild       last child of the destination
//   naAddChildFirst  first child of the destination
//   naInsert         just before the destination
// A null destination means the top level (naInsert then appends at the end).
enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

// stText and stBoth keep siblings ordered by text (or by OnCompare when set);
// stData and stBoth re-place a node whose data changes, but only while an
// OnCompare handler is set.
enum TSortType { stNone, stData, stText, stBoth };

// Shared by a node and the weak handles on it (a twin's link included);
// cleared when the node dies and freed with the last handle.  The count is
// atomic: handles are made on the import worker and dropped on the GUI thread.
struct TNodeAnchor {
  TTreeNode* node = nullptr;
  std::atomic<std::uint32_t> refs{1};
  // One per node that was ever referred to: they come from a pool.
  QV_POOLED_NEW(TNodeAnchor)
};

// A weak handle on a node: reads as null once the node is deleted.  Use it for
// everything that remembers a node across possible deletions (bookmarks,
// history, remembered selections, a dragged node).  Cheap to copy.
class TNodeRef {
 public:
  TNodeRef() = default;
  TNodeRef(TTreeNode* node);  // NOLINT(google-explicit-constructor): reads like assigning a node
  TNodeRef(const TNodeRef& other) noexcept : anchor_(Hold(other.anchor_)) {}
  TNodeRef(TNodeRef&& other) noexcept : anchor_(std::exchange(other.anchor_, nullptr)) {}
  TNodeRef& operator=(const TNodeRef& other) noexcept {
    TNodeAnchor* held = Hold(other.anchor_);
    Drop(std::exchange(anchor_, held));
    return *this;
  }
  TNodeRef& operator=(TNodeRef&& other) noexcept {
    if (this != &other) Drop(std::exchange(anchor_, std::exchange(other.anchor_, nullptr)));
    return *this;
  }
  ~TNodeRef() { Drop(anchor_); }
  TTreeNode* get() const { return anchor_ ? anchor_->node : nullptr; }
  TTreeNode* operator->() const { return get(); }
  TTreeNode& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { Drop(std::exchange(anchor_, nullptr)); }
  friend bool operator==(const TNodeRef& a, const TNodeRef& b) { return a.get() == b.get(); }
  friend bool operator==(const TNodeRef& a, const TTreeNode* b) { return a.get() == b; }

 private:
  friend class TTreeNode;
  static TNodeAnchor* Hold(TNodeAnchor* anchor) noexcept {
    if (anchor) anchor->refs.fetch_add(1, std::memory_order_relaxed);
    return anchor;
  }
  static void Drop(TNodeAnchor* anchor) noexcept {
    if (anchor && anchor->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete anchor;
  }
  TNodeAnchor* anchor_ = nullptr;
};

// Structural and content notifications of one tree, fine-grained enough for a
// Qt item model.  A null parent means the top level.  Between BeginUpdate and
// the outermost EndUpdate nothing fine-grained is sent: the first change sends
// TreeAboutToBeReset and EndUpdate sends TreeReset.  Observers must not change
// the tree from inside a notification.
class TTreeObserver {
 public:
  virtual ~TTreeObserver() = default;
  virtual void NodeAboutToBeInserted(TTreeNode* /*parent*/, int /*row*/) {}
  virtual void NodeInserted(TTreeNode* /*node*/) {}
  // The node is a leaf here (a subtree leaves child by child) and still in place.
  virtual void NodeAboutToBeRemoved(TTreeNode* /*node*/) {}
  virtual void NodeRemoved(TTreeNode* /*parent*/, int /*row*/) {}
  // newRow counts in the new parent's child list as it is before the move (the
  // node itself included when the parent stays the same), the row before which
  // the node lands.  Moves that change nothing are not announced.
  virtual void NodeAboutToBeMoved(TTreeNode* /*node*/, TTreeNode* /*newParent*/, int /*newRow*/) {}
  virtual void NodeMoved(TTreeNode* /*node*/) {}
  // Text, images or data changed.
  virtual void NodeChanged(TTreeNode* /*node*/) {}
  // Sibling lists were reordered by a sort; nodes kept their parents.
  virtual void LayoutAboutToBeChanged() {}
  virtual void LayoutChanged() {}
  virtual void TreeAboutToBeReset() {}
  virtual void TreeReset() {}
  // The view's selection changed (also to none); sent even inside an update.
  virtual void SelectionChanged(TTreeNode* /*node*/) {}
  // The view is being destroyed; the observer must forget it.
  virtual void TreeDestroyed() {}
  // The observer is being detached (DetachObservers), most often because
  // another thread is about to change the tree: from now until it is attached
  // again it must not read the tree, nor keep anything (a node, an index) it
  // would read later.  Attaching it again starts it afresh with a reset.
  virtual void TreeDetached() {}
};

class TTreeNode {
 public:
  // A free-standing node: in no tree, no parent, empty text and data.  Useful as
  // a placeholder; it is freed by its owner like any object.
  TTreeNode();
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;
  // Trees hold a node per topic, three times over: nodes come from a pool.
  QV_POOLED_NEW(TTreeNode)

  // Owner; null for a free-standing node.
  TTreeNodes* Owner() const { return owner_; }
  TTreeView* TreeView() const;

  const std::string& Text() const { return text_; }
  // Under stText/stBoth the node moves to its place among its siblings.
  void SetText(std::string text);

  // Data.
  bool IsEmpty() const;
  bool HasRecord() const { return kind_ == DataKind::Record; }
  bool HasTwin() const { return kind_ == DataKind::Twin && twin_->node != nullptr; }
  bool HasFlags() const { return kind_ == DataKind::Flags; }
  bool HasPointerData() const { return HasRecord() || HasTwin(); }
  TNodeRecord* Record() const { return kind_ == DataKind::Record ? record_ : nullptr; }
  template <class T>
  T* RecordAs() const {
    return dynamic_cast<T*>(Record());
  }
  // Each setter replaces the data of any kind; an owned record is freed.
  // A null record or twin leaves the data empty.
  void SetRecord(std::unique_ptr<TNodeRecord> record);
  std::unique_ptr<TNodeRecord> TakeRecord();  // data becomes empty
  TTreeNode* Twin() const { return kind_ == DataKind::Twin ? twin_->node : nullptr; }
  void SetTwin(TTreeNode* twin);
  std::uint8_t Flags() const { return kind_ == DataKind::Flags ? flags_ : 0; }
  void SetFlags(std::uint8_t flags);
  void ClearData();

  // Images (-1: none; an index is kept in 16 bits, -32768..32767).  New nodes
  // have image 0, selected image 0, state -1.
  int ImageIndex() const { return imageIndex_; }
  int SelectedIndex() const { return selectedIndex_; }
  int StateIndex() const { return stateIndex_; }
  void SetImageIndex(int index);
  void SetSelectedIndex(int index);
  void SetStateIndex(int index);

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded) { expanded_ = expanded; }
  void Expand(bool recursive);
  void Collapse(bool recursive);

  // Structure.  Parent() is null at the top level and for free-standing nodes.
  TTreeNode* Parent() const;
  int Level() const { return level_; }
  int Index() const;  // among its siblings; -1 for a free-standing node
  int Count() const { return childCount_; }
  bool HasChildren() const { return first_ != nullptr; }
  TTreeNode* Item(int index) const;  // null when out of range
  int IndexOf(const TTreeNode* child) const;
  bool HasAsParent(const TTreeNode* node) const;  // node is an ancestor
  int AbsoluteIndex() const;                      // position in the pre-order walk

  TTreeNode* getFirstChild() const { return first_; }
  TTreeNode* GetLastChild() const { return Last(); }
  TTreeNode* getNextSibling() const { return next_; }
  TTreeNode* getPrevSibling() const { return parent_ && parent_->first_ != this ? prev_ : nullptr; }
  TTreeNode* GetNext() const;  // pre-order: first child, next sibling, next of an ancestor
  TTreeNode* GetPrev() const;  // the reverse walk

  // Look-up by text among a sibling list, with the rule of a scan from the
  // first node on: the first node whose text is `text` exactly wins at once;
  // otherwise the last one whose text matches ignoring letter case
  // (AnsiSameText); null when none does.
  // FindChild searches the children; FindFromHere this node and the siblings
  // that follow it.
  TTreeNode* FindChild(std::string_view text) const;
  TTreeNode* FindFromHere(std::string_view text) const;

  // True when the view's selection is this node.
  bool Selected() const;
  bool Deleting() const { return deleting_; }

  // Moves the node (with its subtree).  Refused (false, nothing changes) for a
  // destination inside the node's own subtree, the node itself as a parent, a
  // destination of another tree, a free-standing node, or a node being
  // deleted.  Under stText/stBoth the node takes its sorted place among its
  // new siblings.  Selection and data are unchanged; no handler runs.
  bool MoveTo(TTreeNode* destination, TNodeAttachMode mode);

  // Deletes the node and its subtree (OnDeletion runs for each node, children
  // first).  The pointer is invalid afterwards.  A node already being deleted
  // ignores this.
  void Delete();
  void DeleteChildren();

  // Sorts the children (stably) by OnCompare or by text; recursive on request.
  void AlphaSort(bool recurse = false);
  void CustomSort(const std::function<int(TTreeNode*, TTreeNode*)>& compare, bool recurse = false);

  TNodeRef Ref();

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  friend class TNodeRef;
  enum class DataKind : std::uint8_t { Empty, Record, Twin, Flags };

  void EnsureIndexes() const;
  void EnsurePositions() const;
  void MarkIndexesFrom(int pos) const;
  // The sibling list: `node` (in no list) goes before `before` (null: at the
  // end), which is position `pos`; UnlinkChild takes a child out.
  void LinkChild(TTreeNode* node, TTreeNode* before, int pos);
  void UnlinkChild(TTreeNode* node);
  // Puts the children in the given order (each of them once) and numbers them.
  void Relink(const std::vector<TTreeNode*>& order);
  // Frees the subtree below this node, without recursion.
  void DestroyChildren();
  void DataChanged();
  // Frees what the data owns (a record, the hold on a twin's anchor) and
  // leaves the data empty.
  void DropData();
  // The look-up behind FindChild/FindFromHere: children from `start` on.
  TTreeNode* FindChildFrom(std::string_view text, const TTreeNode* start) const;
  // Keeping the name index (when this node has one) in step with the children.
  void IndexChild(TTreeNode* child) const;
  void UnindexChild(TTreeNode* child) const;

  TTreeNodes* owner_ = nullptr;
  TTreeNode* parent_ = nullptr;  // the hidden root for top-level nodes
  // Siblings; a node owns its children.  The first child's prev_ is the last
  // child (one pointer less per node; getPrevSibling hides it).
  TTreeNode* Last() const { return first_ ? first_->prev_ : nullptr; }
  TTreeNode* prev_ = nullptr;
  TTreeNode* next_ = nullptr;
  TTreeNode* first_ = nullptr;
  std::string text_;
  // The data, as kind_ tells: an owned record, a twin (the twin's anchor,
  // with one hold on it) or a flags byte.
  union {
    TNodeRecord* record_ = nullptr;
    TNodeAnchor* twin_;
    std::uint8_t flags_;
  };
  TNodeAnchor* anchor_ = nullptr;  // made on the first Ref(); the node holds it once
  // What a sibling list gets on demand: its children by text ignoring letter
  // case, made on the first look-up of a long child list (see FindChild); and
  // its first children in order (positions; all of them or a first part),
  // for Item() and the renumbering, made on the first Item() call.
  struct TChildLists;
  mutable std::unique_ptr<TChildLists> lists_;
  TChildLists& Lists() const;
  bool Named() const;
  bool Positioned() const;
  // A child whose index_ is below this has its true index; the others are
  // renumbered on demand.
  mutable int dirtyFrom_ = INT_MAX;
  int childCount_ = 0;
  mutable int index_ = -1;
  int level_ = 0;
  int absIndex_ = -1;
  // A tree holds three nodes per topic: the images take 16 bits each.
  std::int16_t imageIndex_ = 0;
  std::int16_t selectedIndex_ = 0;
  std::int16_t stateIndex_ = -1;
  DataKind kind_ = DataKind::Empty;
  bool expanded_ = false;
  bool deleting_ = false;
  bool deletionHandled_ = false;
};

class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* owner);
  ~TTreeNodes();
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  TTreeView* Owner() const { return view_; }

  // New nodes with empty data.  A null sibling or parent means the top level.
  // Under stText/stBoth the node goes to its sorted place instead, after the
  // siblings that compare equal.
  TTreeNode* Add(TTreeNode* sibling, std::string text);           // last sibling
  TTreeNode* AddFirst(TTreeNode* sibling, std::string text);      // first sibling
  TTreeNode* AddChild(TTreeNode* parent, std::string text);       // last child
  TTreeNode* AddChildFirst(TTreeNode* parent, std::string text);  // first child
  TTreeNode* Insert(TTreeNode* sibling, std::string text);        // before sibling

  // Deletes a node with its subtree; OnDeletion runs once for every node,
  // children before their parent (last child first).  The handler may delete
  // nodes of this or other trees; deleting a node that is already being deleted
  // does nothing, and deleting an ancestor of a node being deleted is carried
  // out when the running deletion ends.  When the selected node goes, the
  // selection becomes none and OnChange(nullptr) runs once the deletion is over.
  // A handler that throws does not stop the deletion (a half-deleted subtree
  // would be worse): every node still goes, and the first exception is
  // rethrown once the outermost deletion is over.
  void Delete(TTreeNode* node);
  // Deletes every node (OnDeletion for each) inside one update bracket; a
  // handler's exception is rethrown after the last node, as in Delete.
  void Clear();

  // Puts the children of `parent` (null: the top-level nodes) in the given
  // order, which must hold each of them exactly once; otherwise returns false
  // and changes nothing.  One pass over the list (a series of MoveTo calls
  // costs a pass per move), announced like a sort: nodes keep their parent,
  // data and selection; the sort type is not applied.
  bool Reorder(TTreeNode* parent, const std::vector<TTreeNode*>& order);

  // Makes each node of `moves` a child of its paired parent, in the order
  // given, placed as MoveTo(parent, naAddChild) places it, inside one update
  // bracket, with the levels set once at the end (a series of MoveTo calls
  // walks the destination's ancestors and the node's subtree per move).
  // Returns false and changes nothing when a pair is one MoveTo refuses for
  // any other reason than the ancestor test, or when the parents after the
  // last move would form a loop; the caller vouches that no move in between
  // puts a node inside its own subtree.
  bool MoveAllUnder(const std::vector<std::pair<TTreeNode*, TTreeNode*>>& moves);

  int Count() const { return count_; }       // all nodes
  TTreeNode* Item(int absoluteIndex) const;  // pre-order; null when out of range
  TTreeNode* GetFirstNode() const;
  // A top-level node by text, with the rule of TTreeNode::FindChild.
  TTreeNode* FindTopLevel(std::string_view text) const;
  int TopLevelCount() const;
  TTreeNode* TopLevelItem(int index) const;

  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }

 private:
  friend class TTreeNode;
  friend class TTreeView;

  TTreeNode* Owned(TTreeNode* node) const;  // node, checked to belong here
  // A new child of `parent` before `before` (null: at the end).
  TTreeNode* InsertNode(TTreeNode* parent, TTreeNode* before, std::string text);
  void DeleteSubtree(TTreeNode* top);
  void RemoveLeaf(TTreeNode* node);
  bool HasActiveDeletionBelow(const TTreeNode* node) const;
  void RebuildFlat() const;
  void StructureChanged() { flatValid_ = false; }
  // Call before every change: true when fine-grained notifications go out.
  bool BeginChange();
  TTreeNode* Public(TTreeNode* parent) const { return parent == &root_ ? nullptr : parent; }

  TTreeView* view_;
  mutable TTreeNode root_;  // hidden parent of the top-level nodes
  int count_ = 0;
  int updateCount_ = 0;
  bool resetStarted_ = false;
  mutable bool flatValid_ = true;
  mutable std::vector<TTreeNode*> flat_;
  std::vector<TTreeNode*> activeDeletions_;
  std::vector<TNodeRef> pendingDeletions_;
  bool selectionLost_ = false;
  std::exception_ptr deletionError_;  // the first OnDeletion failure of a deletion
};

class TTreeView {
 public:
  TTreeView();
  explicit TTreeView(std::string name);
  ~TTreeView();
  TTreeView(const TTreeView&) = delete;
  TTreeView& operator=(const TTreeView&) = delete;

  std::string Name;  // for logs
  TTreeNodes Items;

  // Handlers; callers may save, detach (assign {}) and restore them.
  // OnChanging(newNode, allowChange) runs before the selection moves.
  std::function<void(TTreeNode*, bool&)> OnChanging;
  std::function<void(TTreeNode*)> OnChange;
  // Runs once for every node that leaves the tree, while the node is still in
  // place with its data; the node's record is freed afterwards.
  std::function<void(TTreeNode*)> OnDeletion;
  // <0, 0, >0; when set it replaces the comparison by text in every sort.
  std::function<int(TTreeNode*, TTreeNode*)> OnCompare;

  TTreeNode* Selected() const { return selected_; }
  // Runs OnChanging (which may refuse) and OnChange.  Returns false when refused
  // or when the node is not one of this view's.  Selecting the selected node
  // does nothing.
  bool SetSelected(TTreeNode* node);

  TSortType SortType() const { return sortType_; }
  // A new sort type that sorts sorts the whole tree at once.
  void SetSortType(TSortType sortType);
  void AlphaSort(bool recurse = true);
  void CustomSort(const std::function<int(TTreeNode*, TTreeNode*)>& compare, bool recurse = true);

  void FullExpand();
  void FullCollapse();

  // Observers (not owned).  DetachObservers tells each of them TreeDetached,
  // hands back the list and leaves none; AttachObservers puts them back and
  // sends each of them a reset, because they missed what happened meanwhile.
  void AddObserver(TTreeObserver* observer);
  void RemoveObserver(TTreeObserver* observer);
  std::vector<TTreeObserver*> DetachObservers();
  void AttachObservers(const std::vector<TTreeObserver*>& observers);

  // The comparison of the sorts: OnCompare when set, else AnsiCompareStr of
  // the texts.
  int CompareNodes(TTreeNode* a, TTreeNode* b) const;

 private:
  friend class TTreeNode;
  friend class TTreeNodes;

  bool SortsOnText() const { return sortType_ == stText || sortType_ == stBoth; }
  bool SortsOnData() const {
    return (sortType_ == stData || sortType_ == stBoth) && OnCompare != nullptr;
  }
  template <class F>
  void Notify(F&& f) {
    if (observers_.empty()) return;
    auto copy = observers_;
    for (TTreeObserver* o : copy) f(o);
  }
  struct SortRun;
  void SortChildren(TTreeNode* parent, SortRun& run, bool recurse);
  void RunSort(TTreeNode* parent, const std::function<int(TTreeNode*, TTreeNode*)>& compare,
               bool recurse);
  // Sorted position of `node` in parent's children (without the node itself)
  // when it would otherwise go to `wanted`.
  std::size_t SortedPlace(TTreeNode* parent, TTreeNode* node, std::size_t wanted) const;
  // Moves a node already in the tree to position `pos` of the list of
  // `newParent` counted without the node.
  void Relocate(TTreeNode* node, TTreeNode* newParent, std::size_t pos, bool setLevels = true);
  void Resort(TTreeNode* node);  // after a text or data change

  TTreeNode* selected_ = nullptr;
  TSortType sortType_ = stNone;
  std::vector<TTreeObserver*> observers_;
};

}  // namespace qv
