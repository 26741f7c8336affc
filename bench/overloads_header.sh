#!/bin/sh
# Writes a C++ header that declares COUNT overloads of one global function,
# for import_bench's cost per overload of a global name:
#   bench/overloads_header.sh 5000 /tmp/overloads.h
#   import_bench /tmp/overloads.h
# Every overload has its own parameter list; every tenth one a comment.
set -eu
count=${1:?usage: overloads_header.sh COUNT OUT.h}
out=${2:?usage: overloads_header.sh COUNT OUT.h}
awk -v n="$count" 'BEGIN {
  printf "#ifndef OVERLOADS_H\r\n#define OVERLOADS_H\r\n\r\n"
  for (i = 0; i < n; ++i) {
    if (i % 10 == 0) printf "// Converts value number %d.\r\n", i
    printf "int convert(int value, short tag%d, const char *name%d);\r\n", i, i
  }
  printf "\r\n#endif\r\n"
}' > "$out"
