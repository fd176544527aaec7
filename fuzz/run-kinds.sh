#!/usr/bin/env bash
# Fuzzes the picture kinds' readers for a bounded time, split between the two targets: the
# raster kinds and icons (fast) and the documents (SVG, PDF, the metafiles; slow):
#   fuzz/run-kinds.sh <folder of the fuzz binaries> <seconds in all>
# Each target is seeded with the picture tests' fixtures of its kinds and the icons and metafiles
# fuzz_seeds builds, each behind the byte that chooses its kind (its place in the target's list).
# Exits non-zero when a fuzzer finds a crash, a leak, a hang or runaway memory; the input that
# caused it is kept in fuzz-artifacts/ beside the binaries' folder.
set -euo pipefail

bin=$(realpath "$1")
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/picture/fixtures

# Target, share of the time, its kinds in the order of the table of picture kinds. An input of
# the documents takes a hundred times longer, so they get as much time as all the others.
targets=("fuzz_picture_kinds:1:png jpg gif tif webp pbm pgm ppm ico"
  "fuzz_document_kinds:1:svg pdf wmf emf")
shares=0
for t in "${targets[@]}"; do
  IFS=: read -r _ share _ <<<"$t"
  shares=$((shares + share))
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/fuzz_seeds" "$work/built"
files=("$fixtures"/* "$work"/built/icon/* "$work"/built/metafile/*)

artifacts="$(dirname "$bin")/fuzz-artifacts"
mkdir -p "$artifacts"
for t in "${targets[@]}"; do
  IFS=: read -r name share kinds <<<"$t"
  read -ra kinds <<<"$kinds"
  corpus=$work/$name
  mkdir "$corpus"
  for file in "${files[@]}"; do
    extension=${file##*.}
    [[ $extension == tiff ]] && extension=tif
    [[ $extension == svgz ]] && extension=svg
    for i in "${!kinds[@]}"; do
      if [[ ${kinds[$i]} == "$extension" ]]; then
        { printf "\\x$(printf %02x "$i")"; cat "$file"; } >"$corpus/$(basename "$file")"
      fi
    done
  done
  time=$((seconds * share / shares))
  ((time > 0)) || time=1
  echo "fuzz: $name for ${time}s from $(ls "$corpus" | wc -l) seeds"
  "$bin/$name" -max_total_time="$time" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$corpus"
done
