/*
 * Checks BlankAlternativeBranches, which overwrites the conditional branches not taken with spaces
 * in place, so the text keeps its length and its line ends. The tables give a source, the same
 * source with the blanked bytes marked, and the number of branches blanked; Blanks turns the marks
 * into spaces before the comparison. The first test passes no symbols, so the first branch of a
 * closed group stays. The second fills a TPasDefines through Note and passes it along, so known
 * symbols choose the branch.
 */
#include "import/pasconditionals.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct BlankCase {
  const char* what;
  const char* source;
  const char* expected;
  int branches;
};

// "_" in the expected text stands for a blanked byte.
std::string Blanks(std::string s) {
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

TEST(PasConditionals, KeepsTheFirstBranchOfEveryGroup) {
  // The result counts blanked stretches, not bytes or groups. In "letter case and ifend" the nine
  // bytes of b{$Else}c are one branch, and in "nested in the alternative" the inner group vanishes
  // with the 28 bytes around it and adds nothing. A group without its endif is left as it is and
  // counts 0.
  const BlankCase cases[] = {
      {"else branch", "{$ifdef A}x{$else}y{$endif}", "{$ifdef A}x{$else}_{$endif}", 1},
      {"no else", "{$ifdef A}x{$endif}y", "{$ifdef A}x{$endif}y", 0},
      {"letter case and ifend", "{$IF X}a{$ELSEIF Y}b{$Else}c{$IfEnd}",
       "{$IF X}a{$ELSEIF Y}_________{$IfEnd}", 1},
      {"ifndef, ifopt", "{$ifndef A}a{$else}b{$endif}{$ifopt R+}c{$else}d{$endif}",
       "{$ifndef A}a{$else}_{$endif}{$ifopt R+}c{$else}_{$endif}", 2},
      {"nested in the first branch", "{$ifdef A}{$ifdef B}1{$else}2{$endif}{$else}3{$endif}",
       "{$ifdef A}{$ifdef B}1{$else}_{$endif}{$else}_{$endif}", 2},
      {"nested in the alternative", "{$ifdef A}1{$else}{$ifdef B}2{$else}3{$endif}4{$endif}5",
       "{$ifdef A}1{$else}____________________________{$endif}5", 1},
      {"line ends kept", "{$ifdef A}\r\nx\r\n{$else}\r\ny;\r\nz\n{$endif}",
       "{$ifdef A}\r\nx\r\n{$else}\r\n__\r\n_\n{$endif}", 1},
      {"star directives", "(*$ifdef A*)x(*$else*)y(*$endif*)", "(*$ifdef A*)x(*$else*)_(*$endif*)",
       1},
      {"directives in strings and comments", "'{$else}' { {$else} // x\n//{$else}\n(* {$else} *)",
       "'{$else}' { {$else} // x\n//{$else}\n(* {$else} *)", 0},
      {"include and other directives", "{$I inc.inc}{$mode objfpc}{$ifdef A}x{$endif}",
       "{$I inc.inc}{$mode objfpc}{$ifdef A}x{$endif}", 0},
      {"missing endif", "{$ifdef A}x{$else}y", "{$ifdef A}x{$else}y", 0},
      {"stray else and endif", "{$else}x{$endif}y", "{$else}x{$endif}y", 0},
      {"open comment", "{$ifdef A}x{$else}y{ no end", "{$ifdef A}x{$else}y{ no end", 0},
  };
  for (const BlankCase& c : cases) {
    std::string text = c.source;
    const int n = BlankAlternativeBranches(text);
    EXPECT_EQ(text, Blanks(c.expected)) << c.what;
    EXPECT_EQ(n, c.branches) << c.what;
  }
}

// An include file read where its unit has defined A and undefined B (and
// said nothing of C): a group on a said symbol follows it.
TEST(PasConditionals, AnIncludeFileFollowsTheSymbolsItsUnitSaid) {
  // State answers 1 for defined, 0 for undefined and -1 for not said. D stays at -1 because VER140
  // is unknown, and E because B is known to be undefined; the else of that same group is live, so
  // F becomes 1.
  TPasDefines unit;
  for (const char* d :
       {"$define A", "$DEFINE B", "$undef b", "$define", "$ifdef VER140", "$define D", "$endif",
        "$ifdef B", "$define E", "$else", "$define F", "$endif"})
    unit.Note(d);
  EXPECT_EQ(unit.State("a"), 1);
  EXPECT_EQ(unit.State("B"), 0);
  for (const char* unsaid : {"C", "D", "E"}) EXPECT_EQ(unit.State(unsaid), -1) << unsaid;
  EXPECT_EQ(unit.State("F"), 1);
  const BlankCase cases[] = {
      {"defined", "{$ifdef A}x{$else}y{$endif}", "{$ifdef A}x{$else}_{$endif}", 1},
      {"undefined", "{$ifdef B}x{$endif}{$ifdef A}y{$endif}",
       "{$ifdef B}_{$endif}{$ifdef A}y{$endif}", 1},
      {"undefined with else", "{$IFDEF B}x{$ELSE}y{$ENDIF}", "{$IFDEF B}_{$ELSE}y{$ENDIF}", 1},
      {"ifndef", "{$ifndef A}x{$else}y{$endif}{$ifndef B}z{$endif}",
       "{$ifndef A}_{$else}y{$endif}{$ifndef B}z{$endif}", 1},
      {"not said", "{$ifdef C}x{$else}y{$endif}", "{$ifdef C}x{$else}_{$endif}", 1},
      {"nested in a false branch", "{$ifdef B}{$ifdef A}1{$else}2{$endif}{$endif}3",
       "{$ifdef B}___________________________{$endif}3", 1},
      {"the text's own define", "{$define C}{$ifdef C}x{$endif}{$undef A}{$ifdef A}y{$endif}",
       "{$define C}{$ifdef C}x{$endif}{$undef A}{$ifdef A}_{$endif}", 1},
      {"a define in a false branch counts for nothing",
       "{$ifdef B}{$undef A}{$endif}{$ifdef A}x{$endif}",
       "{$ifdef B}__________{$endif}{$ifdef A}x{$endif}", 1},
      {"the name after the directive's name", "{$ifdef  B  trailing}x{$endif}",
       "{$ifdef  B  trailing}_{$endif}", 1},
      {"a define under a condition not known leaves its symbol not said",
       "{$ifdef C}{$undef A}{$endif}{$ifdef A}x{$else}y{$endif}",
       "{$ifdef C}{$undef A}{$endif}{$ifdef A}x{$else}_{$endif}", 1},
      {"a define in the else branch of a known condition",
       "{$ifdef B}{$else}{$undef A}{$endif}{$ifdef A}x{$endif}",
       "{$ifdef B}{$else}{$undef A}{$endif}{$ifdef A}_{$endif}", 2},
  };
  for (const BlankCase& c : cases) {
    std::string text = c.source;
    // The cases share this one unit, so a call must leave it unchanged. "The text's own define"
    // undefines A and defines C inside its text, yet later cases still need A defined and C not
    // said.
    const int n = BlankAlternativeBranches(text, &unit);
    EXPECT_EQ(text, Blanks(c.expected)) << c.what;
    EXPECT_EQ(n, c.branches) << c.what;
  }
}

}  // namespace
}  // namespace qv
