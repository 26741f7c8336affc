#include "platform/treeview.h"

#include "platform/collation.h"
#include "platform/scopes.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace qv {

// ---------------------------------------------------------------------------
// Name index of a child list

namespace {

// Child lists shorter than this are scanned; a longer one gets an index.
constexpr std::size_t kIndexedChildren = 16;

struct FoldedHash {
  std::size_t operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037ull;
    for (char c : s) h = (h ^ AnsiLowerChar(static_cast<unsigned char>(c))) * 1099511628211ull;
    return h;
  }
};

// Equal ignoring letter case: the same as AnsiSameText.
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (AnsiLowerChar(static_cast<unsigned char>(a[i])) !=
          AnsiLowerChar(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }
};

}  // namespace

// Keys view the children's own texts: a child leaves the index before its
// text changes or it leaves the list.
struct TTreeNode::TNameIndex {
  std::unordered_multimap<std::string_view, TTreeNode*, FoldedHash, FoldedEqual> names;
};

void TTreeNode::IndexChild(TTreeNode* child) const {
  if (names_) names_->names.emplace(child->text_, child);
}

void TTreeNode::UnindexChild(TTreeNode* child) const {
  if (!names_) return;
  auto [it, end] = names_->names.equal_range(child->text_);
  for (; it != end; ++it)
    if (it->second == child) {
      names_->names.erase(it);
      return;
    }
}

TTreeNode* TTreeNode::FindChildFrom(std::string_view text, std::size_t from) const {
  if (from >= children_.size()) return nullptr;
  if (!names_ && children_.size() < kIndexedChildren) {
    TTreeNode* caseless = nullptr;
    for (std::size_t i = from; i < children_.size(); ++i) {
      TTreeNode* n = children_[i].get();
      if (n->text_ == text) return n;
      if (FoldedEqual{}(n->text_, text)) caseless = n;
    }
    return caseless;
  }
  if (!names_) {
    names_ = std::make_unique<TNameIndex>();
    names_->names.reserve(children_.size());
    for (const auto& child : children_) names_->names.emplace(child->text_, child.get());
  }
  auto [it, end] = names_->names.equal_range(text);
  if (it == end) return nullptr;
  if (from == 0 && std::next(it) == end) return it->second;  // the only candidate
  EnsureIndexes();
  TTreeNode* exact = nullptr;
  TTreeNode* caseless = nullptr;
  for (; it != end; ++it) {
    TTreeNode* n = it->second;
    const std::size_t i = static_cast<std::size_t>(n->index_);
    if (i < from) continue;
    if (n->text_ == text) {
      if (!exact || i < static_cast<std::size_t>(exact->index_)) exact = n;
    } else if (!caseless || i > static_cast<std::size_t>(caseless->index_)) {
      caseless = n;
    }
  }
  return exact ? exact : caseless;
}

TTreeNode* TTreeNode::FindChild(std::string_view text) const { return FindChildFrom(text, 0); }

TTreeNode* TTreeNode::FindFromHere(std::string_view text) const {
  if (!parent_)
    return text_ == text || AnsiSameText(text_, text) ? const_cast<TTreeNode*>(this) : nullptr;
  return parent_->FindChildFrom(text, static_cast<std::size_t>(Index()));
}

// ---------------------------------------------------------------------------
// TNodeRef

TNodeRef::TNodeRef(TTreeNode* node) {
  if (node) *this = node->Ref();
}

// ---------------------------------------------------------------------------
// TTreeNode

TTreeNode::TTreeNode() = default;

TTreeNode::~TTreeNode() {
  if (anchor_) anchor_->node = nullptr;
}

TNodeRef TTreeNode::Ref() {
  if (!anchor_) anchor_ = std::make_shared<TNodeAnchor>(TNodeAnchor{this});
  TNodeRef ref;
  ref.anchor_ = anchor_;
  return ref;
}

TTreeView* TTreeNode::TreeView() const { return owner_ ? owner_->view_ : nullptr; }

void TTreeNode::SetText(std::string text) {
  if (parent_) parent_->UnindexChild(this);
  text_ = std::move(text);
  if (parent_) parent_->IndexChild(this);
  if (!owner_ || !parent_) return;
  TTreeView* view = owner_->view_;
  if (owner_->BeginChange()) view->Notify([&](TTreeObserver* o) { o->NodeChanged(this); });
  if (view->SortsOnText()) view->Resort(this);
}

bool TTreeNode::IsEmpty() const {
  return kind_ == DataKind::Empty || (kind_ == DataKind::Twin && twin_.get() == nullptr);
}

void TTreeNode::DataChanged() {
  if (!owner_ || !parent_) return;
  TTreeView* view = owner_->view_;
  if (owner_->BeginChange()) view->Notify([&](TTreeObserver* o) { o->NodeChanged(this); });
  if (view->SortsOnData()) view->Resort(this);
}

void TTreeNode::SetRecord(std::unique_ptr<TNodeRecord> record) {
  twin_.reset();
  flags_ = 0;
  record_ = std::move(record);  // frees the previous record
  kind_ = record_ ? DataKind::Record : DataKind::Empty;
  DataChanged();
}

std::unique_ptr<TNodeRecord> TTreeNode::TakeRecord() {
  std::unique_ptr<TNodeRecord> record = std::move(record_);
  if (kind_ == DataKind::Record) {
    kind_ = DataKind::Empty;
    DataChanged();
  }
  return record;
}

void TTreeNode::SetTwin(TTreeNode* twin) {
  record_.reset();
  flags_ = 0;
  twin_ = twin;
  kind_ = twin ? DataKind::Twin : DataKind::Empty;
  DataChanged();
}

void TTreeNode::SetFlags(std::uint8_t flags) {
  record_.reset();
  twin_.reset();
  flags_ = flags;
  kind_ = DataKind::Flags;
  DataChanged();
}

void TTreeNode::ClearData() {
  record_.reset();
  twin_.reset();
  flags_ = 0;
  kind_ = DataKind::Empty;
  DataChanged();
}

void TTreeNode::SetImageIndex(int index) {
  if (imageIndex_ == index) return;
  imageIndex_ = index;
  if (owner_ && parent_ && owner_->BeginChange())
    owner_->view_->Notify([&](TTreeObserver* o) { o->NodeChanged(this); });
}

void TTreeNode::SetSelectedIndex(int index) {
  if (selectedIndex_ == index) return;
  selectedIndex_ = index;
  if (owner_ && parent_ && owner_->BeginChange())
    owner_->view_->Notify([&](TTreeObserver* o) { o->NodeChanged(this); });
}

void TTreeNode::SetStateIndex(int index) {
  if (stateIndex_ == index) return;
  stateIndex_ = index;
  if (owner_ && parent_ && owner_->BeginChange())
    owner_->view_->Notify([&](TTreeObserver* o) { o->NodeChanged(this); });
}

namespace {

// Sets the expanded mark of `top` and, when `below`, of every node under it,
// without a call per level.
void SetExpandedMarks(TTreeNode* top, bool expanded, bool below) {
  std::vector<TTreeNode*> pending{top};
  while (!pending.empty()) {
    TTreeNode* n = pending.back();
    pending.pop_back();
    n->SetExpanded(expanded);
    if (below)
      for (TTreeNode* c = n->getFirstChild(); c != nullptr; c = c->getNextSibling())
        pending.push_back(c);
  }
}

}  // namespace

void TTreeNode::Expand(bool recursive) { SetExpandedMarks(this, true, recursive); }

void TTreeNode::Collapse(bool recursive) { SetExpandedMarks(this, false, recursive); }

TTreeNode* TTreeNode::Parent() const {
  if (!parent_ || (owner_ && parent_ == &owner_->root_)) return nullptr;
  return parent_;
}

void TTreeNode::EnsureIndexes() const {
  if (dirtyFrom_ == SIZE_MAX) return;
  for (std::size_t i = dirtyFrom_; i < children_.size(); ++i)
    children_[i]->index_ = static_cast<int>(i);
  dirtyFrom_ = SIZE_MAX;
}

void TTreeNode::MarkIndexesFrom(std::size_t pos) const { dirtyFrom_ = std::min(dirtyFrom_, pos); }

int TTreeNode::Index() const {
  if (!parent_) return -1;
  parent_->EnsureIndexes();
  return index_;
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

int TTreeNode::IndexOf(const TTreeNode* child) const {
  return child && child->parent_ == this ? child->Index() : -1;
}

bool TTreeNode::HasAsParent(const TTreeNode* node) const {
  if (!node) return false;
  for (TTreeNode* p = Parent(); p; p = p->Parent())
    if (p == node) return true;
  return false;
}

int TTreeNode::AbsoluteIndex() const {
  if (!owner_ || !parent_) return -1;
  if (!owner_->flatValid_) owner_->RebuildFlat();
  return absIndex_;
}

TTreeNode* TTreeNode::getNextSibling() const {
  if (!parent_) return nullptr;
  std::size_t next = static_cast<std::size_t>(Index()) + 1;
  return next < parent_->children_.size() ? parent_->children_[next].get() : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  if (!parent_) return nullptr;
  int i = Index();
  return i > 0 ? parent_->children_[static_cast<std::size_t>(i) - 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* s = getPrevSibling();
  if (!s) return Parent();
  while (!s->children_.empty()) s = s->children_.back().get();
  return s;
}

bool TTreeNode::Selected() const {
  TTreeView* view = TreeView();
  return view && view->selected_ == this;
}

bool TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  if (!owner_ || !parent_ || deleting_) return false;
  TTreeNodes& nodes = *owner_;
  if (destination) {
    if (destination->owner_ != owner_ || !destination->parent_ || destination->deleting_)
      return false;
    if (destination->HasAsParent(this)) return false;
  }
  const bool childMode = mode == naAddChild || mode == naAddChildFirst;
  if (destination == this) {
    if (childMode) return false;
    if (mode == naInsert) return true;  // before itself: already there
  }
  TTreeNode* newParent = !destination ? &nodes.root_
                         : childMode  ? destination
                                      : destination->parent_;
  if (newParent->deleting_) return false;

  const bool sameParent = parent_ == newParent;
  const std::size_t size = newParent->children_.size() - (sameParent ? 1 : 0);
  std::size_t pos = size;
  switch (mode) {
    case naAdd:
    case naAddChild:
      pos = size;
      break;
    case naAddFirst:
    case naAddChildFirst:
      pos = 0;
      break;
    case naInsert:
      if (destination) {
        pos = static_cast<std::size_t>(destination->Index());
        if (sameParent && static_cast<std::size_t>(Index()) < pos) --pos;
      }
      break;
  }
  TTreeView* view = nodes.view_;
  if (view->SortsOnText()) pos = view->SortedPlace(newParent, this, pos);
  view->Relocate(this, newParent, pos);
  return true;
}

void TTreeNode::Delete() {
  if (owner_ && parent_) owner_->Delete(this);
}

void TTreeNode::DeleteChildren() {
  if (!owner_) return;
  std::vector<TNodeRef> kids;
  kids.reserve(children_.size());
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) kids.push_back((*it)->Ref());
  for (TNodeRef& kid : kids)
    if (kid) owner_->Delete(kid.get());
}

void TTreeNode::AlphaSort(bool recurse) {
  if (owner_) owner_->view_->RunSort(this, {}, recurse);
}

void TTreeNode::CustomSort(const std::function<int(TTreeNode*, TTreeNode*)>& compare,
                           bool recurse) {
  if (owner_) owner_->view_->RunSort(this, compare, recurse);
}

// ---------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::TTreeNodes(TTreeView* owner) : view_(owner) {
  root_.owner_ = this;
  root_.level_ = -1;
}

TTreeNodes::~TTreeNodes() {
  // Freed from the last leaf up, one leaf at a time: letting each node free
  // its children would take a call per level, and a deep tree would run out
  // of stack.
  TTreeNode* cur = &root_;
  for (;;) {
    while (!cur->children_.empty()) cur = cur->children_.back().get();
    if (cur == &root_) break;
    TTreeNode* parent = cur->parent_;
    parent->children_.pop_back();
    cur = parent;
  }
}

TTreeNode* TTreeNodes::Owned(TTreeNode* node) const {
  if (!node) return &root_;
  if (node->owner_ != this || !node->parent_)
    throw std::invalid_argument("tree node of another tree view");
  return node;
}

bool TTreeNodes::Reorder(TTreeNode* parent, const std::vector<TTreeNode*>& order) {
  TTreeNode* p = Owned(parent);
  auto& kids = p->children_;
  if (order.size() != kids.size() || p->deleting_) return false;
  p->EnsureIndexes();
  std::vector<char> seen(kids.size(), 0);
  bool same = true;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TTreeNode* n = order[i];
    if (!n || n->parent_ != p) return false;
    const std::size_t at = static_cast<std::size_t>(n->index_);
    if (seen[at]) return false;
    seen[at] = 1;
    same = same && at == i;
  }
  if (same) return true;
  const bool fine = BeginChange();
  if (fine) view_->Notify([](TTreeObserver* o) { o->LayoutAboutToBeChanged(); });
  std::vector<std::unique_ptr<TTreeNode>> next;
  next.reserve(kids.size());
  for (TTreeNode* n : order) next.push_back(std::move(kids[static_cast<std::size_t>(n->index_)]));
  kids = std::move(next);
  p->MarkIndexesFrom(0);
  StructureChanged();
  if (fine) view_->Notify([](TTreeObserver* o) { o->LayoutChanged(); });
  return true;
}

bool TTreeNodes::BeginChange() {
  if (updateCount_ == 0) return true;
  if (!resetStarted_) {
    resetStarted_ = true;
    view_->Notify([](TTreeObserver* o) { o->TreeAboutToBeReset(); });
  }
  return false;
}

TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, std::size_t pos, std::string text) {
  auto owned = std::make_unique<TTreeNode>();
  TTreeNode* node = owned.get();
  node->owner_ = this;
  node->text_ = std::move(text);
  node->level_ = parent->level_ + 1;
  // Sorted: after the siblings that compare equal.
  if (view_->SortsOnText()) pos = view_->SortedPlace(parent, node, parent->children_.size());

  const bool fine = BeginChange();
  if (fine)
    view_->Notify(
        [&](TTreeObserver* o) { o->NodeAboutToBeInserted(Public(parent), static_cast<int>(pos)); });
  auto& kids = parent->children_;
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(pos), std::move(owned));
  node->parent_ = parent;
  parent->IndexChild(node);
  node->index_ = static_cast<int>(pos);
  if (pos + 1 != kids.size()) parent->MarkIndexesFrom(pos);
  ++count_;
  StructureChanged();
  if (fine) view_->Notify([&](TTreeObserver* o) { o->NodeInserted(node); });
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, std::string text) {
  TTreeNode* parent = sibling ? Owned(sibling)->parent_ : &root_;
  return InsertNode(parent, parent->children_.size(), std::move(text));
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, std::string text) {
  TTreeNode* parent = sibling ? Owned(sibling)->parent_ : &root_;
  return InsertNode(parent, 0, std::move(text));
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string text) {
  TTreeNode* p = Owned(parent);
  return InsertNode(p, p->children_.size(), std::move(text));
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, std::string text) {
  return InsertNode(Owned(parent), 0, std::move(text));
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, std::string text) {
  if (!sibling) return InsertNode(&root_, root_.children_.size(), std::move(text));
  Owned(sibling);
  return InsertNode(sibling->parent_, static_cast<std::size_t>(sibling->Index()), std::move(text));
}

bool TTreeNodes::HasActiveDeletionBelow(const TTreeNode* node) const {
  for (const TTreeNode* active : activeDeletions_)
    if (active == node || active->HasAsParent(node)) return true;
  return false;
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (!node) return;
  if (node->owner_ != this) {
    if (node->owner_) node->owner_->Delete(node);
    return;
  }
  if (!node->parent_ || node->deleting_) return;
  if (HasActiveDeletionBelow(node)) {
    // An ancestor of a node being deleted: finish the running deletion first.
    pendingDeletions_.push_back(node->Ref());
    return;
  }
  activeDeletions_.push_back(node);
  {
    struct Pop {
      std::vector<TTreeNode*>& v;
      ~Pop() { v.pop_back(); }
    } pop{activeDeletions_};
    DeleteSubtree(node);
  }
  if (!activeDeletions_.empty()) return;
  // Outermost deletion of this tree: carry out what was put off, then report a
  // lost selection.
  while (!pendingDeletions_.empty()) {
    TNodeRef ref = pendingDeletions_.front();
    pendingDeletions_.erase(pendingDeletions_.begin());
    try {
      if (ref) Delete(ref.get());
    } catch (...) {
      if (!deletionError_) deletionError_ = std::current_exception();
    }
  }
  if (selectionLost_) {
    selectionLost_ = false;
    view_->Notify([](TTreeObserver* o) { o->SelectionChanged(nullptr); });
    if (view_->OnChange) view_->OnChange(nullptr);
  }
  if (deletionError_) std::rethrow_exception(std::exchange(deletionError_, nullptr));
}

void TTreeNodes::DeleteSubtree(TTreeNode* top) {
  // Post-order, last child first: every removal takes a leaf from the end of
  // its sibling list, O(1).  Nodes are marked on the way down, so a handler
  // that deletes one of them again is ignored; children a handler adds to a
  // dying node are deleted as well.
  TTreeNode* cur = top;
  top->deleting_ = true;
  for (;;) {
    while (!cur->children_.empty()) {
      cur = cur->children_.back().get();
      cur->deleting_ = true;
    }
    if (!cur->deletionHandled_) {
      cur->deletionHandled_ = true;
      if (view_->OnDeletion) {
        try {
          view_->OnDeletion(cur);
        } catch (...) {
          // The node goes all the same; the caller of Delete gets the error.
          if (!deletionError_) deletionError_ = std::current_exception();
        }
      }
      if (!cur->children_.empty()) continue;
    }
    TTreeNode* parent = cur->parent_;
    const bool done = cur == top;
    RemoveLeaf(cur);
    if (done) return;
    cur = parent;
  }
}

void TTreeNodes::RemoveLeaf(TTreeNode* node) {
  TTreeNode* parent = node->parent_;
  const std::size_t idx = static_cast<std::size_t>(node->Index());
  const bool fine = BeginChange();
  if (fine) view_->Notify([&](TTreeObserver* o) { o->NodeAboutToBeRemoved(node); });
  if (view_->selected_ == node) {
    view_->selected_ = nullptr;
    selectionLost_ = true;
  }
  parent->UnindexChild(node);
  auto& kids = parent->children_;
  std::unique_ptr<TTreeNode> owned = std::move(kids[idx]);
  kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(idx));
  if (idx != kids.size()) parent->MarkIndexesFrom(idx);
  node->parent_ = nullptr;
  --count_;
  StructureChanged();
  if (fine)
    view_->Notify([&](TTreeObserver* o) { o->NodeRemoved(Public(parent), static_cast<int>(idx)); });
  owned.reset();  // frees the record; weak handles read null from here on
}

void TTreeNodes::Clear() {
  TUpdateScope update(*this);
  std::vector<TNodeRef> tops;
  tops.reserve(root_.children_.size());
  for (auto it = root_.children_.rbegin(); it != root_.children_.rend(); ++it)
    tops.push_back((*it)->Ref());
  std::exception_ptr error;
  for (TNodeRef& top : tops) {
    try {
      if (top) Delete(top.get());
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  update.End();
  if (error) std::rethrow_exception(error);
}

TTreeNode* TTreeNodes::Item(int absoluteIndex) const {
  if (absoluteIndex < 0 || absoluteIndex >= count_) return nullptr;
  if (!flatValid_) RebuildFlat();
  return flat_[static_cast<std::size_t>(absoluteIndex)];
}

TTreeNode* TTreeNodes::GetFirstNode() const { return root_.getFirstChild(); }

TTreeNode* TTreeNodes::FindTopLevel(std::string_view text) const { return root_.FindChild(text); }

int TTreeNodes::TopLevelCount() const { return root_.Count(); }

TTreeNode* TTreeNodes::TopLevelItem(int index) const { return root_.Item(index); }

void TTreeNodes::BeginUpdate() { ++updateCount_; }

void TTreeNodes::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0 && resetStarted_) {
    resetStarted_ = false;
    view_->Notify([](TTreeObserver* o) { o->TreeReset(); });
  }
}

void TTreeNodes::RebuildFlat() const {
  flat_.clear();
  flat_.reserve(static_cast<std::size_t>(count_));
  for (TTreeNode* n = root_.getFirstChild(); n; n = n->GetNext()) {
    n->absIndex_ = static_cast<int>(flat_.size());
    flat_.push_back(n);
  }
  flatValid_ = true;
}

// ---------------------------------------------------------------------------
// TTreeView

TTreeView::TTreeView() : Items(this) {}

TTreeView::TTreeView(std::string name) : Name(std::move(name)), Items(this) {}

TTreeView::~TTreeView() {
  // Nodes die with Items without OnDeletion: their records go with them, and
  // weak handles (twins in other trees included) read null afterwards.
  Notify([](TTreeObserver* o) { o->TreeDestroyed(); });
}

bool TTreeView::SetSelected(TTreeNode* node) {
  if (node == selected_) return true;
  if (node && (node->owner_ != &Items || !node->parent_ || node->deleting_)) return false;
  TNodeRef ref(node);
  if (OnChanging) {
    bool allow = true;
    OnChanging(node, allow);
    if (!allow) return false;
    if (node && !ref) return false;  // the handler deleted it
  }
  selected_ = node;
  Notify([&](TTreeObserver* o) { o->SelectionChanged(node); });
  if (OnChange) OnChange(node);
  return true;
}

void TTreeView::SetSortType(TSortType sortType) {
  if (sortType_ == sortType) return;
  sortType_ = sortType;
  if (SortsOnText() || SortsOnData()) AlphaSort(true);
}

void TTreeView::AlphaSort(bool recurse) { RunSort(&Items.root_, {}, recurse); }

void TTreeView::CustomSort(const std::function<int(TTreeNode*, TTreeNode*)>& compare,
                           bool recurse) {
  RunSort(&Items.root_, compare, recurse);
}

int TTreeView::CompareNodes(TTreeNode* a, TTreeNode* b) const {
  if (OnCompare) return OnCompare(a, b);
  return AnsiCompareStr(a->text_, b->text_);
}

struct TTreeView::SortRun {
  const std::function<int(TTreeNode*, TTreeNode*)>* compare;
  bool started = false;
  bool fine = false;
};

void TTreeView::RunSort(TTreeNode* parent,
                        const std::function<int(TTreeNode*, TTreeNode*)>& compare, bool recurse) {
  SortRun run{&compare};
  SortChildren(parent, run, recurse);
  if (run.started) {
    Items.StructureChanged();
    if (run.fine) Notify([](TTreeObserver* o) { o->LayoutChanged(); });
  }
}

void TTreeView::SortChildren(TTreeNode* parent, SortRun& run, bool recurse) {
  auto& kids = parent->children_;
  if (kids.size() > 1) {
    auto less = [&](const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) {
      return (*run.compare ? (*run.compare)(a.get(), b.get()) : CompareNodes(a.get(), b.get())) < 0;
    };
    // A stable sort leaves a sorted list as it is: only announce real changes.
    if (!std::is_sorted(kids.begin(), kids.end(), less)) {
      if (!run.started) {
        run.started = true;
        run.fine = Items.BeginChange();
        if (run.fine) Notify([](TTreeObserver* o) { o->LayoutAboutToBeChanged(); });
      }
      std::stable_sort(kids.begin(), kids.end(), less);
      parent->MarkIndexesFrom(0);
    }
  }
  if (recurse)
    for (auto& kid : kids)
      if (kid->HasChildren()) SortChildren(kid.get(), run, true);
}

std::size_t TTreeView::SortedPlace(TTreeNode* parent, TTreeNode* node, std::size_t wanted) const {
  const auto& kids = parent->children_;
  // The list without the node itself.
  const std::size_t skip =
      node->parent_ == parent ? static_cast<std::size_t>(node->Index()) : SIZE_MAX;
  const std::size_t n = kids.size() - (skip == SIZE_MAX ? 0 : 1);
  auto at = [&](std::size_t i) { return kids[i < skip ? i : i + 1].get(); };
  // lo: first sibling not below the node; hi: first sibling above it.
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (CompareNodes(at(mid), node) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::size_t first = lo;
  hi = n;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (CompareNodes(node, at(mid)) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  // Among equal siblings the wanted place stands, as a stable sort keeps it.
  return std::clamp(wanted, first, lo);
}

void TTreeView::Relocate(TTreeNode* node, TTreeNode* newParent, std::size_t pos) {
  TTreeNode* oldParent = node->parent_;
  const std::size_t oldIdx = static_cast<std::size_t>(node->Index());
  if (oldParent == newParent && pos == oldIdx) return;
  const bool fine = Items.BeginChange();
  const std::size_t destRow = oldParent == newParent && pos > oldIdx ? pos + 1 : pos;
  if (fine)
    Notify([&](TTreeObserver* o) {
      o->NodeAboutToBeMoved(node, Items.Public(newParent), static_cast<int>(destRow));
    });
  if (oldParent != newParent) {
    oldParent->UnindexChild(node);
    newParent->IndexChild(node);
  }
  auto& from = oldParent->children_;
  std::unique_ptr<TTreeNode> owned = std::move(from[oldIdx]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(oldIdx));
  if (oldIdx != from.size()) oldParent->MarkIndexesFrom(oldIdx);
  auto& to = newParent->children_;
  to.insert(to.begin() + static_cast<std::ptrdiff_t>(pos), std::move(owned));
  node->parent_ = newParent;
  node->index_ = static_cast<int>(pos);
  if (pos + 1 != to.size()) newParent->MarkIndexesFrom(pos);
  const int delta = newParent->level_ + 1 - node->level_;
  if (delta != 0) {
    std::vector<TTreeNode*> stack{node};
    while (!stack.empty()) {
      TTreeNode* n = stack.back();
      stack.pop_back();
      n->level_ += delta;
      for (auto& kid : n->children_) stack.push_back(kid.get());
    }
  }
  Items.StructureChanged();
  if (fine) Notify([&](TTreeObserver* o) { o->NodeMoved(node); });
}

void TTreeView::Resort(TTreeNode* node) {
  TTreeNode* parent = node->parent_;
  if (!parent || node->deleting_ || parent->deleting_) return;
  Relocate(node, parent, SortedPlace(parent, node, static_cast<std::size_t>(node->Index())));
}

void TTreeView::FullExpand() {
  for (TTreeNode* n = Items.GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(true);
}

void TTreeView::FullCollapse() {
  for (TTreeNode* n = Items.GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(false);
}

void TTreeView::AddObserver(TTreeObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void TTreeView::RemoveObserver(TTreeObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::vector<TTreeObserver*> TTreeView::DetachObservers() {
  // Inside an update whose reset has begun: close it for these observers now.
  if (Items.resetStarted_) Notify([](TTreeObserver* o) { o->TreeReset(); });
  return std::exchange(observers_, {});
}

void TTreeView::AttachObservers(const std::vector<TTreeObserver*>& observers) {
  std::vector<TTreeObserver*> added;
  for (TTreeObserver* o : observers)
    if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end())
      added.push_back(o);
  if (added.empty()) return;
  if (Items.Updating()) {
    // They get the reset that EndUpdate sends; open it for everybody now.
    if (!Items.resetStarted_) {
      Items.resetStarted_ = true;
      Notify([](TTreeObserver* o) { o->TreeAboutToBeReset(); });
    }
    for (TTreeObserver* o : added) o->TreeAboutToBeReset();
    observers_.insert(observers_.end(), added.begin(), added.end());
    return;
  }
  for (TTreeObserver* o : added) {
    o->TreeAboutToBeReset();
    o->TreeReset();
  }
  observers_.insert(observers_.end(), added.begin(), added.end());
}

}  // namespace qv
