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

// How FastMerge places the lines: by a walk from Head for every line, or by
// binary search in an index of the list's lines, which needs the list's keys in
// non-decreasing order and writes the same list as the walk.
enum class TMergeRoute { Auto, Walk, Indexed };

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

  // Places a copy of every line of other but its empty ones, in other's order, before the first
  // line whose key is not smaller; drops it when that line's key is equal;
  // appends it when there is no such line.  Prints "." to progress after every
  // 300th line of other.  Count stays as it was.  Walk always walks; otherwise
  // the indexed route is taken when this list's keys are in non-decreasing order
  // (checked here, as Head may have been changed since the load; they then stay
  // so), else the walk.  Returns the route taken.
  TMergeRoute FastMerge(const TFastStringList& other, std::ostream& progress,
                        TMergeRoute route = TMergeRoute::Auto);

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
