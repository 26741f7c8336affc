#include "import/overloadtext.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "import/import.h"
#include "platform/textutil.h"

namespace qv {

namespace {

constexpr std::size_t kGram = 4;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::uint32_t GramAt(const char* p) {
  std::uint32_t key;
  std::memcpy(&key, p, sizeof key);
  return key;
}

}  // namespace

TOverloadText::TOverloadText(std::string tail, std::size_t indexFrom)
    : tail_(std::move(tail)), indexFrom_(indexFrom) {
  std::string plain;
  TImport::AppendPlainRtf(tail_, plain);
  std::reverse(plain.begin(), plain.end());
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
  pieces_.append(piece);
  ends_.push_back(pieces_.size());
  std::reverse(plain.begin(), plain.end());
  AppendPlain(plain);
}

void TOverloadText::AppendPlain(std::string_view plain) {
  const std::size_t had = revPlain_.size();
  revPlain_.append(plain);
  if (leadTrimmable_ == had)
    while (leadTrimmable_ < revPlain_.size() && IsTrimmedByte(revPlain_[leadTrimmable_]))
      ++leadTrimmable_;
  if (!indexed_ && revPlain_.size() >= indexFrom_ &&
      revPlain_.size() < std::numeric_limits<std::uint32_t>::max()) {
    indexed_ = true;
  }
  if (indexed_) IndexGrams();
}

void TOverloadText::IndexGrams() {
  if (revPlain_.size() >= kNone) {
    // Too long for 32-bit positions: searched without the index from here.
    indexed_ = false;
    grams_.clear();
    prevSame_.clear();
    return;
  }
  const std::size_t positions = revPlain_.size() < kGram ? 0 : revPlain_.size() - kGram + 1;
  for (std::size_t p = prevSame_.size(); p < positions; ++p) {
    TGram& g = grams_[GramAt(revPlain_.data() + p)];
    prevSame_.push_back(g.Last);
    g.Last = static_cast<std::uint32_t>(p + 1);
    ++g.Count;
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

  // The needle's four bytes that occur least often; bytes that never occur
  // rule it out at once.
  std::size_t offset = 0;
  const TGram* rarest = nullptr;
  for (std::size_t o = 0; o + kGram <= m; ++o) {
    const auto it = grams_.find(GramAt(reversed.data() + o));
    if (it == grams_.end()) return false;
    if (!rarest || it->second.Count < rarest->Count) {
      rarest = &it->second;
      offset = o;
    }
  }
  // Their places, latest first.
  for (std::uint32_t q = rarest->Last; q != 0; q = prevSame_[q - 1]) {
    const std::size_t at = q - 1;
    if (at < offset + start) break;
    const std::size_t from = at - offset;
    if (from + m <= revPlain_.size() && std::memcmp(text + from, reversed.data(), m) == 0)
      return true;
  }
  return false;
}

bool TOverloadText::StartsWith(std::string_view prefix) const {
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
