#!/usr/bin/env bash
# Installs what is missing, builds Zelm and runs every test: the plain build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run of every reader of
# file bytes and the formatting check.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=$(nproc)
# A test that hangs fails on its own after this long instead of holding up the whole run.
timeout=600

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --timeout "$timeout" -j "$jobs" | tee build/ctest.log

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELM_SANITIZE=ON -DZELM_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --timeout "$timeout" -j "$jobs" -LE no-sanitize | tee build-asan/ctest.log

if [[ -f fuzz/CMakeLists.txt ]]; then
  echo "== fuzz the readers"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELM_BUILD_FUZZ=ON -DZELM_BUILD_TESTS=OFF -DZELM_BUILD_BENCH=OFF >/dev/null
  cmake --build build-fuzz --target fuzz_seeds fuzz_project_seeds fuzz_bmp_reader \
    fuzz_icon_reader fuzz_metafile_reader fuzz_project_reader fuzz_picture_kinds \
    fuzz_document_kinds -j "$jobs"
  fuzz/run.sh build-fuzz/bin "${ZELM_FUZZ_SECONDS:-60}"
  echo "== fuzz the other picture kinds' readers"
  fuzz/run-kinds.sh build-fuzz/bin "${ZELM_FUZZ_SECONDS:-60}"
fi

echo "== formatting"
# The sources the repository tracks; a tree unpacked from an archive has no repository, and
# there every source outside the build folders counts.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find . \( -path './build*' -o -path './.git' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run -Werror
echo "formatting clean"

# One closing line for both ctest runs (each has already failed the script if a test failed).
total=0
for log in build/ctest.log build-asan/ctest.log; do
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  total=$((total + ${n:-0}))
done
echo "tests: $total passed, 0 failed"
