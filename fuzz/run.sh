#!/usr/bin/env bash
# Fuzzes every reader of file bytes for a bounded time, split between the targets:
#   fuzz/run.sh <folder of the fuzz binaries> <seconds in all> [more libFuzzer options]
# Each target starts from small files of its kind that fuzz_seeds builds the way the tests do;
# the BMP reader also from a copy of the BMP Suite corpus where it is found. Exits non-zero when
# a fuzzer finds a crash, a leak, a hang or runaway memory; the input that caused it is kept in
# fuzz-artifacts/ beside the binaries' folder.
set -euo pipefail

bin=$(realpath "$1")
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

# Target, seed folder, share of the time. The BMP reader has the most paths and gets the most.
targets=(fuzz_bmp_reader:bmp:3 fuzz_icon_reader:icon:2 fuzz_metafile_reader:metafile:1
  fuzz_project_reader:project:2)
shares=0
for t in "${targets[@]}"; do shares=$((shares + ${t##*:})); done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/fuzz_seeds" "$work"
"$bin/fuzz_project_seeds" "$work"

suite=${ZELM_BMPSUITE_DIR:-}
for candidate in "$here/../../shared/bmpsuite" "$here/../../../shared/bmpsuite"; do
  [[ -z $suite && -d $candidate ]] && suite=$candidate
done
if [[ -n $suite ]]; then
  while IFS= read -r -d '' file; do
    cp "$file" "$work/bmp/suite-$(basename "$(dirname "$file")")-$(basename "$file")"
  done < <(find "$suite" -name '*.bmp' -print0)
  echo "fuzz: BMP seeds include the corpus in $suite"
else
  echo "fuzz: BMP corpus not found, the BMP reader starts from the built seeds only"
fi

artifacts="$(dirname "$bin")/fuzz-artifacts"
mkdir -p "$artifacts"
for t in "${targets[@]}"; do
  IFS=: read -r name seeds share <<<"$t"
  time=$((seconds * share / shares))
  ((time > 0)) || time=1
  echo "fuzz: $name for ${time}s from $(ls "$work/$seeds" | wc -l) seeds"
  "$bin/$name" -max_total_time="$time" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$@" "$work/$seeds"
done
