#!/bin/sh
# Writes a Pascal unit of COUNT classes, each deriving from the next, each with
# one method of its own, for the cost of a deep DerivedFrom chain in the
# WinHelp sources and the HTML export:
#   bench/deep_chain.sh 70000 /tmp/chain/Chain.pas
#   import_bench --save /tmp/chain/Chain.tpc /tmp/chain/Chain.pas
#   winhelp_bench --out /tmp/chain/win /tmp/chain/Chain.tpc
#   export_bench /tmp/chain/Chain.tpc /tmp/chain/web
# TC0 is the deepest class (COUNT - 1 ancestors); the ancestors are declared
# before the classes that derive from them.
set -eu
count=${1:?usage: deep_chain.sh COUNT OUT.pas}
out=${2:?usage: deep_chain.sh COUNT OUT.pas}
awk -v n="$count" 'BEGIN {
  printf "unit Chain;\r\n\r\ninterface\r\n\r\ntype\r\n"
  for (i = n - 1; i >= 0; --i) {
    parent = i == n - 1 ? "TObject" : "TC" (i + 1)
    printf "  TC%d = class(%s)\r\n  public\r\n    procedure M%d;\r\n  end;\r\n\r\n", i, parent, i
  }
  printf "implementation\r\n\r\nend.\r\n"
}' > "$out"
