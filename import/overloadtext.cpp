/*
 * Holds a text that grows at its front and answers substring queries on its plain form without
 * rebuilding either. Prepend converts a piece to plain text and hands that, reversed, to
 * AppendPlain, which extends the trimmable run and, past a length threshold, the four-byte index.
 * PlainContains relies on that index covering the whole plain text, so indexing is part of each
 * append. StartsWith and Text work from the raw pieces and tail alone.
 */
#include "import/overloadtext.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "import/import.h"
#include "platform/textutil.h"

namespace qv {

namespace {

// Tied to the 32-bit key that BucketAt reads: a smaller value would let it read past the end of
// the text or needle.
constexpr std::size_t kGram = 4;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr unsigned kFirstBucketBits = 12;

}  // namespace

TOverloadText::TOverloadText(std::string tail, std::size_t indexFrom, std::string_view tailPlain)
    : tail_(std::move(tail)), indexFrom_(indexFrom) {
  std::string plain;
  // A null pointer means no plain text was given; an empty view with a non-null pointer counts as
  // given, and the tail is then not converted.
  if (tailPlain.data() != nullptr)
    plain.assign(tailPlain.rbegin(), tailPlain.rend());
  else {
    TImport::AppendPlainRtf(tail_, plain);
    std::reverse(plain.begin(), plain.end());
  }
  AppendPlain(plain);
}

void TOverloadText::Prepend(std::string_view piece) {
  std::string plain;
  if (!TImport::AppendPlainRtf(piece, plain)) {
    // The piece ends inside a control word, which the text after it would
    // go on: its plain text is not its own.  Start again from the whole.
    std::string all(piece);
    all += Text();
    *this = TOverloadText(std::move(all), indexFrom_);
    return;
  }
  // Stored only once the conversion has succeeded: the restart above joins the piece to Text(),
  // which must not hold it yet.
  pieces_.append(piece);
  ends_.push_back(pieces_.size());
  std::reverse(plain.begin(), plain.end());
  AppendPlain(plain);
}

void TOverloadText::AppendPlain(std::string_view plain) {
  const std::size_t had = revPlain_.size();
  revPlain_.append(plain);
  // The run can grow only while all earlier bytes are trimmable: once it stops at 2 of 5 bytes,
  // later appends leave it at 2.
  if (leadTrimmable_ == had)
    while (leadTrimmable_ < revPlain_.size() && IsTrimmedByte(revPlain_[leadTrimmable_]))
      ++leadTrimmable_;
  if (!indexed_ && revPlain_.size() >= indexFrom_ &&
      revPlain_.size() < std::numeric_limits<std::uint32_t>::max()) {
    indexed_ = true;
  }
  if (indexed_) IndexGrams();
}

// Keeps the top bits of a multiplicative hash: with shift_ at 20 the result is 0 to 4095.
// IndexGrams must have set shift_ first, since shifting by the initial 32 is undefined.
std::size_t TOverloadText::BucketAt(const char* p) const {
  std::uint32_t key;
  std::memcpy(&key, p, sizeof key);
  return (key * 0x9E3779B1u) >> shift_;
}

void TOverloadText::IndexGrams() {
  if (revPlain_.size() >= kNone / 2) {
    // Too long for 32-bit places: searched without the index from here.
    indexed_ = false;
    last_.clear();
    count_.clear();
    prevSame_.clear();
    return;
  }
  const std::size_t places = revPlain_.size() < kGram ? 0 : revPlain_.size() - kGram + 1;
  // A new bucket count changes shift_ and so every bucket, which is why the chains are dropped and
  // rebuilt from place 0. For 16381 places, 12 bits are too few (8192 < 16381), so 13 bits give
  // 8192 buckets.
  if (last_.empty() || places > 2 * last_.size()) {
    unsigned bits = kFirstBucketBits;
    while ((std::size_t{1} << bits) * 2 < places) ++bits;
    shift_ = 32 - bits;
    last_.assign(std::size_t{1} << bits, 0);
    count_.assign(std::size_t{1} << bits, 0);
    prevSame_.clear();
    prevSame_.reserve(places);
  }
  // prevSame_ has one entry per indexed place, so its size is where to resume; places straddling
  // the previous end are picked up too.
  for (std::size_t p = prevSame_.size(); p < places; ++p) {
    const std::size_t b = BucketAt(revPlain_.data() + p);
    prevSame_.push_back(last_[b]);
    last_[b] = static_cast<std::uint32_t>(p + 1);
    ++count_[b];
  }
}

std::size_t TOverloadText::SearchStart() const {
  // StripRtf drops the plain text's trailing trimmable bytes but keeps at
  // least one byte.
  if (revPlain_.empty()) return 0;
  return std::min(leadTrimmable_, revPlain_.size() - 1);
}

bool TOverloadText::PlainContains(std::string_view needle) const {
  if (needle.empty()) return true;
  const std::size_t start = SearchStart();
  const std::size_t m = needle.size();
  if (revPlain_.size() - start < m) return false;
  const std::string reversed(needle.rbegin(), needle.rend());
  const char* text = revPlain_.data();
  if (!indexed_ || m < kGram)
    return ::memmem(text + start, revPlain_.size() - start, reversed.data(), m) != nullptr;

  // The needle's four bytes whose bucket has the fewest places; an empty
  // bucket rules the needle out at once.
  std::size_t offset = 0;
  std::size_t rarest = 0;
  for (std::size_t o = 0; o + kGram <= m; ++o) {
    const std::size_t b = BucketAt(reversed.data() + o);
    if (count_[b] == 0) return false;
    if (o == 0 || count_[b] < count_[rarest]) {
      rarest = b;
      offset = o;
    }
  }
  // The bucket's places, latest first (other bytes of the same bucket
  // among them: the comparison tells).
  for (std::uint32_t q = last_[rarest]; q != 0; q = prevSame_[q - 1]) {
    const std::size_t at = q - 1;
    // Places fall along the chain, so no later one can fit either. With start 8 and offset 3,
    // place 10 would put the match at 7, inside the trimmed bytes.
    if (at < offset + start) break;
    const std::size_t from = at - offset;
    if (from + m <= revPlain_.size() && std::memcmp(text + from, reversed.data(), m) == 0)
      return true;
  }
  return false;
}

bool TOverloadText::StartsWith(std::string_view prefix) const {
  // Each piece uses up its share of the prefix, newest first; what is left must begin the tail.
  for (std::size_t i = ends_.size(); i > 0 && !prefix.empty(); --i) {
    const std::size_t begin = i > 1 ? ends_[i - 2] : 0;
    const std::string_view piece = std::string_view(pieces_).substr(begin, ends_[i - 1] - begin);
    const std::size_t n = std::min(piece.size(), prefix.size());
    if (piece.substr(0, n) != prefix.substr(0, n)) return false;
    prefix.remove_prefix(n);
  }
  return tail_.starts_with(prefix);
}

std::string TOverloadText::Text() const {
  std::string text;
  text.reserve(Size());
  std::size_t end = pieces_.size();
  for (std::size_t i = ends_.size(); i > 0; --i) {
    const std::size_t begin = i > 1 ? ends_[i - 2] : 0;
    text.append(pieces_, begin, end - begin);
    end = begin;
  }
  text.append(tail_);
  return text;
}

}  // namespace qv
