#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace qv {

// One line of a keyword file; Text always ends with its line feed.
struct TFastLine {
  std::unique_ptr<TFastLine> Next;
  std::string Text;
};

// Orders two lines of a keyword file: bytes compared as unsigned values, except
// that a first "~", "@" or "_" counts as ",", "(" or ")" so that such lines come
// before digits and letters.  Letter case counts.  Returns <0, 0 or >0.
int CompareAlsKeys(std::string_view a, std::string_view b);

// A singly linked list of lines, merged one line at a time.
class TFastStringList {
 public:
  TFastStringList() = default;
  TFastStringList(const TFastStringList&) = delete;
  TFastStringList& operator=(const TFastStringList&) = delete;
  ~TFastStringList();

  // Appends every line of the file; a CR LF or a bare CR line end counts as a
  // line feed and a last line without a line end gets one.  Count is the number of lines read.
  // False when the file cannot be opened or read.
  bool FastLoad(const std::string& fileName);

  // Places a copy of every line of other but its empty ones, in other's order:
  // before the first line, from Head on, whose key is not smaller; nowhere (the
  // line is dropped) when that line's key is equal; at the end when there is no
  // such line.  That is the place a walk from Head finds, in any order of the
  // list, but it is found by binary search: the merge takes O((n + m) log n)
  // time for n lines here and m in other, whatever their order.  Prints "." to
  // progress after every 300th line of other.  Count stays as it was.
  void FastMerge(const TFastStringList& other, std::ostream& progress);

  // Writes every line as stored, each ending with a line feed, or with CR LF
  // when CrLf is set.  The file is replaced as a whole: on failure the
  // previous file is left as it was.  False on failure.
  bool FastSave(const std::string& fileName) const;

  // The lines joined, as FastSave writes them.
  std::string Joined() const;

  int Count = 0;
  std::unique_ptr<TFastLine> Head;
  // The line ends the list is written with: set by the first FastLoad into an
  // empty list when the file's first line ends with CR LF (LF otherwise), so that a file
  // keeps its form when it is written again.
  bool CrLf = false;
};

}  // namespace qv
