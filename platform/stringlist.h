// TStringList: an ordered or sorted list of 8-bit strings, each with an
// attached object pointer.  Many of the program's own lists derive from it.
//
// Comparison: CompareStrings, virtual; by default AnsiCompareText (letter case
// ignored, the default) or AnsiCompareStr (CaseSensitive).  A sorted list is
// searched by binary search; Duplicates (ignore, accept, error) acts only while
// the list is sorted - an unsorted list takes every string.
//
// Objects are not owned.  A derived list that owns its objects overrides
// Delete and Clear to free them (and frees them in its destructor); base
// operations that drop entries (SetText, Assign, SetDelimitedText) go through
// the virtual Clear, and those that add go through the virtual Add/AddObject.
//
// Storage is a list of blocks, so inserting into a sorted list of 100,000
// entries costs a short block move rather than a move of the whole list.
// A reference returned by Strings() stays valid until the list changes.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Bad index, duplicate string in a list that forbids them, or an operation a
// sorted list does not allow.
class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TStringList;
// <0, 0, >0 for the entries at index1 and index2 (used by CustomSort).
using TStringListSortCompare = std::function<int(const TStringList& list, int index1, int index2)>;

class TStringList {
 public:
  TStringList() = default;
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const { return items_.Size(); }
  bool Empty() const { return items_.Size() == 0; }

  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  // Replaces an entry's string, keeping its object.  Not allowed on a sorted list.
  void SetString(int index, const std::string& s);

  void* Objects(int index) const;
  void SetObject(int index, void* object);
  template <class T>
  T* ObjectAs(int index) const {
    return static_cast<T*>(Objects(index));
  }

  // Appends (unsorted) or inserts at the sorted place.  On a sorted list a
  // string already present is, by Duplicates: ignored (the existing entry's
  // index is returned and `object` is not stored), accepted (placed after the
  // equal entries), or refused with EStringListError.
  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, void* object);
  // Inserts before `index` (0..Count).  Not allowed on a sorted list.
  virtual void Insert(int index, const std::string& s);
  virtual void InsertObject(int index, const std::string& s, void* object);
  virtual void Delete(int index);
  virtual void Clear();

  // Not allowed on a sorted list.
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);

  // Index of the first entry equal to s under CompareStrings, or -1.
  int IndexOf(std::string_view s) const;
  int IndexOfObject(const void* object) const;
  // Sorted: binary search; index := the first equal entry, or the place where s
  // would be inserted.  Unsorted: linear search; index := the first equal
  // entry, or Count().
  bool Find(std::string_view s, int& index) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);  // switching on sorts the list
  // Stable sort by CompareStrings.
  virtual void Sort();
  // Stable sort by `compare`.  Not allowed on a sorted list.
  virtual void CustomSort(const TStringListSortCompare& compare);

  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);  // re-sorts a sorted list

  // name=value lines.  Names compare by CompareStrings (letter case ignored
  // by default); the first line of a name wins.  A line without the separator
  // has an empty name and value.
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;
  // Replaces the first line of that name, or adds one; an empty value deletes
  // the line.  On a sorted list the new line goes to its sorted place.
  void SetValue(std::string_view name, std::string_view value);

  // Every line followed by CR LF, the last one too.
  std::string Text() const;
  // Clears, then adds one line per line of `text`, split at CR LF, LF or CR.
  // A final line end adds no empty line.
  void SetText(std::string_view text);

  // Items joined by Delimiter; an item that is empty-but-alone, or holds a
  // byte <= ' ', the delimiter or the quote character, is quoted with
  // QuoteChar (quotes inside doubled).
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  std::string DelimitedText() const;
  // Clears, then reads items separated by Delimiter or by blanks (bytes
  // <= ' '); quoted items may hold anything, doubled quotes stand for one.
  void SetDelimitedText(std::string_view text);
  // DelimitedText with ',' and '"'.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // Clears, then adds the other list's strings and objects (through AddObject,
  // so this list's sort and duplicate rules apply).  Sort settings are not
  // copied.  An owning list must not take another owner's objects this way.
  virtual void Assign(const TStringList& source);
  void AddStrings(const TStringList& source);
  void AddStrings(const std::vector<std::string>& strings);

  // While updating, OnChange is held back; the last EndUpdate fires it once
  // when anything changed.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }
  std::function<void()> OnChange;

  // The file's bytes as lines (see SetText).  False when it cannot be read;
  // the list is then unchanged.
  virtual bool LoadFromFile(const std::string& path);
  // Text() as bytes, written safely (the old file survives a failure).
  virtual bool SaveToFile(const std::string& path) const;

  // Iteration over the strings.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    const_iterator() = default;
    const_iterator(const TStringList* list, int index) : list_(list), index_(index) {}
    reference operator*() const { return list_->Strings(index_); }
    pointer operator->() const { return &list_->Strings(index_); }
    reference operator[](difference_type n) const {
      return list_->Strings(index_ + static_cast<int>(n));
    }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++index_;
      return t;
    }
    const_iterator& operator--() {
      --index_;
      return *this;
    }
    const_iterator operator--(int) {
      auto t = *this;
      --index_;
      return t;
    }
    const_iterator& operator+=(difference_type n) {
      index_ += static_cast<int>(n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      index_ -= static_cast<int>(n);
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return a.index_ - b.index_;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.index_ <=> b.index_;
    }

   private:
    const TStringList* list_ = nullptr;
    int index_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, Count()}; }

 protected:
  // <0, 0, >0.  Override to change the order and equality of the whole list
  // (sorting, Find, IndexOf, duplicates, names).
  virtual int CompareStrings(std::string_view a, std::string_view b) const;
  // Called after every change unless updating; fires OnChange.
  virtual void Changed();
  // Range check: throws EStringListError unless 0 <= index < Count().
  void CheckIndex(int index) const;

 private:
  struct Item {
    std::string String;
    void* Object = nullptr;
  };

  // Items in blocks of at most kMaxBlock entries, with the index of each
  // block's first item.  Index access finds the block by binary search, with
  // a hint for sequential access.  The storage is made with the first item
  // (most lists of a project stay empty, and an empty list then costs one
  // pointer) and kept, emptied, by Clear.
  class Items {
   public:
    int Size() const { return store_ ? store_->count : 0; }
    Item& At(int index);
    const Item& At(int index) const;
    void Insert(int index, Item item);
    void PushBack(Item item);
    void Erase(int index);
    void Clear();
    std::vector<Item> TakeAll();
    void Reset(std::vector<Item>&& items);
    // First index whose item is not `before` the key (items are ordered).
    template <class Before>
    int LowerBound(Before before) const;

   private:
    static constexpr std::size_t kMaxBlock = 256;
    static constexpr std::size_t kFirstBlock = 1;  // capacity of a new list's first block
    struct Block {
      std::vector<Item> items;
      int start = 0;  // index of the first item
    };
    struct Store {
      std::vector<Block> blocks;
      int count = 0;
      // Last block found; atomic so that threads may read one list at once.
      mutable std::atomic<std::size_t> hint{0};
    };
    Store& Made();
    std::size_t BlockOf(int index) const;
    void Renumber(std::size_t fromBlock);

    std::unique_ptr<Store> store_;
  };

  void CheckNotSorted() const;
  void InsertItem(int index, const std::string& s, void* object);
  void StableSort(const std::function<bool(const Item&, const Item&)>& less);
  std::string JoinDelimited(char delimiter, char quoteChar) const;
  void SplitDelimited(std::string_view text, char delimiter, char quoteChar);

  Items items_;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  int updateCount_ = 0;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  char nameValueSeparator_ = '=';
  char delimiter_ = ',';
  char quoteChar_ = '"';
  bool changedWhileUpdating_ = false;
};

}  // namespace qv
