#!/usr/bin/env bash
# Fuzzes for a bounded time, seeded with a copy of the BMP Suite corpus:
#   fuzz/run.sh <fuzzer binary> <seconds>
# Exits non-zero when the fuzzer finds a crash, a leak, a hang or runaway memory; the input
# that caused it is kept in fuzz-artifacts/ next to the binary's folder.
set -euo pipefail

binary=$(realpath "$1")
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

suite=${ZELM_BMPSUITE_DIR:-}
for candidate in "$here/../../shared/bmpsuite" "$here/../../../shared/bmpsuite"; do
  [[ -z $suite && -d $candidate ]] && suite=$candidate
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
if [[ -n $suite ]]; then
  while IFS= read -r -d '' file; do
    cp "$file" "$work/corpus/$(basename "$(dirname "$file")")-$(basename "$file")"
  done < <(find "$suite" -name '*.bmp' -print0)
  echo "fuzz: seeded with $(ls "$work/corpus" | wc -l) files from $suite"
else
  echo "fuzz: BMP corpus not found, starting from nothing"
fi

artifacts="$(dirname "$(dirname "$binary")")/fuzz-artifacts"
mkdir -p "$artifacts"
"$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work/corpus"
