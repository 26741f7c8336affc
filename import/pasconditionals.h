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

#include <string>

namespace qv {

// Blanks the {$else} and {$elseif} branches of the text's conditional groups
// in place: every byte between such a directive and its group's {$endif}
// (or {$ifend}) becomes a space, except CR and LF, so that positions and
// line numbers stay as they were.  Directives inside comments and strings
// count for nothing; "(*$...*)" directives count as "{$...}" ones.  A group
// whose {$endif} is missing keeps its text.  Returns the branches blanked.
int BlankAlternativeBranches(std::string& text);

}  // namespace qv
