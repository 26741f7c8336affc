// The rows of the importers' token tables.
//
// Each importer reads a source file token by token and gives every token to
// the first row of its ordered rule table that takes it.  A row names the
// member functions that decide (Matches) and do (Apply) its work; its state
// and key columns are a cheap precondition that the importer's dispatch
// indexes once, so that a token only tries the rows they allow.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace qv {

// A set of parse states (every code is below 128), for the state column of
// the rule tables.
struct TStateSet {
  std::uint64_t Bits[2] = {0, 0};
  constexpr TStateSet() = default;
  constexpr TStateSet(std::initializer_list<std::uint8_t> states) {
    for (std::uint8_t s : states) Bits[s >> 6] |= std::uint64_t{1} << (s & 63);
  }
  static constexpr TStateSet All() {
    TStateSet all;
    all.Bits[0] = all.Bits[1] = ~std::uint64_t{0};
    return all;
  }
  constexpr bool Has(std::uint8_t s) const { return s < 128 && (Bits[s >> 6] >> (s & 63)) & 1; }
};

// One row of an importer's rule table.  A row without Matches is decided by
// its States and Keys alone.  What Keys holds is the importer's own (its
// header says how its dispatch reads the two columns): the C++ importer's
// are the bytes a token may begin with, the Pascal importer's the
// blank-separated words a token must spell.
template <class Importer>
struct TDispatchRule {
  const char* Name;
  bool (Importer::*Matches)() const;
  void (Importer::*Apply)();
  TStateSet States;
  std::string_view Keys;
};

}  // namespace qv
