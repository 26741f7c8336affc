// The fixed words of the topic trees: the pseudo-classes "Globals" and
// "Locals" and the group nodes "Properties", "Methods" and "Events".
//
// Projects keep the names they were made with, so every test for one of these
// words accepts both the word itself and its translation.  Each caller says
// whether letter case counts: it does where a name is looked up exactly (path
// look-ups, the topic index) and it does not where source text is read.
#pragma once

#include <string>
#include <string_view>

#include "platform/collation.h"
#include "platform/i18n.h"

namespace qv {

namespace topicwords_detail {
inline bool Same(std::string_view a, std::string_view b, bool ignoreCase) {
  return ignoreCase ? AnsiSameText(a, b) : a == b;
}
inline bool IsWord(std::string_view s, const char* word, bool ignoreCase) {
  return Same(s, word, ignoreCase) || Same(s, _(word), ignoreCase);
}
}  // namespace topicwords_detail

inline bool IsGlobalsWord(std::string_view s, bool ignoreCase = false) {
  return topicwords_detail::IsWord(s, "Globals", ignoreCase);
}
inline bool IsLocalsWord(std::string_view s, bool ignoreCase = false) {
  return topicwords_detail::IsWord(s, "Locals", ignoreCase);
}
inline bool IsPropertiesWord(std::string_view s, bool ignoreCase = false) {
  return topicwords_detail::IsWord(s, "Properties", ignoreCase);
}
inline bool IsMethodsWord(std::string_view s, bool ignoreCase = false) {
  return topicwords_detail::IsWord(s, "Methods", ignoreCase);
}
inline bool IsEventsWord(std::string_view s, bool ignoreCase = false) {
  return topicwords_detail::IsWord(s, "Events", ignoreCase);
}

// The untranslated group word of a member kind (1 "Properties", 2 "Methods",
// 3 "Events"); empty for any other kind.
inline const char* GroupWord(int kind) {
  switch (kind) {
    case 1:
      return "Properties";
    case 2:
      return "Methods";
    case 3:
      return "Events";
    default:
      return "";
  }
}

// The member kind (1, 2, 3) whose group word `s` is, or 0.
inline int GroupKindOfWord(std::string_view s, bool ignoreCase = false) {
  if (IsPropertiesWord(s, ignoreCase)) return 1;
  if (IsMethodsWord(s, ignoreCase)) return 2;
  if (IsEventsWord(s, ignoreCase)) return 3;
  return 0;
}

}  // namespace qv
