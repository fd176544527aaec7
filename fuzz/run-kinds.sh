#!/usr/bin/env bash
# Fuzzes the picture kinds' readers for a bounded time, seeded with the picture tests' fixtures,
# each behind the byte that chooses its kind (the kinds' order in the table, the bitmap left out):
#   fuzz/run-kinds.sh <fuzz_picture_kinds binary> <seconds>
# Exits non-zero when the fuzzer finds a crash, a leak, a hang or runaway memory; the input
# that caused it is kept in fuzz-artifacts/ next to the binary's folder.
set -euo pipefail

binary=$(realpath "$1")
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/picture/fixtures

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
# The order of the kinds after the bitmap in the table of picture kinds.
kinds=(png jpg gif tif webp pbm pgm ppm svg pdf ico wmf emf)
for file in "$fixtures"/*; do
  extension=${file##*.}
  [[ $extension == tiff ]] && extension=tif
  [[ $extension == svgz ]] && extension=svg
  for i in "${!kinds[@]}"; do
    if [[ ${kinds[$i]} == "$extension" ]]; then
      { printf "\\x$(printf %02x "$i")"; cat "$file"; } >"$work/corpus/$(basename "$file")"
    fi
  done
done
echo "fuzz: seeded with $(ls "$work/corpus" | wc -l) files from $fixtures"

artifacts="$(dirname "$(dirname "$binary")")/fuzz-artifacts"
mkdir -p "$artifacts"
"$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work/corpus"
