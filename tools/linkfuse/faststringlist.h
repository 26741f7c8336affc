#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace qv {

// One line of a keyword file; Text always ends with its line feed.
struct TFastLine {
  std::unique_ptr<TFastLine> Next;
  std::string Text;
};

// Orders two lines of a keyword file: bytes compared as unsigned values, except
// that a first "~", "@" or "_" counts as ",", "(" or ")" so that such lines come
// before digits and letters.  Letter case counts.  Returns <0, 0 or >0.
int CompareAlsKeys(const std::string& a, const std::string& b);

// A singly linked list of lines, merged one line at a time.
class TFastStringList {
 public:
  TFastStringList() = default;
  TFastStringList(const TFastStringList&) = delete;
  TFastStringList& operator=(const TFastStringList&) = delete;
  ~TFastStringList();

  // Appends every line of the file; a CR LF line end counts as a line feed and a
  // last line without a line end gets one.  Count is the number of lines read.
  // False when the file cannot be opened or read.
  bool FastLoad(const std::string& fileName);

  // Places a copy of every line of other at the first line whose key is greater,
  // drops lines whose key is already present, appends the rest.  Prints "." to
  // progress after every 300th line of other.  Count stays as it was.
  void FastMerge(const TFastStringList& other, std::ostream& progress);

  // Writes every line as stored (line feeds only).  The file is replaced as a
  // whole: on failure the previous file is left as it was.  False on failure.
  bool FastSave(const std::string& fileName) const;

  // The lines joined, as FastSave writes them.
  std::string Joined() const;

  int Count = 0;
  std::unique_ptr<TFastLine> Head;
};

}  // namespace qv
