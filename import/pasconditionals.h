// Conditional compilation in Pascal sources.
//
// Libraries often declare one thing twice, once per compiler or platform:
//
//   {$ifdef USE_CACHE}
//     TIndexFile = class(TCachedFile)
//   {$else}
//     TIndexFile = class(TPagedFile)
//   {$endif}
//
// The importer knows no defines, so it reads the first branch of every
// {$if...} ... {$endif} group and none of its {$else}/{$elseif} branches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The symbols a unit has defined ("{$define NAME}") or undefined ("{$undef
// NAME}") so far.  An include file is often written to be read twice, once
// per symbol ("{$ifdef read_interface} ... {$endif}"): where the including
// unit has said which symbols hold, the include file's groups follow them.
// A symbol counts as said only where the unit says it for sure: a {$define}
// in a group whose condition is not known ("{$ifdef VER140}") leaves its
// symbol not said, one in a group known to be false counts for nothing.
class TPasDefines {
 public:
  // Notes a directive (the text from "$"): "$define", "$undef" and the
  // conditional group directives; any other is ignored.
  void Note(std::string_view directive);
  // 1: defined, 0: undefined, -1: not said.
  int State(std::string_view name) const;
  void Clear() {
    known_.clear();
    groups_.clear();
  }

 private:
  // How the text of the group being read counts.
  enum class Counts : std::uint8_t { Yes, Unsure, No };
  struct Group {
    Counts outer;  // the text around the group
    Counts now;    // the branch being read
    int decided;   // the first branch's condition: 1 true, 0 false, -1 not known
  };
  Counts Current() const { return groups_.empty() ? Counts::Yes : groups_.back().now; }
  std::vector<std::pair<std::string, bool>> known_;
  std::vector<Group> groups_;
};

// Blanks the {$else} and {$elseif} branches of the text's conditional groups
// in place: every byte between such a directive and its group's {$endif}
// (or {$ifend}) becomes a space, except CR and LF, so that positions and
// line numbers stay as they were.  Directives inside comments and strings
// count for nothing; "(*$...*)" directives count as "{$...}" ones.  A group
// whose {$endif} is missing keeps its text.  Returns the branches blanked.
//
// With `defines` (an include file, read where the unit stands), an
// {$ifdef NAME} or {$ifndef NAME} whose symbol the unit has said is read as
// the compiler reads it: a false first branch is blanked and the group's
// {$else} branch read instead.  The text's own {$define}/{$undef} count from
// where they stand.
int BlankAlternativeBranches(std::string& text, const TPasDefines* defines = nullptr);

}  // namespace qv
