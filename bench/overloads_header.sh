#!/bin/sh
# Writes a C++ header that declares COUNT overloads of one global function,
# for import_bench's cost per overload of a global name:
#   bench/overloads_header.sh 5000 /tmp/overloads.h
#   import_bench /tmp/overloads.h
# Every overload has its own parameter list; every tenth one a comment.
# With "names" as the third argument the COUNT functions have names of their
# own instead (convert0, convert1, ...): the cost per new global member
# (its topic, its twins in the other trees, the name look-ups).
set -eu
count=${1:?usage: overloads_header.sh COUNT OUT.h [names]}
out=${2:?usage: overloads_header.sh COUNT OUT.h [names]}
names=${3:-}
awk -v n="$count" -v names="$names" 'BEGIN {
  printf "#ifndef OVERLOADS_H\r\n#define OVERLOADS_H\r\n\r\n"
  for (i = 0; i < n; ++i) {
    if (i % 10 == 0) printf "// Converts value number %d.\r\n", i
    suffix = names == "names" ? i : ""
    printf "int convert%s(int value, short tag%d, const char *name%d);\r\n", suffix, i, i
  }
  printf "\r\n#endif\r\n"
}' > "$out"
