/*
 * Splits text into lines, from a buffer in memory or from a file read in chunks. Both Next methods
 * pass their bytes and read position to SplitLine, which either moves the position past one line
 * end or reports that it cannot finish a line. In memory that is the end of the input; for a file,
 * Next calls Refill and tries again until a read yields nothing. Lines and extents are views into
 * the source's bytes, so for a file a refill invalidates them.
 */
#include "model/tpclines.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "model/tpcformat.h"

namespace qv {

bool TTpcLineSource::SplitLine(const char* data, size_t size, size_t& pos, bool final,
                               std::string_view& line, size_t* cr) {
  // How far ahead a CR is looked for at once: far enough to cover many
  // lines, near enough not to read much of a mapped file ahead of its lines.
  constexpr size_t kCrLookAhead = 64 * 1024;
  const char* base = data + pos;
  const size_t avail = size - pos;
  const void* lf = std::memchr(base, '\n', avail);
  size_t end = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - base) : avail;
  // Search again only when nothing is remembered or the remembered place lies behind the read
  // position.
  if (cr != nullptr && (*cr == std::string_view::npos || *cr < pos)) {
    // No CR lies in [pos, *cr); data[*cr] is the first one or the end of the stretch searched.
    const size_t n = std::min(avail, kCrLookAhead);
    const void* hit = std::memchr(base, '\r', n);
    *cr = hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - data) : pos + n;
  }
  if (cr != nullptr && *cr >= pos + end) {
    // No CR before the line end.
  } else if (cr != nullptr && *cr < size && data[*cr] == '\r') {
    // The remembered CR comes before the LF, so it ends the line.
    end = *cr - pos;
  } else if (const void* hit = std::memchr(base, '\r', end)) {
    // Reached without a cache, or when the line runs past the searched stretch, which held no CR.
    end = static_cast<size_t>(static_cast<const char*>(hit) - base);
  }
  // A CR as the last byte may be half of a CR LF; ending the line there would turn the LF of the
  // next chunk into an extra empty line.
  if (end == avail || (base[end] == '\r' && end + 1 == avail && !final)) {
    if (!final || avail == 0) return false;
    line = std::string_view(base, avail);
    pos = size;
    return true;
  }
  line = std::string_view(base, end);
  // For "a\r\nb", end is 1 and an LF follows the CR, so pos moves by 3, to the "b".
  pos += end + (base[end] == '\r' && end + 1 < avail && base[end + 1] == '\n' ? 2 : 1);
  return true;
}

std::string_view TTpcLineSource::Extent(const char* data, size_t size, size_t pos) {
  size_t p = pos;
  for (;;) {
    const void* pc = std::memchr(data + p, '%', size - p);
    if (pc == nullptr) {
      p = size;
      break;
    }
    p = static_cast<size_t>(static_cast<const char*>(pc) - data);
    // A "%" counts only at a line start; pos itself qualifies because SplitLine leaves it just
    // after a line end.
    if ((p == pos || data[p - 1] == '\n' || data[p - 1] == '\r') &&
        MatchTpcToken(std::string_view(data + p, std::min<size_t>(32, size - p))) !=
            TTpcToken::None)
      break;
    ++p;
  }
  return std::string_view(data + pos, p - pos);
}

bool TTpcBufferLines::Next(std::string_view& line) {
  return SplitLine(text_.data(), text_.size(), pos_, true, line, &cr_);
}

std::string_view TTpcBufferLines::ValueExtent() const {
  return Extent(text_.data(), text_.size(), pos_);
}

int TTpcBufferLines::Count(std::string_view text) {
  int n = 0;
  TTpcBufferLines r(text);
  std::string_view l;
  while (r.Next(l)) ++n;
  return n;
}

bool TTpcFileLines::Next(std::string_view& line) {
  for (;;) {
    if (SplitLine(buf_.data(), buf_.size(), pos_, eof_, line)) return true;
    // Tested after the split, so a last line without a line end is still delivered once eof_ is
    // set.
    if (eof_) return false;
    Refill();
  }
}

std::string_view TTpcFileLines::ValueExtent() const {
  return Extent(buf_.data(), buf_.size(), pos_);
}

namespace {

size_t CountByte(std::string_view bytes, char c) {
  size_t n = 0;
  if (bytes.empty()) return n;
  const char* end = bytes.data() + bytes.size();
  for (const char* p = bytes.data();
       const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));) {
    ++n;
    p = static_cast<const char*>(hit) + 1;
  }
  return n;
}

}  // namespace

void TTpcFileLines::CountLineEnds(std::string_view bytes, size_t& lf, size_t& cr) {
  lf += CountByte(bytes, '\n');
  cr += CountByte(bytes, '\r');
}

int TTpcFileLines::LineCount(size_t lf, size_t cr) {
  // The larger count, not the sum, as CR LF holds one of each: "a\r\nb\r\n" has 2 and 2 and gives
  // 3.
  return static_cast<int>(std::min<size_t>(std::max(lf, cr) + 1, INT_MAX));
}

int TTpcFileLines::Count(std::FILE* file) {
  std::vector<char> chunk(kChunk);
  size_t lf = 0, cr = 0;
  for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;)
    CountLineEnds(std::string_view(chunk.data(), got), lf, cr);
  std::rewind(file);
  return LineCount(lf, cr);
}

void TTpcFileLines::Refill() {
  // Only the unfinished line is kept and moved to the front, so the buffer grows beyond a chunk
  // just by what is unread.
  buf_.erase(0, pos_);
  pos_ = 0;
  const size_t kept = buf_.size();
  buf_.resize(kept + kChunk);
  const size_t got = std::fread(buf_.data() + kept, 1, kChunk, file_);
  buf_.resize(kept + got);
  // A short read is not taken as the end; only a read of zero bytes is.
  if (got == 0) eof_ = true;
}

}  // namespace qv
