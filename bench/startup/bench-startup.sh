#!/usr/bin/env bash
# Start-up to the first painted window: zelm against a bare Qt window with the same controls,
# side by side under a private Xvfb, the two alternated over many runs. Prints both medians and
# their ratio (the goal is at most 1.15). A benchmark, not a test: ctest does not run it.
#
# "First painted" is taken inside each program by the same Qt generic plugin (FirstPaint.cpp),
# loaded through Qt's own QT_QPA_GENERIC_PLUGINS: it notes the first paint event of a top-level
# widget and reports the time once that repaint has been drawn and flushed to the X server, then
# ends the process. Neither program has a hook of its own, both are measured at the same event,
# and no polling from outside adds its own delay. The clock starts just before the process does.
#
#   bench/startup/bench-startup.sh [REPETITIONS]     (default 40 runs of each)
set -euo pipefail
cd "$(dirname "$0")/../.."

repetitions=${1:-40}
scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zelm bare_window zelm_first_paint >/dev/null

source tests/e2e/xvfb.sh
xvfb_start
python3 bench/startup/measure.py "$repetitions" build/bench/startup/plugins \
  build/bin/zelm build/bin/bare_window
