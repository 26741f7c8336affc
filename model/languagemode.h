// The language mode of a help generation run, shared by the template engine
// and the help writers.  As set up: application file, one file per
// language, or one combined file; during a pass also the language of a
// single-language pass.  The numbers are the ones the passes have always
// been told apart by.
#pragma once

#include <cstdint>

namespace qv {

using TLanguageMode = std::uint8_t;

inline constexpr TLanguageMode kModeDelphi = 0;
inline constexpr TLanguageMode kModeCpp = 1;
inline constexpr TLanguageMode kModeApplication = 2;
inline constexpr TLanguageMode kModePerLanguage = 3;
inline constexpr TLanguageMode kModeCombined = 4;
inline constexpr TLanguageMode kModeCSharp = 6;

}  // namespace qv
