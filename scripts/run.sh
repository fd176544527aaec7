#!/usr/bin/env bash
# Installs what is missing, builds Zelm and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
# The program alone: the tests and benchmarks need packages the run profile does not install.
cmake -S . -B build-app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELM_BUILD_TESTS=OFF \
  -DZELM_BUILD_BENCH=OFF >/dev/null
cmake --build build-app --target zelm
exec build-app/bin/zelm
