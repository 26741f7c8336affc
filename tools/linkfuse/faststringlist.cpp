#include "tools/linkfuse/faststringlist.h"

#include "tools/linkfuse/fileio.h"

namespace qv {

namespace {

unsigned char KeyByte(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (i == 0) {
    switch (c) {
      case '~':
        return ',';
      case '@':
        return '(';
      case '_':
        return ')';
      default:
        break;
    }
  }
  return c;
}

std::unique_ptr<TFastLine> NewLine(std::string text) {
  auto line = std::make_unique<TFastLine>();
  line->Text = std::move(text);
  return line;
}

}  // namespace

int CompareAlsKeys(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = KeyByte(a, i);
    unsigned char y = KeyByte(b, i);
    if (x != y) return x < y ? -1 : 1;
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
  Count = 0;
  std::unique_ptr<TFastLine>* tail = &Head;
  while (*tail) tail = &(*tail)->Next;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    size_t end = lf == std::string::npos ? bytes.size() : lf;
    size_t textEnd = end;
    if (lf != std::string::npos && textEnd > start && bytes[textEnd - 1] == '\r') --textEnd;
    *tail = NewLine(bytes.substr(start, textEnd - start) + '\n');
    tail = &(*tail)->Next;
    ++Count;
    start = end + 1;
  }
  return true;
}

void TFastStringList::FastMerge(const TFastStringList& other, std::ostream& progress) {
  long placed = 0;
  for (const TFastLine* n = other.Head.get(); n; n = n->Next.get()) {
    std::unique_ptr<TFastLine>* link = &Head;
    bool duplicate = false;
    while (*link) {
      int cmp = CompareAlsKeys((*link)->Text, n->Text);
      if (cmp >= 0) {
        duplicate = cmp == 0;
        break;
      }
      link = &(*link)->Next;
    }
    if (!duplicate) {
      auto copy = NewLine(n->Text);
      copy->Next = std::move(*link);
      *link = std::move(copy);
    }
    if (++placed % 300 == 0) progress << '.' << std::flush;
  }
}

std::string TFastStringList::Joined() const {
  std::string all;
  for (const TFastLine* l = Head.get(); l; l = l->Next.get()) all += l->Text;
  return all;
}

bool TFastStringList::FastSave(const std::string& fileName) const {
  return WriteFileReplacing(fileName, Joined());
}

}  // namespace qv
