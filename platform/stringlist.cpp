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

std::size_t TStringList::Items::BlockOf(int index) const {
  auto inBlock = [&](std::size_t b) {
    return b < blocks_.size() && index >= starts_[b] &&
           index < starts_[b] + static_cast<int>(blocks_[b].size());
  };
  std::size_t hint = hint_.load(std::memory_order_relaxed);
  if (inBlock(hint)) return hint;
  if (inBlock(hint + 1)) {
    hint_.store(hint + 1, std::memory_order_relaxed);
    return hint + 1;
  }
  auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  hint = static_cast<std::size_t>(it - starts_.begin()) - 1;
  hint_.store(hint, std::memory_order_relaxed);
  return hint;
}

TStringList::Item& TStringList::Items::At(int index) {
  std::size_t b = BlockOf(index);
  return blocks_[b][static_cast<std::size_t>(index - starts_[b])];
}

const TStringList::Item& TStringList::Items::At(int index) const {
  std::size_t b = BlockOf(index);
  return blocks_[b][static_cast<std::size_t>(index - starts_[b])];
}

void TStringList::Items::Renumber(std::size_t fromBlock) {
  starts_.resize(blocks_.size());
  for (std::size_t b = fromBlock; b < blocks_.size(); ++b) {
    starts_[b] = b == 0 ? 0 : starts_[b - 1] + static_cast<int>(blocks_[b - 1].size());
  }
}

void TStringList::Items::PushBack(Item item) {
  if (blocks_.empty() || blocks_.back().size() >= kMaxBlock) {
    // The first block grows as it fills (small lists stay small); later ones
    // are taken whole.
    const std::size_t capacity = blocks_.empty() ? kFirstBlock : kMaxBlock;
    blocks_.emplace_back().reserve(capacity);
    starts_.push_back(count_);
  }
  std::vector<Item>& block = blocks_.back();
  if (block.size() == block.capacity()) block.reserve(std::min(kMaxBlock, block.size() * 2));
  block.push_back(std::move(item));
  ++count_;
}

void TStringList::Items::Insert(int index, Item item) {
  if (index == count_) {
    PushBack(std::move(item));
    return;
  }
  std::size_t b = BlockOf(index);
  std::vector<Item>& block = blocks_[b];
  block.insert(block.begin() + (index - starts_[b]), std::move(item));
  ++count_;
  if (block.size() > kMaxBlock) {
    std::vector<Item> tail(std::make_move_iterator(block.begin() + kMaxBlock / 2),
                           std::make_move_iterator(block.end()));
    block.erase(block.begin() + kMaxBlock / 2, block.end());
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
    hint_.store(0, std::memory_order_relaxed);
  }
  Renumber(b + 1);
}

void TStringList::Items::Erase(int index) {
  std::size_t b = BlockOf(index);
  std::vector<Item>& block = blocks_[b];
  block.erase(block.begin() + (index - starts_[b]));
  --count_;
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    hint_.store(0, std::memory_order_relaxed);
  } else if (b + 1 < blocks_.size() && block.size() + blocks_[b + 1].size() <= kMaxBlock / 2) {
    // Keep blocks from thinning out after many deletions.
    std::vector<Item>& next = blocks_[b + 1];
    block.insert(block.end(), std::make_move_iterator(next.begin()),
                 std::make_move_iterator(next.end()));
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    hint_.store(0, std::memory_order_relaxed);
  }
  Renumber(b);
}

void TStringList::Items::Clear() {
  blocks_.clear();
  starts_.clear();
  count_ = 0;
  hint_.store(0, std::memory_order_relaxed);
}

std::vector<TStringList::Item> TStringList::Items::TakeAll() {
  std::vector<Item> all;
  all.reserve(static_cast<std::size_t>(count_));
  for (auto& block : blocks_) {
    all.insert(all.end(), std::make_move_iterator(block.begin()),
               std::make_move_iterator(block.end()));
  }
  Clear();
  return all;
}

void TStringList::Items::Reset(std::vector<Item>&& items) {
  Clear();
  for (Item& item : items) PushBack(std::move(item));
}

template <class Before>
int TStringList::Items::LowerBound(Before before) const {
  // The first block whose last item is not before the key holds the answer.
  auto blockIt =
      std::partition_point(blocks_.begin(), blocks_.end(),
                           [&](const std::vector<Item>& block) { return before(block.back()); });
  if (blockIt == blocks_.end()) return count_;
  auto b = static_cast<std::size_t>(blockIt - blocks_.begin());
  auto it = std::partition_point(blockIt->begin(), blockIt->end(), before);
  return starts_[b] + static_cast<int>(it - blockIt->begin());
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
    changedWhileUpdating_ = false;
    Changed();
  }
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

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

void TStringList::SetObject(int index, void* object) {
  CheckIndex(index);
  items_.At(index).Object = object;
  Changed();
}

void TStringList::InsertItem(int index, const std::string& s, void* object) {
  items_.Insert(index, Item{s, object});
  Changed();
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* object) {
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      switch (duplicates_) {
        case TDuplicates::dupIgnore:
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
  std::vector<Item> all = items_.TakeAll();
  std::vector<Item> sorted;
  sorted.reserve(all.size());
  for (int i : order) sorted.push_back(std::move(all[static_cast<std::size_t>(i)]));
  items_.Reset(std::move(sorted));
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  if (sorted_) Sort();
}

// ---------------------------------------------------------------------------
// Names and values

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  std::size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const {
  if (index < 0) return {};
  const std::string& s = Strings(index);
  std::size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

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
    if (duplicates_ != TDuplicates::dupAccept && Find(line, existing) && existing != index) {
      if (duplicates_ == TDuplicates::dupError)
        throw EStringListError("String list does not allow duplicates");
      Delete(index);
      return;
    }
    void* object = items_.At(index).Object;
    items_.Erase(index);
    AddObject(line, object);
  }
}

// ---------------------------------------------------------------------------
// Text forms

std::string TStringList::Text() const {
  std::size_t size = 0;
  for (const std::string& s : *this) size += s.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& s : *this) text.append(s).append("\r\n");
  return text;
}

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
  if (Count() == 1 && Strings(0).empty()) return std::string(2, quoteChar);
  std::string out;
  bool first = true;
  for (const std::string& s : *this) {
    if (!first) out += delimiter;
    first = false;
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

void TStringList::SplitDelimited(std::string_view text, char delimiter, char quoteChar) {
  auto blank = IsTrimmedByte;
  TUpdateScope update(*this);
  Clear();
  std::size_t i = 0, n = text.size();
  while (i < n && blank(text[i])) ++i;
  while (i < n) {
    std::string item;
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
  if (&source == this) return;
  TUpdateScope update(*this);
  Clear();
  AddStrings(source);
  update.End();
}

bool TStringList::LoadFromFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  SetText(bytes);
  return true;
}

bool TStringList::SaveToFile(const std::string& path) const { return WriteFileBytes(path, Text()); }

}  // namespace qv
