// TOverloadText: the C++ syntax text of a global name while its overloads
// are read, held as pieces.
//
// A global name's overloads collect their declarations newest first: each
// new one goes in front of the text, once the text's plain form was searched
// for it (a declaration found there is no new overload).  Done on one string,
// every overload copies and searches the whole text, and a name with n
// overloads costs n².  Here a new piece costs its own length:
// - the pieces are kept oldest first after the tail the text started from;
//   Text() joins them, newest first, once, when the text is read;
// - the plain text (StripRtf without its final trimming) is kept reversed,
//   so that a piece's plain text is appended to it; PlainContains searches it
//   for the reversed needle, through an index of where every four bytes
//   occur (hashed into buckets) once the plain text is long enough to want
//   one.  A search costs the needle's length and the places of the bucket of
//   its rarest four bytes.
// Results are exactly those of searching StripRtf(Text()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TOverloadText {
 public:
  // Plain texts shorter than this are searched without an index.
  static constexpr std::size_t kIndexFrom = 16384;

  // The text starts as `tail`, which ends it for good; `tailPlain`, where
  // given, is its plain text (StripRtf without the final trimming).
  explicit TOverloadText(std::string tail, std::size_t indexFrom = kIndexFrom,
                         std::string_view tailPlain = {});

  // Puts `piece` in front of the text.
  void Prepend(std::string_view piece);
  // StripRtf(Text()) contains `needle` (an empty needle is always found).
  bool PlainContains(std::string_view needle) const;
  // Text() starts with `prefix`.
  bool StartsWith(std::string_view prefix) const;
  // The whole text: the pieces, newest first, then the tail.
  std::string Text() const;
  std::size_t Size() const { return pieces_.size() + tail_.size(); }

 private:
  void AppendPlain(std::string_view plain);
  void IndexGrams();
  // The part of revPlain_ that StripRtf's final trimming keeps starts here.
  std::size_t SearchStart() const;

  std::string tail_;
  std::string pieces_;             // oldest first
  std::vector<std::size_t> ends_;  // the end of each piece in pieces_
  std::string revPlain_;           // the plain text, its last byte first
  std::size_t leadTrimmable_ = 0;  // bytes at revPlain_'s start that trimming may drop
  std::size_t indexFrom_;
  // The bucket of the four bytes at a place.
  std::size_t BucketAt(const char* p) const;
  // Per bucket: its latest place (+ 1) and its number of places; the
  // buckets double when the places outnumber them twice.
  std::vector<std::uint32_t> last_;
  std::vector<std::uint32_t> count_;
  unsigned shift_ = 32;
  // For every indexed place: the one before it (+ 1) in its bucket.
  std::vector<std::uint32_t> prevSame_;
  bool indexed_ = false;
};

}  // namespace qv
