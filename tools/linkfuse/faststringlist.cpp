#include "tools/linkfuse/faststringlist.h"

#include "tools/linkfuse/fileio.h"

#include <algorithm>
#include <cstring>
#include <map>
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

// Finds where a walk from Head would place a line, by binary search, whatever
// the order of the list.  The walk stops at the first line whose key is not
// smaller than the new line's; that line is always a running maximum: a line
// whose key is greater than that of every line before it.  The running maxima
// are in increasing order of key, so the one to stop at is the first not
// smaller, found by binary search among them.  A new line goes just before it
// (every line in front is smaller) or at the end (every line is smaller): it
// becomes a running maximum itself, and no other line becomes one or stops
// being one.  Each running maximum is kept with the link that holds it (Head,
// or the Next of the line before), which changes only when a line is inserted
// just before it.  The list's own maxima sit in an array built once, in list
// order; the inserted lines in an ordered map.
class TRunningMaxima {
 public:
  explicit TRunningMaxima(std::unique_ptr<TFastLine>& head) {
    std::unique_ptr<TFastLine>* link = &head;
    for (; *link; link = &(*link)->Next)
      if (own_.empty() || CompareAlsKeys((*link)->Text, own_.back().Line->Text) > 0)
        own_.push_back({link->get(), link});
    end_ = link;
  }

  // Inserts a copy of text where the walk would, unless the walk would stop
  // at a line with an equal key.  False when the line is dropped.
  bool Place(const std::string& text) {
    const auto own = std::lower_bound(own_.begin(), own_.end(), text,
                                      [](const TMaximum& m, std::string_view key) {
                                        return CompareAlsKeys(m.Line->Text, key) < 0;
                                      });
    const auto inserted = inserted_.lower_bound(text);
    // The stop is the smaller of the two candidates; none: the end.
    std::unique_ptr<TFastLine>** stopLink = nullptr;
    const TFastLine* stop = nullptr;
    if (own != own_.end()) {
      stop = own->Line;
      stopLink = &own->Link;
    }
    if (inserted != inserted_.end() &&
        (!stop || CompareAlsKeys(inserted->first->Text, stop->Text) < 0)) {
      stop = inserted->first;
      stopLink = &inserted->second;
    }
    if (stop && CompareAlsKeys(stop->Text, text) == 0) return false;

    std::unique_ptr<TFastLine>*& at = stopLink ? *stopLink : end_;
    auto line = NewLine(text);
    TFastLine* added = line.get();
    line->Next = std::move(*at);
    *at = std::move(line);
    // No kept key equals text, and every kept key from `inserted` on is greater.
    inserted_.emplace_hint(inserted, added, at);
    at = &added->Next;
    return true;
  }

 private:
  struct TMaximum {
    TFastLine* Line;
    std::unique_ptr<TFastLine>* Link;
  };
  std::vector<TMaximum> own_;
  std::map<const TFastLine*, std::unique_ptr<TFastLine>*, KeyLess> inserted_;
  std::unique_ptr<TFastLine>* end_;  // the Next of the last line, or Head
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

void TFastStringList::FastMerge(const TFastStringList& other, std::ostream& progress) {
  TRunningMaxima maxima(Head);
  long placed = 0;
  for (const TFastLine* n = other.Head.get(); n; n = n->Next.get()) {
    if (n->Text != "\n") maxima.Place(n->Text);  // an empty line is no keyword
    if (++placed % 300 == 0) progress << '.' << std::flush;
  }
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
