// Parse-state codes that the import base itself looks at.
//
// Each parser keeps its own set of state codes in the parse-stack entries
// (sParseStackEntry::CodeType).  The comment routing of the base tests a few
// of them to recognise a comment inside a parameter list or inside a routine
// body; those codes are named here, once, and each parser's own state table
// must give them the same values.  A C++ code is only tested while the C++
// importer runs (IsCLanguage()), a Pascal code only while the Pascal importer
// runs, so the two sets may overlap freely.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace qv {

// A set of parse states (every code is below 128), for the state column of
// the importers' rule tables.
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

// The C++ importer.
namespace cppstate {
inline constexpr std::uint8_t MemberDecl = 27;      // a member declaration inside a class body
inline constexpr std::uint8_t GlobalDecl = 48;      // a declaration at file level
inline constexpr std::uint8_t GlobalFuncBody = 49;  // the body of a global function
inline constexpr std::uint8_t MethodImplHead = 69;  // after "Class::Method("
inline constexpr std::uint8_t MethodImplBody = 70;  // the body of such a method
}  // namespace cppstate

// The Pascal importer.
namespace passtate {
// Inside the parameter list of a procedural type or of a routine header in
// the implementation part.
inline constexpr std::uint8_t ParamList = 22;
}  // namespace passtate

}  // namespace qv
