#include "tools/linkfuse/faststringlist.h"

#include "tools/linkfuse/fileio.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

namespace qv {

namespace {

// The key of a line differs from its text only in a first "~", "@" or "_".
unsigned char FirstKeyByte(char first) {
  switch (first) {
    case '~':
      return ',';
    case '@':
      return '(';
    case '_':
      return ')';
    default:
      return static_cast<unsigned char>(first);
  }
}

std::unique_ptr<TFastLine> NewLine(std::string text) {
  auto line = std::make_unique<TFastLine>();
  line->Text = std::move(text);
  return line;
}

// Orders lines by key, and a line against a bare key.
struct KeyLess {
  using is_transparent = void;
  bool operator()(const TFastLine* a, const TFastLine* b) const {
    return CompareAlsKeys(a->Text, b->Text) < 0;
  }
  bool operator()(const TFastLine* a, std::string_view b) const {
    return CompareAlsKeys(a->Text, b) < 0;
  }
  bool operator()(std::string_view a, const TFastLine* b) const {
    return CompareAlsKeys(a, b->Text) < 0;
  }
};

// The link before whose line a line with this key goes: that of the first line,
// walking from head, whose key is not smaller (the end link when there is none).
// Null when that line's key equals key: the line is dropped.
std::unique_ptr<TFastLine>* WalkToPlace(std::unique_ptr<TFastLine>& head, std::string_view key) {
  std::unique_ptr<TFastLine>* link = &head;
  while (*link) {
    const int cmp = CompareAlsKeys((*link)->Text, key);
    if (cmp == 0) return nullptr;
    if (cmp > 0) break;
    link = &(*link)->Next;
  }
  return link;
}

// Finds what WalkToPlace finds, by binary search, in a list whose keys are in
// non-decreasing order.  There the walk stops for a line just after the last
// line with a smaller key, so each insertion keeps the keys in order for the
// next line, whatever the order of the lines merged.  The list's own lines never
// move: an array of them in list order stays a valid index as lines are
// inserted.  The inserted lines sit in a second, ordered index; no key occurs
// in both, and no two inserted lines share a key, as a line whose key is
// present is dropped.  A line's place is after the greater of the last smaller
// line of each index.
class TOrderedIndex {
 public:
  // Indexes the list from head.  False when its keys are out of order.
  bool Build(TFastLine* head, int sizeHint) {
    own_.reserve(static_cast<size_t>(std::max(sizeHint, 0)));
    for (TFastLine* l = head; l; l = l->Next.get()) {
      if (!own_.empty() && CompareAlsKeys(own_.back()->Text, l->Text) > 0) return false;
      own_.push_back(l);
    }
    return true;
  }

  std::unique_ptr<TFastLine>* Find(std::unique_ptr<TFastLine>& head, std::string_view key) const {
    const auto next = std::lower_bound(own_.begin(), own_.end(), key, KeyLess());
    if (next != own_.end() && CompareAlsKeys((*next)->Text, key) == 0) return nullptr;
    const auto nextInserted = inserted_.lower_bound(key);
    if (nextInserted != inserted_.end() && CompareAlsKeys((*nextInserted)->Text, key) == 0)
      return nullptr;
    TFastLine* after = next == own_.begin() ? nullptr : *(next - 1);
    if (nextInserted != inserted_.begin()) {
      TFastLine* last = *std::prev(nextInserted);
      if (!after || CompareAlsKeys(last->Text, after->Text) > 0) after = last;
    }
    return after ? &after->Next : &head;
  }

  // Records a line inserted where Find said.
  void Add(TFastLine* line) { inserted_.insert(line); }

 private:
  std::vector<TFastLine*> own_;
  std::set<TFastLine*, KeyLess> inserted_;
};

}  // namespace

int CompareAlsKeys(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty()) {
    const unsigned char x = FirstKeyByte(a[0]);
    const unsigned char y = FirstKeyByte(b[0]);
    if (x != y) return x < y ? -1 : 1;
    // memcmp compares as unsigned bytes and, unlike strcmp, does not stop at a
    // NUL byte: a line's every byte counts.
    const int cmp = std::memcmp(a.data() + 1, b.data() + 1, std::min(a.size(), b.size()) - 1);
    if (cmp != 0) return cmp < 0 ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TFastStringList::~TFastStringList() {
  // Unlink one line at a time: a recursive release would overflow the stack on
  // a long file.
  while (Head) Head = std::move(Head->Next);
}

bool TFastStringList::FastLoad(const std::string& fileName) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return false;
  if (!Head) {
    const size_t end = bytes.find_first_of("\r\n");
    CrLf = end != std::string::npos && bytes.compare(end, 2, "\r\n") == 0;
  }
  Count = 0;
  std::unique_ptr<TFastLine>* tail = &Head;
  while (*tail) tail = &(*tail)->Next;
  // A line ends at CR LF, LF or a bare CR.
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
    std::string text;
    text.reserve(end - start + 1);
    text.append(bytes, start, end - start);
    text += '\n';
    *tail = NewLine(std::move(text));
    tail = &(*tail)->Next;
    ++Count;
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return true;
}

TMergeRoute TFastStringList::FastMerge(const TFastStringList& other, std::ostream& progress,
                                       TMergeRoute route) {
  TOrderedIndex index;
  const bool indexed = route != TMergeRoute::Walk && index.Build(Head.get(), Count);
  long placed = 0;
  for (const TFastLine* n = other.Head.get(); n; n = n->Next.get()) {
    if (n->Text == "\n") continue;  // an empty line is no keyword
    std::unique_ptr<TFastLine>* link =
        indexed ? index.Find(Head, n->Text) : WalkToPlace(Head, n->Text);
    if (link) {
      auto copy = NewLine(n->Text);
      if (indexed) index.Add(copy.get());
      copy->Next = std::move(*link);
      *link = std::move(copy);
    }
    if (++placed % 300 == 0) progress << '.' << std::flush;
  }
  return indexed ? TMergeRoute::Indexed : TMergeRoute::Walk;
}

std::string TFastStringList::Joined() const {
  size_t size = 0;
  for (const TFastLine* l = Head.get(); l; l = l->Next.get()) size += l->Text.size();
  std::string all;
  all.reserve(size + (CrLf ? static_cast<size_t>(Count) : 0));
  for (const TFastLine* l = Head.get(); l; l = l->Next.get()) {
    if (CrLf) {
      // The text ends with its one line feed.
      all.append(l->Text, 0, l->Text.size() - 1);
      all += "\r\n";
    } else {
      all += l->Text;
    }
  }
  return all;
}

bool TFastStringList::FastSave(const std::string& fileName) const {
  return WriteFileReplacing(fileName, Joined());
}

}  // namespace qv
