/*
 * Keeps strings with object pointers in blocks of up to 256 entries and builds indexing, sorting,
 * name=value lookup and text conversion on top. An index or a LowerBound search first picks the
 * block, then the entry inside it, while edits split, merge and renumber blocks. The list layer
 * above checks indexes and the sorted rule, edits the blocks, then calls Changed, which fires
 * OnChange or just notes the change while updateCount_ is above zero. Parsing and copying feed
 * entries through the virtual Clear, Add and AddObject. Binary search needs the entries in
 * CompareStrings order while sorted_ is set.
 */
#include "platform/stringlist.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/collation.h"
#include "platform/files.h"
#include "platform/scopes.h"
#include "platform/textutil.h"

namespace qv {

// ---------------------------------------------------------------------------
// Block storage

TStringList::Items::Store& TStringList::Items::Made() {
  if (!store_) store_ = std::make_unique<Store>();
  return *store_;
}

// Needs existing storage and 0 <= index < count. It tries the block found last, then the one after
// it, which makes a walk through the list cheap, and falls back to binary search.
std::size_t TStringList::Items::BlockOf(int index) const {
  const Store& s = *store_;
  auto inBlock = [&](std::size_t b) {
    return b < s.blocks.size() && index >= s.blocks[b].start &&
           index < s.blocks[b].start + static_cast<int>(s.blocks[b].items.size());
  };
  // The hint is only a guess that inBlock tests before use, so a stale value or one stored by
  // another reader costs a search but cannot give a wrong block. Relaxed order is enough for that.
  std::size_t hint = s.hint.load(std::memory_order_relaxed);
  if (inBlock(hint)) return hint;
  if (inBlock(hint + 1)) {
    s.hint.store(hint + 1, std::memory_order_relaxed);
    return hint + 1;
  }
  // Finds the first block that starts after index; the block before it holds the entry. With
  // starts 0, 256 and 512, index 300 stops at the third block, so the answer is block 1.
  auto it = std::upper_bound(s.blocks.begin(), s.blocks.end(), index,
                             [](int i, const Block& block) { return i < block.start; });
  hint = static_cast<std::size_t>(it - s.blocks.begin()) - 1;
  s.hint.store(hint, std::memory_order_relaxed);
  return hint;
}

TStringList::Item& TStringList::Items::At(int index) {
  Block& block = store_->blocks[BlockOf(index)];
  return block.items[static_cast<std::size_t>(index - block.start)];
}

const TStringList::Item& TStringList::Items::At(int index) const {
  const Block& block = store_->blocks[BlockOf(index)];
  return block.items[static_cast<std::size_t>(index - block.start)];
}

// Each start is computed from the block before it, so the starts of all blocks before fromBlock
// must already be right.
void TStringList::Items::Renumber(std::size_t fromBlock) {
  std::vector<Block>& blocks = store_->blocks;
  for (std::size_t b = fromBlock; b < blocks.size(); ++b) {
    blocks[b].start =
        b == 0 ? 0 : blocks[b - 1].start + static_cast<int>(blocks[b - 1].items.size());
  }
}

// Appending needs no renumbering: a new block starts at the current count and no other block
// moves.
void TStringList::Items::PushBack(Item item) {
  Store& s = Made();
  if (s.blocks.empty() || s.blocks.back().items.size() >= kMaxBlock) {
    // The first block grows as it fills (small lists stay small); later ones
    // are taken whole.
    const std::size_t capacity = s.blocks.empty() ? kFirstBlock : kMaxBlock;
    Block& block = s.blocks.emplace_back();
    block.items.reserve(capacity);
    block.start = s.count;
  }
  std::vector<Item>& items = s.blocks.back().items;
  // Doubles the capacity by hand to stop it at kMaxBlock: the first block grows 1, 2, 4 and so on
  // up to 256.
  if (items.size() == items.capacity()) items.reserve(std::min(kMaxBlock, items.size() * 2));
  items.push_back(std::move(item));
  ++s.count;
}

void TStringList::Items::Insert(int index, Item item) {
  // The end position belongs to no block, so BlockOf could not find it. This branch also covers a
  // list without storage.
  if (index == Size()) {
    PushBack(std::move(item));
    return;
  }
  Store& s = *store_;
  std::size_t b = BlockOf(index);
  std::vector<Item>& items = s.blocks[b].items;
  items.insert(items.begin() + (index - s.blocks[b].start), std::move(item));
  ++s.count;
  // The block may hold one entry too many for a moment. At 257 entries the first 128 stay and the
  // other 129 move to a new block right after it.
  if (items.size() > kMaxBlock) {
    Block tail;
    tail.items.assign(std::make_move_iterator(items.begin() + kMaxBlock / 2),
                      std::make_move_iterator(items.end()));
    items.erase(items.begin() + kMaxBlock / 2, items.end());
    // This can move the blocks in memory, so the items reference must not be used from here on.
    s.blocks.insert(s.blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
    s.hint.store(0, std::memory_order_relaxed);
  }
  // The block that took the entry keeps its start; those after it shift.
  Renumber(b + 1);
}

void TStringList::Items::Erase(int index) {
  Store& s = *store_;
  std::size_t b = BlockOf(index);
  std::vector<Item>& items = s.blocks[b].items;
  items.erase(items.begin() + (index - s.blocks[b].start));
  --s.count;
  // An empty block must go at once, because LowerBound reads the last item of the blocks it
  // visits.
  if (items.empty()) {
    s.blocks.erase(s.blocks.begin() + static_cast<std::ptrdiff_t>(b));
    s.hint.store(0, std::memory_order_relaxed);
  } else if (b + 1 < s.blocks.size() &&
             items.size() + s.blocks[b + 1].items.size() <= kMaxBlock / 2) {
    // Keep blocks from thinning out after many deletions.
    std::vector<Item>& next = s.blocks[b + 1].items;
    // Merging only up to half a block leaves room to grow: blocks of 60 and 68 entries become one
    // of 128, which takes another 128 inserts before it splits.
    items.insert(items.end(), std::make_move_iterator(next.begin()),
                 std::make_move_iterator(next.end()));
    s.blocks.erase(s.blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    s.hint.store(0, std::memory_order_relaxed);
  }
  // Starts at b, not b + 1, since another block may now stand at that place.
  Renumber(b);
}

void TStringList::Items::Clear() {
  // A list that had items keeps its (empty) storage: lists that are filled
  // and cleared over and over do not pay for it each time.
  if (!store_) return;
  store_->blocks.clear();
  store_->count = 0;
  store_->hint.store(0, std::memory_order_relaxed);
}

// Moves the entries into one contiguous vector for sorting and leaves the list empty; Reset puts
// them back in their new order.
std::vector<TStringList::Item> TStringList::Items::TakeAll() {
  std::vector<Item> all;
  if (!store_) return all;
  all.reserve(static_cast<std::size_t>(store_->count));
  for (Block& block : store_->blocks) {
    all.insert(all.end(), std::make_move_iterator(block.items.begin()),
               std::make_move_iterator(block.items.end()));
  }
  Clear();
  return all;
}

void TStringList::Items::Reset(std::vector<Item>&& items) {
  Clear();
  for (Item& item : items) PushBack(std::move(item));
}

// The predicate must be true for a leading run of entries and false for the rest. With blocks (a,
// c) and (e, g) and the key d, the first block is skipped because c is before d, and the search in
// the second gives index 2.
template <class Before>
int TStringList::Items::LowerBound(Before before) const {
  if (!store_) return 0;
  const Store& s = *store_;
  // The first block whose last item is not before the key holds the answer.
  auto blockIt = std::partition_point(s.blocks.begin(), s.blocks.end(), [&](const Block& block) {
    return before(block.items.back());
  });
  if (blockIt == s.blocks.end()) return s.count;
  auto it = std::partition_point(blockIt->items.begin(), blockIt->items.end(), before);
  return blockIt->start + static_cast<int>(it - blockIt->items.begin());
}

// ---------------------------------------------------------------------------
// Basics

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::Changed() {
  if (updateCount_ > 0) {
    changedWhileUpdating_ = true;
  } else if (OnChange) {
    OnChange();
  }
}

void TStringList::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0 && changedWhileUpdating_) {
    // Cleared before the call, so that an OnChange handler which runs its own update does not find
    // the old flag and fire again.
    changedWhileUpdating_ = false;
    Changed();
  }
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

// Guards the operations that put text at a place the caller chooses, which would break the order
// that binary search relies on.
void TStringList::CheckNotSorted() const {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_.At(index).String;
}

void TStringList::SetString(int index, const std::string& s) {
  CheckNotSorted();
  CheckIndex(index);
  items_.At(index).String = s;
  Changed();
}

void* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_.At(index).Object;
}

// Allowed on a sorted list, since the order depends on the strings alone.
void TStringList::SetObject(int index, void* object) {
  CheckIndex(index);
  items_.At(index).Object = object;
  Changed();
}

// Skips the sorted check so that AddObject can use it; the caller must have chosen a valid index
// that keeps the order.
void TStringList::InsertItem(int index, const std::string& s, void* object) {
  items_.Insert(index, Item{s, object});
  Changed();
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* object) {
  int index = Count();
  // A string after the last one goes at the end: lists are often filled in
  // their own order (a saved list read back), and then one comparison does.
  if (sorted_ && (index == 0 || CompareStrings(items_.At(index - 1).String, s) >= 0)) {
    // Find overwrites index with the sorted place, which is used as it stands when the string is
    // new.
    if (Find(s, index)) {
      switch (duplicates_) {
        case TDuplicates::dupIgnore:
          // Nothing was stored, so Changed is not called.
          return index;
        case TDuplicates::dupError:
          throw EStringListError("String list does not allow duplicates");
        case TDuplicates::dupAccept:
          // After the equal entries, so equal strings keep the order they came in.
          index = items_.LowerBound(
              [&](const Item& item) { return CompareStrings(item.String, s) <= 0; });
          break;
      }
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, void* object) {
  CheckNotSorted();
  if (index < 0 || index > Count()) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.Erase(index);
  Changed();
}

void TStringList::Clear() {
  if (Count() == 0) return;
  items_.Clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckNotSorted();
  CheckIndex(index1);
  CheckIndex(index2);
  if (index1 == index2) return;
  std::swap(items_.At(index1), items_.At(index2));
  Changed();
}

// newIndex is the place the entry has afterwards: moving 0 to 2 in a, b, c, d gives b, c, a, d.
// Moving to the last index works because, after the erase, that index equals the size and Insert
// appends.
void TStringList::Move(int curIndex, int newIndex) {
  CheckNotSorted();
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  Item item = std::move(items_.At(curIndex));
  items_.Erase(curIndex);
  items_.Insert(newIndex, std::move(item));
  Changed();
}

// ---------------------------------------------------------------------------
// Searching and sorting

bool TStringList::Find(std::string_view s, int& index) const {
  if (sorted_) {
    index = items_.LowerBound([&](const Item& item) { return CompareStrings(item.String, s) < 0; });
    // The lower bound may be Count(), also on an empty list, so the range test must come before
    // the entry is read.
    return index < Count() && CompareStrings(items_.At(index).String, s) == 0;
  }
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_.At(i).String, s) == 0) {
      index = i;
      return true;
    }
  }
  index = Count();
  return false;
}

int TStringList::IndexOf(std::string_view s) const {
  int index;
  return Find(s, index) ? index : -1;
}

int TStringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_.At(i).Object == object) return i;
  }
  return -1;
}

// The list is empty while the sort runs, so less must judge by the two items it is given and not
// read the list.
void TStringList::StableSort(const std::function<bool(const Item&, const Item&)>& less) {
  std::vector<Item> all = items_.TakeAll();
  std::stable_sort(all.begin(), all.end(), less);
  items_.Reset(std::move(all));
  Changed();
}

void TStringList::Sort() {
  if (Count() < 2) return;
  StableSort(
      [this](const Item& a, const Item& b) { return CompareStrings(a.String, b.String) < 0; });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  CheckNotSorted();
  if (Count() < 2) return;
  // The comparison sees the list by index, so sort a permutation while the
  // items stay where they are, then apply it.
  std::vector<int> order(static_cast<std::size_t>(Count()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  // Taken out only now, because compare reads the list by index. For c, a, b sorted
  // alphabetically, order is 1, 2, 0, and each old index occurs once, so each item is moved once.
  std::vector<Item> all = items_.TakeAll();
  std::vector<Item> sorted;
  sorted.reserve(all.size());
  for (int i : order) sorted.push_back(std::move(all[static_cast<std::size_t>(i)]));
  items_.Reset(std::move(sorted));
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // Sorting comes before the flag, so the list counts as sorted only once it is. Switching off
  // leaves the entries where they are.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  // Must be set before Sort, because CompareStrings reads it.
  caseSensitive_ = caseSensitive;
  if (sorted_) Sort();
}

// ---------------------------------------------------------------------------
// Names and values

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  // The first separator splits the line: a=b=c has the name a and the value b=c.
  std::size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const {
  // Lets Values pass on the -1 of a name that was not found and get an empty string; an index past
  // the end still throws.
  if (index < 0) return {};
  const std::string& s = Strings(index);
  std::size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// Searches line by line even when sorted, because the order is that of whole lines, not of names.
int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string_view s = items_.At(i).String;
    std::size_t p = s.find(nameValueSeparator_);
    if (p != std::string_view::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  return ValueFromIndex(IndexOfName(name));
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  // Built before the list changes, since name and value may be views of text held in it.
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append(1, nameValueSeparator_).append(value);
  if (index < 0) {
    Add(line);
  } else if (!sorted_) {
    SetString(index, line);
  } else {
    // Sorted: the line moves to its new place.  When an equal line is
    // already there, the rules for duplicates decide.
    int existing;
    // Finding the line at its own index is no clash: with letter case ignored, changing Key=x to
    // key=x finds itself and goes on to the replacement.
    if (duplicates_ != TDuplicates::dupAccept && Find(line, existing) && existing != index) {
      if (duplicates_ == TDuplicates::dupError)
        throw EStringListError("String list does not allow duplicates");
      Delete(index);
      return;
    }
    void* object = items_.At(index).Object;
    // Erases directly rather than through Delete, because a derived Delete may free the object
    // that is stored again in the next step.
    items_.Erase(index);
    AddObject(line, object);
  }
}

// ---------------------------------------------------------------------------
// Text forms

std::string TStringList::Text() const {
  // Two extra bytes per line for CR LF give the exact size, so the text is allocated once.
  std::size_t size = 0;
  for (const std::string& s : *this) size += s.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& s : *this) text.append(s).append("\r\n");
  return text;
}

// The text must not be a view of this list's own strings, as Clear runs before it is read. For a
// CR LF CR LF b the lines are a, an empty one and b.
void TStringList::SetText(std::string_view text) {
  TUpdateScope update(*this);
  Clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    Add(std::string(text.substr(i, end - i)));
    i = end;
    if (i < text.size()) {
      ++i;  // CR, LF, or the CR of CR LF
      if (text[i - 1] == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
  }
  update.End();
}

std::string TStringList::DelimitedText() const { return JoinDelimited(delimiter_, quoteChar_); }

std::string TStringList::JoinDelimited(char delimiter, char quoteChar) const {
  // An empty result would read back as no items, so a single empty string is written as a pair of
  // quotes. Several empty strings need none, since the delimiters count them: two give one
  // delimiter.
  if (Count() == 1 && Strings(0).empty()) return std::string(2, quoteChar);
  std::string out;
  bool first = true;
  for (const std::string& s : *this) {
    if (!first) out += delimiter;
    first = false;
    // Bytes that SplitDelimited would take as a separator or a quote force quoting.
    bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
      return IsTrimmedByte(c) || c == quoteChar || c == delimiter;
    });
    if (!quote) {
      out += s;
      continue;
    }
    out += quoteChar;
    for (char c : s) {
      out += c;
      if (c == quoteChar) out += c;
    }
    out += quoteChar;
  }
  return out;
}

void TStringList::SetDelimitedText(std::string_view text) {
  SplitDelimited(text, delimiter_, quoteChar_);
}

// Blanks and delimiters both end an unquoted item, so with a comma and double quotes, a b, "c,d",
// yields a, b, c,d and a final empty item.
void TStringList::SplitDelimited(std::string_view text, char delimiter, char quoteChar) {
  auto blank = IsTrimmedByte;
  TUpdateScope update(*this);
  Clear();
  std::size_t i = 0, n = text.size();
  while (i < n && blank(text[i])) ++i;
  // At the start of each round i is on a non-blank byte. If that is a delimiter, the item is
  // empty, so a,,b gives three items.
  while (i < n) {
    std::string item;
    // A quote counts only as the first byte of an item; inside an unquoted item it is plain text.
    if (text[i] == quoteChar) {
      // Quoted: up to the closing quote (or the end); a doubled quote is one.
      for (++i; i < n; ++i) {
        if (text[i] == quoteChar) {
          if (i + 1 < n && text[i + 1] == quoteChar) {
            item += quoteChar;
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          item += text[i];
        }
      }
    } else {
      std::size_t start = i;
      while (i < n && !blank(text[i]) && text[i] != delimiter) ++i;
      item.assign(text.substr(start, i - start));
    }
    Add(item);
    while (i < n && blank(text[i])) ++i;
    if (i < n && text[i] == delimiter) {
      if (i + 1 == n) Add(std::string());  // a final delimiter ends with an empty item
      do {
        ++i;
      } while (i < n && blank(text[i]));
    }
  }
  update.End();
}

std::string TStringList::CommaText() const { return JoinDelimited(',', '"'); }

void TStringList::SetCommaText(std::string_view text) { SplitDelimited(text, ',', '"'); }

// ---------------------------------------------------------------------------
// Copies and files

void TStringList::AddStrings(const TStringList& source) {
  // Adding a list to itself would raise the count that the loop runs up to.
  if (&source == this) return;
  TUpdateScope update(*this);
  for (int i = 0; i < source.Count(); ++i) AddObject(source.Strings(i), source.Objects(i));
  update.End();
}

void TStringList::AddStrings(const std::vector<std::string>& strings) {
  TUpdateScope update(*this);
  for (const std::string& s : strings) Add(s);
  update.End();
}

void TStringList::Assign(const TStringList& source) {
  // Without this test, Clear would empty the source before it is copied.
  if (&source == this) return;
  TUpdateScope update(*this);
  Clear();
  AddStrings(source);
  update.End();
}

bool TStringList::LoadFromFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  // Reached only after a complete read, so a failed one does not touch the list.
  SetText(bytes);
  return true;
}

// Loading the file into an unsorted list gives the same strings back, except that one holding CR
// or LF comes back as several lines.
bool TStringList::SaveToFile(const std::string& path) const { return WriteFileBytes(path, Text()); }

}  // namespace qv
