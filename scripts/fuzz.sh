#!/usr/bin/env bash
# Builds the seven libFuzzer targets in their own clang tree (build/fuzz) and
# runs each for a bounded time (QV_FUZZ_SECONDS, 60 by default) over a seed
# corpus: fuzz_rtfreader (the RTF reader), fuzz_tokenizer (the source
# tokenizer), fuzz_tpcreader (the project file reader and writer),
# fuzz_template (the template scanner and tag language), fuzz_helprtf (the
# topic file writer's footer and section copy), fuzz_peversion (the version
# resource reader) and fuzz_picture (the picture decoder and JPEG encoder).
# Exits non-zero when a fuzzer finds a crash, a leak or a hang (its input is
# kept under build/fuzz/artifacts).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${QV_FUZZ_SECONDS:-60}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BUILD_GUI=OFF -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target fuzz_rtfreader
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
find tests/fixtures/rtf tests/fixtures/rtfstore -name '*.rtf' -exec cp {} "$corpus"/ \; 2>/dev/null || true
mkdir -p build/fuzz/artifacts
build/fuzz/bin/fuzz_rtfreader -max_total_time="$SECONDS_TO_RUN" -timeout=5 -rss_limit_mb=2048 \
  -artifact_prefix=build/fuzz/artifacts/ "$corpus"

# The source tokenizer, seeded with the import fixtures and those of their
# subfolders (named by their path, so equal names in two folders both count).
cmake --build build/fuzz --target fuzz_tokenizer
tokens=$(mktemp -d)
trap 'rm -rf "$corpus" "$tokens"' EXIT
find tests/fixtures/import -type f -print0 | while IFS= read -r -d '' f; do
  rel=${f#tests/fixtures/import/}
  cp "$f" "$tokens/${rel//\//_}"
done
build/fuzz/bin/fuzz_tokenizer -max_total_time="$SECONDS_TO_RUN" -timeout=5 -rss_limit_mb=2048 -max_len=16384 \
  -artifact_prefix=build/fuzz/artifacts/ "$tokens"

# The project file reader, seeded with the project fixtures.
cmake --build build/fuzz --target fuzz_tpcreader
projects=$(mktemp -d)
trap 'rm -rf "$corpus" "$tokens" "$projects"' EXIT
cp tests/fixtures/tpc/*.tpc "$projects"/ 2>/dev/null || true
build/fuzz/bin/fuzz_tpcreader -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix=build/fuzz/artifacts/ "$projects"

# The template scanner and tag language, seeded with the pages of the shipped
# template sets and the template fixtures (named by their folder, so equal
# page names in two sets both count).
cmake --build build/fuzz --target fuzz_template
templates=$(mktemp -d)
trap 'rm -rf "$corpus" "$tokens" "$projects" "$templates"' EXIT
for page in data/Templates/*/*.htm tests/fixtures/templates/*/*.htm; do
  [ -f "$page" ] || continue
  set_name=$(basename "$(dirname "$page")")
  cp "$page" "$templates/${set_name// /_}_$(basename "$page")"
done
build/fuzz/bin/fuzz_template -max_total_time="$SECONDS_TO_RUN" -timeout=5 -rss_limit_mb=2048 -max_len=16384 \
  -artifact_prefix=build/fuzz/artifacts/ "$templates"

# The topic file writer's footer expansion and section copy, seeded with the RTF corpus.
cmake --build build/fuzz --target fuzz_helprtf
build/fuzz/bin/fuzz_helprtf -max_total_time="$SECONDS_TO_RUN" -timeout=5 -rss_limit_mb=2048 -max_len=16384 \
  -artifact_prefix=build/fuzz/artifacts/ "$corpus"

# The version resource reader of Windows programs, seeded with a small program image.
cmake --build build/fuzz --target fuzz_peversion
images=$(mktemp -d)
trap 'rm -rf "$corpus" "$tokens" "$projects" "$templates" "$images"' EXIT
cp tests/fixtures/platform/pe/*.exe "$images"/
build/fuzz/bin/fuzz_peversion -max_total_time="$SECONDS_TO_RUN" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix=build/fuzz/artifacts/ "$images"

# The picture decoder that the editor and the export share (model/picture.cpp)
# and the export's JPEG encoder, seeded with the pictures of the RTF fixtures
# (each \pict group's hex data as bytes) and the bitmaps shipped in data/.
cmake --build build/fuzz --target fuzz_picture
pictures=$(mktemp -d)
trap 'rm -rf "$corpus" "$tokens" "$projects" "$templates" "$images" "$pictures"' EXIT
OUT="$pictures" perl -0777 -ne '
  my $n = 0; (my $base = $ARGV) =~ s{.*/}{};
  s/\{\\\*[^{}]*\}//g;  # the {\*...} groups inside a picture
  while (/\{\\pict((?:\\[A-Za-z]+-?\d* ?)*)([0-9A-Fa-f\s]+)\}/g) {
    (my $hex = $2) =~ s/\s//g;
    open(my $o, ">", "$ENV{OUT}/$base." . $n++) or die; binmode $o; print $o pack("H*", $hex); close $o;
  }' tests/fixtures/rtf/*.rtf tests/fixtures/rtf2html/*.rtf
cp data/*.bmp "$pictures"/
build/fuzz/bin/fuzz_picture -max_total_time="$SECONDS_TO_RUN" -timeout=5 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix=build/fuzz/artifacts/ "$pictures"
