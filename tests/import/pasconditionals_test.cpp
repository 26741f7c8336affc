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

}  // namespace
}  // namespace qv
