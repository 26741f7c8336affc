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

namespace qv {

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
