// The line sources of the project file reader: the bytes of a file held in
// memory, or a file read a piece at a time (a big project is never held whole
// nor split into separate strings).  Lines split at CR LF, LF and CR alike
// (model/tpcformat.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qv {

// Where the lines of a load come from.  A line stays valid until the next
// call of Next.
class TTpcLineSource {
 public:
  virtual ~TTpcLineSource() = default;
  // The next line without its line end; false at the end of the input.
  virtual bool Next(std::string_view& line) = 0;
  // The bytes from the read position to the next token line (or as far as
  // the source can see): the rest of the value lines of a record.  Valid
  // until the next call of Next.
  virtual std::string_view ValueExtent() const = 0;

 protected:
  // Splits the next line off data[pos, size); false when no line end lies
  // in it (a CR at the very end counts only when `final`, as an LF may follow).
  // `cr`, when given, remembers across calls over the same bytes where the
  // next CR (or the end of a stretch known to hold none) lies, so that lines
  // without one are not searched for it each; start it at npos.
  static bool SplitLine(const char* data, size_t size, size_t& pos, bool final,
                        std::string_view& line, size_t* cr = nullptr);
  static std::string_view Extent(const char* data, size_t size, size_t pos);
};

// The lines of bytes held in memory (not copied: they must outlive the source).
class TTpcBufferLines : public TTpcLineSource {
 public:
  explicit TTpcBufferLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) override;
  std::string_view ValueExtent() const override;
  // The number of lines of `text`.
  static int Count(std::string_view text);

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t cr_ = std::string_view::npos;  // see SplitLine
};

// The lines of an open file, read a piece at a time from its current position.
class TTpcFileLines : public TTpcLineSource {
 public:
  explicit TTpcFileLines(std::FILE* file) : file_(file) {}
  bool Next(std::string_view& line) override;
  std::string_view ValueExtent() const override;
  // About the number of lines of the file (for the progress bar): its LFs,
  // or its CRs when it has more of those.  Rewinds the file.
  static int Count(std::FILE* file);
  // The parts of that count, for bytes read piece by piece: CountLineEnds
  // adds each piece's LFs and CRs, LineCount gives the count from the sums.
  static void CountLineEnds(std::string_view bytes, size_t& lf, size_t& cr);
  static int LineCount(size_t lf, size_t cr);

 private:
  static constexpr size_t kChunk = 1 << 20;
  void Refill();
  std::FILE* file_;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace qv
