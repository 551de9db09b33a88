#!/usr/bin/env bash
# Runs every test: C++ unit tests (display-free ones in parallel, X11 ones one at a time),
# the same display-free tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the page's type check, lint and Vitest suites, and the end-to-end suite.
# Every stage runs even when an earlier one failed; the exit status says whether all passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD:-build}
san=${SAN_BUILD:-build-sanitize}
jobs=$(nproc)
failed=()

stage() { echo; echo "==== $1"; }

stage "C++ unit tests"
ctest --test-dir "$build" -LE x11 -j "$jobs" --output-on-failure --timeout 300 || failed+=("ctest")

stage "C++ tests against a real X display"
ctest --test-dir "$build" -L x11 -j 1 --output-on-failure --timeout 300 || failed+=("ctest-x11")

stage "C++ unit tests under ASan and UBSan"
cmake -S . -B "$san" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_SHELL=OFF -DVELTO_SANITIZE=ON >/dev/null \
  && cmake --build "$san" -j "$jobs" >/dev/null \
  && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     ctest --test-dir "$san" -LE x11 -j "$jobs" --output-on-failure --timeout 600 \
  || failed+=("ctest-sanitize")

stage "Page: type check and lint"
(cd frontend && npx --no-install vue-tsc --noEmit -p tsconfig.json && npx --no-install eslint src) || failed+=("page-check")

stage "Page: Vitest"
(cd frontend && npx --no-install vitest run) || failed+=("vitest")

stage "End to end"
(cd e2e && VELTO_EXE="$root/$build/velto" node --test --test-concurrency=1 --test-timeout=180000 --test-reporter=spec tests/) || failed+=("e2e")

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all test stages passed"
