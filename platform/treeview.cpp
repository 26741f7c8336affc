#include "platform/treeview.h"

#include "platform/collation.h"
#include "platform/scopes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace qv {

// ---------------------------------------------------------------------------
// Name index of a child list

namespace {

// Child lists shorter than this are scanned; a longer one gets an index.
constexpr std::size_t kIndexedChildren = 16;

// Eight bytes of a name with ASCII capitals made small (other bytes as they are).
inline std::uint64_t LowerAscii8(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t fromA = x + (0x80 - 'A') * kOnes;      // high bit: byte >= 'A'
  const std::uint64_t pastZ = x + (0x80 - 'Z' - 1) * kOnes;  // high bit: byte > 'Z'
  return x | (((fromA & ~pastZ) & 0x8080808080808080ull) >> 2);
}

// Hash of a name folded as AnsiLowerChar folds it: eight bytes at a time,
// ASCII by arithmetic and other bytes through the table.
struct FoldedHash {
  std::size_t operator()(std::string_view s) const noexcept {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * kMul;
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
      const std::size_t n = left < 8 ? left : 8;
      std::uint64_t x = 0;
      std::memcpy(&x, p, n);
      if ((x & 0x8080808080808080ull) == 0) {
        x = LowerAscii8(x);
      } else {
        unsigned char b[8] = {};
        std::memcpy(b, &x, 8);
        for (std::size_t i = 0; i < n; ++i) b[i] = AnsiLowerChar(b[i]);
        std::memcpy(&x, b, 8);
      }
      h = (std::rotl(h, 23) ^ x) * kMul;
      p += n;
      left -= n;
    }
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};

// Equal ignoring letter case: the same as AnsiSameText.
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i] && AnsiLowerChar(static_cast<unsigned char>(a[i])) !=
                              AnsiLowerChar(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }
};

// The children of one list by folded name: open addressing over (hash, node)
// with linear probing.  Several children may share a name.  The hash is kept
// with the node, so probing past other names reads no text.
class TNameIndex {
 public:
  void Reserve(std::size_t n) {
    std::size_t cap = 16;
    while (cap * 3 < n * 4 + 4) cap *= 2;
    if (cap > slots_.size()) Rehash(cap);
  }

  void Add(TTreeNode* node, std::string_view text) {
    if ((used_ + 1) * 4 > slots_.size() * 3) Rehash(Grown());
    Place(FoldedHash{}(text), node);
  }

  void Remove(const TTreeNode* node, std::string_view text) {
    if (slots_.empty()) return;
    const std::uint64_t h = FoldedHash{}(text);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.node == nullptr) return;
      if (s.node == node && s.hash == h) {
        s.node = Tomb();
        --size_;
        return;
      }
    }
  }

  // Calls fn(node) for every child whose name folds to `text`'s.
  template <class Fn>
  void ForEach(std::string_view text, Fn&& fn) const {
    if (slots_.empty()) return;
    const std::uint64_t h = FoldedHash{}(text);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.node == nullptr) return;
      if (s.hash == h && s.node != Tomb() && FoldedEqual{}(s.node->Text(), text)) fn(s.node);
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    TTreeNode* node = nullptr;  // null: never used; Tomb(): freed
  };

  static TTreeNode* Tomb() { return reinterpret_cast<TTreeNode*>(alignof(TTreeNode)); }

  std::size_t Grown() const {
    // Freed slots count as used until a rehash; many of them: same size.
    return size_ * 2 < slots_.size() / 2 ? slots_.size()
                                         : (slots_.empty() ? 16 : slots_.size() * 2);
  }

  void Place(std::uint64_t h, TTreeNode* node) {
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.node == nullptr) {
        s = {h, node};
        ++used_;
        ++size_;
        return;
      }
    }
  }

  void Rehash(std::size_t cap) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(cap));
    mask_ = cap - 1;
    used_ = size_ = 0;
    for (const Slot& s : old)
      if (s.node != nullptr && s.node != Tomb()) Place(s.hash, s.node);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;  // slots not null (tombs included)
  std::size_t size_ = 0;  // children held
};

// The children of one list in order, or a first part of them: blocks of
// kBlock to 2 * kBlock entries, so that an insertion in the middle moves one
// block and not the whole table (a sorted tree filled in another order inserts
// everywhere).  Reading entry i is a binary search over the block starts.
class TPositionTable {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TTreeNode* operator[](std::size_t i) const {
    const std::size_t b = BlockOf(i);
    return blocks_[b][i - starts_[b]];
  }
  TTreeNode* back() const { return blocks_.back().back(); }

  void push_back(TTreeNode* node) {
    if (blocks_.empty() || blocks_.back().size() >= kBlock) {
      starts_.push_back(size_);
      blocks_.emplace_back().reserve(kBlock);
    }
    blocks_.back().push_back(node);
    ++size_;
  }

  void insert(std::size_t pos, TTreeNode* node) {
    if (pos >= size_) {
      push_back(node);
      return;
    }
    const std::size_t b = BlockOf(pos);
    std::vector<TTreeNode*>& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(pos - starts_[b]), node);
    ++size_;
    for (std::size_t k = b + 1; k < starts_.size(); ++k) ++starts_[k];
    if (block.size() >= 2 * kBlock) Split(b);
  }

  // The first entry for which pred is false, the table being partitioned by
  // pred (a sorted list by "is below"): over the blocks' first entries, then
  // inside one block.
  template <class Pred>
  std::size_t PartitionPoint(Pred pred) const {
    const auto block =
        std::partition_point(blocks_.begin(), blocks_.end(),
                             [&](const std::vector<TTreeNode*>& b) { return pred(b.front()); });
    if (block == blocks_.begin()) return 0;
    const std::size_t b = static_cast<std::size_t>(block - blocks_.begin()) - 1;
    const std::vector<TTreeNode*>& entries = blocks_[b];
    return starts_[b] +
           static_cast<std::size_t>(std::partition_point(entries.begin() + 1, entries.end(), pred) -
                                    entries.begin());
  }

  // Keeps the first n entries.
  void truncate(std::size_t n) {
    if (n >= size_) return;
    const std::size_t b = BlockOf(n);
    blocks_[b].resize(n - starts_[b]);
    const std::size_t keep = blocks_[b].empty() ? b : b + 1;
    blocks_.resize(keep);
    starts_.resize(keep);
    size_ = n;
  }

  void assign(const std::vector<TTreeNode*>& order) {
    blocks_.clear();
    starts_.clear();
    size_ = 0;
    for (TTreeNode* node : order) push_back(node);
  }

 private:
  static constexpr std::size_t kBlock = 512;

  std::size_t BlockOf(std::size_t i) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) -
                                    starts_.begin()) -
           1;
  }

  void Split(std::size_t b) {
    std::vector<TTreeNode*> tail(blocks_[b].begin() + kBlock, blocks_[b].end());
    blocks_[b].resize(kBlock);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1), starts_[b] + kBlock);
  }

  std::vector<std::vector<TTreeNode*>> blocks_;
  std::vector<std::size_t> starts_;  // index of each block's first entry
  std::size_t size_ = 0;
};

}  // namespace

// Name keys hash the children's own texts: a child leaves the index before
// its text changes or it leaves the list.
struct TTreeNode::TChildLists {
  bool named = false;       // names holds every child
  bool positioned = false;  // at is kept (see positions in the header)
  TNameIndex names;
  TPositionTable at;
};

TTreeNode::TChildLists& TTreeNode::Lists() const {
  if (!lists_) lists_ = std::make_unique<TChildLists>();
  return *lists_;
}

bool TTreeNode::Named() const { return lists_ && lists_->named; }
bool TTreeNode::Positioned() const { return lists_ && lists_->positioned; }

void TTreeNode::IndexChild(TTreeNode* child) const {
  if (Named()) lists_->names.Add(child, child->text_);
}

void TTreeNode::UnindexChild(TTreeNode* child) const {
  if (Named()) lists_->names.Remove(child, child->text_);
}

TTreeNode* TTreeNode::FindChildFrom(std::string_view text, const TTreeNode* start) const {
  if (!start) return nullptr;
  if (!Named() && childCount_ < static_cast<int>(kIndexedChildren)) {
    TTreeNode* caseless = nullptr;
    for (TTreeNode* n = const_cast<TTreeNode*>(start); n; n = n->next_) {
      if (n->text_ == text) return n;
      if (FoldedEqual{}(n->text_, text)) caseless = n;
    }
    return caseless;
  }
  if (!Named()) {
    Lists().named = true;
    lists_->names.Reserve(static_cast<std::size_t>(childCount_));
    for (TTreeNode* child = first_; child; child = child->next_)
      lists_->names.Add(child, child->text_);
  }
  const TNameIndex& names = lists_->names;
  TTreeNode* any = nullptr;
  int candidates = 0;
  names.ForEach(text, [&](TTreeNode* n) {
    any = n;
    ++candidates;
  });
  if (candidates == 0) return nullptr;
  if (start == first_ && candidates == 1) return any;  // the only candidate
  EnsureIndexes();
  const int from = start->index_;
  TTreeNode* exact = nullptr;
  TTreeNode* caseless = nullptr;
  names.ForEach(text, [&](TTreeNode* n) {
    const int i = n->index_;
    if (i < from) return;
    if (n->text_ == text) {
      if (!exact || i < exact->index_) exact = n;
    } else if (!caseless || i > caseless->index_) {
      caseless = n;
    }
  });
  return exact ? exact : caseless;
}

TTreeNode* TTreeNode::FindChild(std::string_view text) const { return FindChildFrom(text, first_); }

TTreeNode* TTreeNode::FindFromHere(std::string_view text) const {
  if (!parent_)
    return text_ == text || AnsiSameText(text_, text) ? const_cast<TTreeNode*>(this) : nullptr;
  return parent_->FindChildFrom(text, this);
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
  if (anchor_) {
    anchor_->node = nullptr;
    TNodeRef::Drop(anchor_);
  }
  DestroyChildren();
  DropData();
}

void TTreeNode::DropData() {
  const DataKind kind = std::exchange(kind_, DataKind::Empty);
  TNodeRecord* record = kind == DataKind::Record ? record_ : nullptr;
  TNodeAnchor* twin = kind == DataKind::Twin ? twin_ : nullptr;
  record_ = nullptr;
  TNodeRef::Drop(twin);
  delete record;
}

void TTreeNode::DestroyChildren() {
  // One work list of nodes still to free: a node's children are spliced in
  // before it is freed, so no destructor recurses.
  TTreeNode* work = first_;
  first_ = nullptr;
  childCount_ = 0;
  lists_.reset();
  while (work) {
    TTreeNode* n = work;
    if (n->first_) {
      n->Last()->next_ = n->next_;
      work = n->first_;
      n->first_ = nullptr;
      n->childCount_ = 0;
    } else {
      work = n->next_;
    }
    delete n;
  }
}

void TTreeNode::LinkChild(TTreeNode* node, TTreeNode* before, int pos) {
  TTreeNode* last = Last();
  node->parent_ = this;
  node->next_ = before;
  if (!first_) {
    first_ = node;
    node->prev_ = node;
  } else if (before == first_) {
    node->prev_ = last;
    first_->prev_ = node;
    first_ = node;
  } else if (!before) {
    node->prev_ = last;
    last->next_ = node;
    first_->prev_ = node;
  } else {
    node->prev_ = before->prev_;
    before->prev_->next_ = node;
    before->prev_ = node;
  }
  ++childCount_;
  node->index_ = pos;
  if (before) MarkIndexesFrom(pos);
  // The position table stays right: a node lands inside it or just after it.
  if (Positioned() && static_cast<int>(lists_->at.size()) >= pos)
    lists_->at.insert(static_cast<std::size_t>(pos), node);
}

void TTreeNode::UnlinkChild(TTreeNode* node) {
  // A child whose index is not known sits at or after dirtyFrom_: the known
  // part of the list does not move.
  // The position table keeps the part before the node (shortening it is
  // O(1), where taking one entry out would move all that follow: a clear
  // removes twins from the middle of long lists, one after another).
  auto* at = Positioned() ? &lists_->at : nullptr;
  const int pos = node->index_ < dirtyFrom_ ? node->index_ : dirtyFrom_;
  if (at && static_cast<int>(at->size()) > pos) at->truncate(static_cast<std::size_t>(pos));
  if (node->index_ < dirtyFrom_ && node->next_) MarkIndexesFrom(node->index_);
  if (node == first_) {
    first_ = node->next_;
    if (first_) first_->prev_ = node->prev_;  // the last child
  } else if (!node->next_) {
    node->prev_->next_ = nullptr;
    first_->prev_ = node->prev_;
  } else {
    node->prev_->next_ = node->next_;
    node->next_->prev_ = node->prev_;
  }
  --childCount_;
  node->parent_ = nullptr;
  node->prev_ = node->next_ = nullptr;
}

TNodeRef TTreeNode::Ref() {
  if (!anchor_) {
    anchor_ = new TNodeAnchor;
    anchor_->node = this;
  }
  TNodeRef ref;
  ref.anchor_ = TNodeRef::Hold(anchor_);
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
  return kind_ == DataKind::Empty || (kind_ == DataKind::Twin && twin_->node == nullptr);
}

void TTreeNode::Relink(const std::vector<TTreeNode*>& order) {
  TTreeNode* prev = nullptr;
  // A position table that is kept is refilled; none is made here: most
  // lists of a sorted tree are never asked for a position (Item() makes the
  // table on demand).
  if (Positioned()) lists_->at.assign(order);
  int i = 0;
  for (TTreeNode* n : order) {
    n->prev_ = prev;
    n->next_ = nullptr;
    n->index_ = i++;
    if (prev)
      prev->next_ = n;
    else
      first_ = n;
    prev = n;
  }
  if (first_) first_->prev_ = prev;
  dirtyFrom_ = INT_MAX;
}

void TTreeNode::DataChanged() {
  if (!owner_ || !parent_) return;
  TTreeView* view = owner_->view_;
  if (owner_->BeginChange()) view->Notify([&](TTreeObserver* o) { o->NodeChanged(this); });
  if (view->SortsOnData()) view->Resort(this);
}

void TTreeNode::SetRecord(std::unique_ptr<TNodeRecord> record) {
  // The new record is in place before the previous one is freed.
  const DataKind oldKind = std::exchange(kind_, record ? DataKind::Record : DataKind::Empty);
  TNodeRecord* oldRecord = oldKind == DataKind::Record ? record_ : nullptr;
  TNodeAnchor* oldTwin = oldKind == DataKind::Twin ? twin_ : nullptr;
  record_ = record.release();
  TNodeRef::Drop(oldTwin);
  delete oldRecord;
  DataChanged();
}

std::unique_ptr<TNodeRecord> TTreeNode::TakeRecord() {
  if (kind_ != DataKind::Record) return nullptr;
  std::unique_ptr<TNodeRecord> record(std::exchange(record_, nullptr));
  kind_ = DataKind::Empty;
  DataChanged();
  return record;
}

void TTreeNode::SetTwin(TTreeNode* twin) {
  TNodeAnchor* anchor = nullptr;
  if (twin) {
    TNodeRef ref = twin->Ref();
    anchor = std::exchange(ref.anchor_, nullptr);  // the data keeps the hold
  }
  DropData();
  if (anchor) {
    twin_ = anchor;
    kind_ = DataKind::Twin;
  }
  DataChanged();
}

void TTreeNode::SetFlags(std::uint8_t flags) {
  DropData();
  flags_ = flags;
  kind_ = DataKind::Flags;
  DataChanged();
}

void TTreeNode::ClearData() {
  DropData();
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
  if (dirtyFrom_ == INT_MAX) return;
  if (dirtyFrom_ < childCount_) {
    // Renumber through the position table as far as it goes, then along the
    // list (from the first child when there is no table).
    int i = 0;
    TTreeNode* n = first_;
    TPositionTable* at = Positioned() ? &lists_->at : nullptr;
    if (at) {
      for (std::size_t k = static_cast<std::size_t>(dirtyFrom_); k < at->size(); ++k)
        (*at)[k]->index_ = static_cast<int>(k);
      i = static_cast<int>(at->size());
      n = at->empty() ? first_ : at->back()->next_;
    }
    for (; n; n = n->next_, ++i) {
      n->index_ = i;
      if (at) at->push_back(n);
    }
  }
  dirtyFrom_ = INT_MAX;
}

void TTreeNode::EnsurePositions() const {
  // The table is always a true first part of the list (LinkChild and
  // UnlinkChild keep it so), whatever the cached indexes say: completing it
  // needs no renumbering, so a sorted insertion stays logarithmic.
  Lists().positioned = true;
  auto& at = lists_->at;
  if (static_cast<int>(at.size()) == childCount_) return;
  for (TTreeNode* n = at.empty() ? first_ : at.back()->next_; n; n = n->next_) at.push_back(n);
}

void TTreeNode::MarkIndexesFrom(int pos) const { dirtyFrom_ = std::min(dirtyFrom_, pos); }

int TTreeNode::Index() const {
  if (!parent_) return -1;
  if (index_ >= parent_->dirtyFrom_) parent_->EnsureIndexes();
  return index_;
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= childCount_) return nullptr;
  if (index == 0) return first_;
  if (index == childCount_ - 1) return Last();
  if (!Positioned() || static_cast<int>(lists_->at.size()) <= index) EnsurePositions();
  return lists_->at[static_cast<std::size_t>(index)];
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

TTreeNode* TTreeNode::GetNext() const {
  if (first_) return first_;
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (n->next_) return n->next_;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* s = getPrevSibling();
  if (!s) return Parent();
  while (s->first_) s = s->Last();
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
  const std::size_t size = static_cast<std::size_t>(newParent->childCount_ - (sameParent ? 1 : 0));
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
  kids.reserve(static_cast<std::size_t>(childCount_));
  for (TTreeNode* kid = Last(); kid; kid = kid->getPrevSibling()) kids.push_back(kid->Ref());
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

// The root frees the nodes without a call per level, so a deep tree is
// freed whole.
TTreeNodes::~TTreeNodes() = default;

TTreeNode* TTreeNodes::Owned(TTreeNode* node) const {
  if (!node) return &root_;
  if (node->owner_ != this || !node->parent_)
    throw std::invalid_argument("tree node of another tree view");
  return node;
}

bool TTreeNodes::MoveAllUnder(const std::vector<std::pair<TTreeNode*, TTreeNode*>>& moves) {
  // Check every pair and the parents the moves end with before touching the
  // tree: a loop would cut its nodes off the root.
  std::unordered_map<TTreeNode*, TTreeNode*> finalParent;
  for (const auto& [node, parent] : moves) {
    if (!node || !parent || node == parent || node->owner_ != this || !node->parent_ ||
        node->deleting_ || parent->owner_ != this || !parent->parent_ || parent->deleting_)
      return false;
    finalParent[node] = parent;
  }
  std::unordered_map<TTreeNode*, char> state;  // 1: on the walk, 2: reaches the root
  std::vector<TTreeNode*> walk;
  for (const auto& entry : finalParent) {
    walk.clear();
    TTreeNode* n = entry.first;
    while (n != &root_) {
      char& st = state[n];
      if (st == 2) break;
      if (st == 1) return false;
      st = 1;
      walk.push_back(n);
      auto it = finalParent.find(n);
      n = it != finalParent.end() ? it->second : n->parent_;
    }
    for (TTreeNode* w : walk) state[w] = 2;
  }
  if (moves.empty()) return true;

  BeginUpdate();
  for (const auto& [node, parent] : moves) {
    const bool sameParent = node->parent_ == parent;
    std::size_t pos = static_cast<std::size_t>(parent->childCount_ - (sameParent ? 1 : 0));
    if (view_->SortsOnText()) pos = view_->SortedPlace(parent, node, pos);
    view_->Relocate(node, parent, pos, false);
  }
  // One walk sets every level.
  std::vector<TTreeNode*> stack{&root_};
  while (!stack.empty()) {
    TTreeNode* n = stack.back();
    stack.pop_back();
    for (TTreeNode* kid = n->first_; kid; kid = kid->next_) {
      kid->level_ = n->level_ + 1;
      stack.push_back(kid);
    }
  }
  EndUpdate();
  return true;
}

bool TTreeNodes::Reorder(TTreeNode* parent, const std::vector<TTreeNode*>& order) {
  TTreeNode* p = Owned(parent);
  const std::size_t count = static_cast<std::size_t>(p->childCount_);
  if (order.size() != count || p->deleting_) return false;
  p->EnsureIndexes();
  std::vector<char> seen(count, 0);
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
  p->Relink(order);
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

TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, TTreeNode* before, std::string text) {
  auto owned = std::make_unique<TTreeNode>();
  TTreeNode* node = owned.get();
  node->owner_ = this;
  node->text_ = std::move(text);
  node->level_ = parent->level_ + 1;
  std::size_t pos = !before                    ? static_cast<std::size_t>(parent->childCount_)
                    : before == parent->first_ ? 0
                                               : static_cast<std::size_t>(before->Index());
  // Sorted: after the siblings that compare equal.
  if (view_->SortsOnText()) {
    pos = view_->SortedPlace(parent, node, static_cast<std::size_t>(parent->childCount_));
    before = parent->Item(static_cast<int>(pos));
  }

  const bool fine = BeginChange();
  if (fine)
    view_->Notify(
        [&](TTreeObserver* o) { o->NodeAboutToBeInserted(Public(parent), static_cast<int>(pos)); });
  parent->LinkChild(owned.release(), before, static_cast<int>(pos));
  parent->IndexChild(node);
  ++count_;
  StructureChanged();
  if (fine) view_->Notify([&](TTreeObserver* o) { o->NodeInserted(node); });
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, std::string text) {
  TTreeNode* parent = sibling ? Owned(sibling)->parent_ : &root_;
  return InsertNode(parent, nullptr, std::move(text));
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, std::string text) {
  TTreeNode* parent = sibling ? Owned(sibling)->parent_ : &root_;
  return InsertNode(parent, parent->first_, std::move(text));
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string text) {
  return InsertNode(Owned(parent), nullptr, std::move(text));
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, std::string text) {
  TTreeNode* p = Owned(parent);
  return InsertNode(p, p->first_, std::move(text));
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, std::string text) {
  if (!sibling) return InsertNode(&root_, nullptr, std::move(text));
  Owned(sibling);
  return InsertNode(sibling->parent_, sibling, std::move(text));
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
    while (cur->first_) {
      cur = cur->Last();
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
      if (cur->first_) continue;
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
  const bool fine = BeginChange();
  // Only observers need the row: a removal itself never numbers the siblings.
  const int idx = fine ? node->Index() : -1;
  if (fine) view_->Notify([&](TTreeObserver* o) { o->NodeAboutToBeRemoved(node); });
  if (view_->selected_ == node) {
    view_->selected_ = nullptr;
    selectionLost_ = true;
  }
  parent->UnindexChild(node);
  parent->UnlinkChild(node);
  std::unique_ptr<TTreeNode> owned(node);
  --count_;
  StructureChanged();
  if (fine) view_->Notify([&](TTreeObserver* o) { o->NodeRemoved(Public(parent), idx); });
  owned.reset();  // frees the record; weak handles read null from here on
}

void TTreeNodes::Clear() {
  TUpdateScope update(*this);
  std::vector<TNodeRef> tops;
  tops.reserve(static_cast<std::size_t>(root_.childCount_));
  for (TTreeNode* top = root_.Last(); top; top = top->getPrevSibling()) tops.push_back(top->Ref());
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
  if (parent->childCount_ > 1) {
    std::vector<TTreeNode*> kids;
    bool sorted = true;
    if (!*run.compare && !OnCompare) {
      // The text order: a key of the first weights decides most comparisons
      // without reading the texts.
      // Names alike in their first eight weights (members named after one
      // word) are told apart by the next eight.
      struct Keyed {
        std::uint64_t key;
        std::uint64_t key2;
        TTreeNode* node;
      };
      std::vector<Keyed> keyed;
      keyed.reserve(static_cast<std::size_t>(parent->childCount_));
      for (TTreeNode* n = parent->first_; n; n = n->next_) {
        const std::string_view text = n->text_;
        keyed.push_back(
            {AnsiSortPrefix(text), text.size() > 8 ? AnsiSortPrefix(text.substr(8)) : 0, n});
      }
      auto less = [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.key2 != b.key2) return a.key2 < b.key2;
        return AnsiCompareStr(a.node->text_, b.node->text_) < 0;
      };
      for (std::size_t i = 1; sorted && i < keyed.size(); ++i)
        sorted = !less(keyed[i], keyed[i - 1]);
      if (!sorted) {
        std::stable_sort(keyed.begin(), keyed.end(), less);
        kids.reserve(keyed.size());
        for (const Keyed& k : keyed) kids.push_back(k.node);
      }
    } else {
      auto less = [&](TTreeNode* a, TTreeNode* b) {
        return (*run.compare ? (*run.compare)(a, b) : CompareNodes(a, b)) < 0;
      };
      for (TTreeNode* n = parent->first_; sorted && n->next_; n = n->next_)
        sorted = !less(n->next_, n);
      if (!sorted) {
        kids.reserve(static_cast<std::size_t>(parent->childCount_));
        for (TTreeNode* n = parent->first_; n; n = n->next_) kids.push_back(n);
        std::stable_sort(kids.begin(), kids.end(), less);
      }
    }
    // A stable sort leaves a sorted list as it is: only announce real changes.
    if (!sorted) {
      if (!run.started) {
        run.started = true;
        run.fine = Items.BeginChange();
        if (run.fine) Notify([](TTreeObserver* o) { o->LayoutAboutToBeChanged(); });
      }
      parent->Relink(kids);
    }
  }
  if (recurse)
    for (TTreeNode* kid = parent->first_; kid; kid = kid->next_)
      if (kid->HasChildren()) SortChildren(kid, run, true);
}

std::size_t TTreeView::SortedPlace(TTreeNode* parent, TTreeNode* node, std::size_t wanted) const {
  parent->EnsurePositions();
  const auto& kids = parent->lists_->at;
  if (node->parent_ != parent) {
    // A new sibling: after those that sort below it or equal to it.
    const std::size_t first =
        kids.PartitionPoint([&](TTreeNode* x) { return CompareNodes(x, node) < 0; });
    const std::size_t last =
        kids.PartitionPoint([&](TTreeNode* x) { return CompareNodes(node, x) >= 0; });
    return std::clamp(wanted, first, std::max(first, last));
  }
  // The list without the node itself.
  const std::size_t skip = static_cast<std::size_t>(node->Index());
  const std::size_t n = kids.size() - 1;
  auto at = [&](std::size_t i) { return kids[i < skip ? i : i + 1]; };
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

void TTreeView::Relocate(TTreeNode* node, TTreeNode* newParent, std::size_t pos, bool setLevels) {
  TTreeNode* oldParent = node->parent_;
  const bool same = oldParent == newParent;
  const bool observed = !observers_.empty() && !Items.Updating();
  // The old row is needed for a move within the list and by observers only.
  const std::size_t oldIdx = same || observed ? static_cast<std::size_t>(node->Index()) : 0;
  if (same && pos == oldIdx) return;
  const bool fine = Items.BeginChange();
  const std::size_t destRow = same && pos > oldIdx ? pos + 1 : pos;
  if (fine)
    Notify([&](TTreeObserver* o) {
      o->NodeAboutToBeMoved(node, Items.Public(newParent), static_cast<int>(destRow));
    });
  if (!same) oldParent->UnindexChild(node);
  oldParent->UnlinkChild(node);
  TTreeNode* before = static_cast<int>(pos) == newParent->childCount_
                          ? nullptr
                          : newParent->Item(static_cast<int>(pos));
  newParent->LinkChild(node, before, static_cast<int>(pos));
  if (!same) newParent->IndexChild(node);
  const int delta = newParent->level_ + 1 - node->level_;
  if (setLevels && delta != 0) {
    std::vector<TTreeNode*> stack{node};
    while (!stack.empty()) {
      TTreeNode* n = stack.back();
      stack.pop_back();
      n->level_ += delta;
      for (TTreeNode* kid = n->first_; kid; kid = kid->next_) stack.push_back(kid);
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
  Notify([](TTreeObserver* o) { o->TreeDetached(); });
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
