#!/usr/bin/env bash
# Opening a large chart: the CPU time zelm takes from its start with the file to being idle with
# the picture shown, against g3data's for the same file (and Engauge's beside, when installed),
# for a 6000 x 4000 chart scanned to a JPEG of about 4 MB and the same chart as a PNG. Prints the
# medians and zelm's over g3data's per file (the goal is at most 0.9). A benchmark, not a test:
# ctest and CI do not run it.
#
#   bench/startup/open_big.sh BUILD_DIR [REPETITIONS]     (default 5 runs of each)
#
# Installs g3data and engauge-digitizer when missing (scripts/install-deps.sh bench), builds zelm
# and the chart writer in BUILD_DIR, and runs everything under a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:?usage: bench/startup/open_big.sh BUILD_DIR [REPETITIONS]}
repetitions=${2:-5}
scripts/install-deps.sh bench
cmake --build "$build" --target zelm big_chart >/dev/null

source tests/e2e/xvfb.sh
xvfb_start
charts=$(mktemp -d)
xvfb_cleanups+=("rm -rf '$charts'")
QT_QPA_PLATFORM=offscreen "$build/bin/big_chart" "$charts" 2>/dev/null
python3 bench/startup/open_big.py "$repetitions" "$charts" "$build/bin/zelm"
