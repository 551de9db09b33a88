#!/usr/bin/env bash
# Runs every test: the shell's C++ tests and those needing a display (one at a time) in the
# build `make test` made, the other C++ tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in a build of their own, the page's type check, lint and
# Vitest suites, and the end-to-end suite.
# Every stage runs even when an earlier one failed; the exit status says whether all passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD:-build}
san=${SAN_BUILD:-build-sanitize}
jobs=$(nproc)
failed=()

stage() { echo; echo "==== $1 ($(date +%H:%M:%S))"; }

# The end-to-end suite: Node's `spec` reporter prints each test as it ends, the progress
# reporter each file and test as it starts, and the fixture each step of its hooks, so a
# run that stops names the test and the step. Node ends a file that runs past the
# per-test time-out; the outer time-out only guards the runner itself.
e2e() {
  (cd e2e && VELTO_EXE="$root/$build/velto" timeout -k 30 1800 node --test --test-concurrency=1 --test-timeout=180000 \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=./lib/progress.js --test-reporter-destination=stdout tests/)
  local rc=$?
  [ $rc -eq 124 ] && echo "the end-to-end runner did not finish in 30 minutes"
  return $rc
}

stage "C++ tests of the shell"
ctest --test-dir "$build" -LE x11 -j "$jobs" --output-on-failure --timeout 300 || failed+=("ctest")

stage "C++ tests against a real X display"
ctest --test-dir "$build" -L x11 -j 1 --output-on-failure --timeout 300 || failed+=("ctest-x11")

stage "C++ unit tests under ASan and UBSan"
mkdir -p "$san"
echo "building $san (output in $san/build.log)"
{ cmake -S . -B "$san" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_SHELL=OFF -DVELTO_SANITIZE=ON \
    && cmake --build "$san" -j "$jobs"; } >"$san/build.log" 2>&1 || { tail -n 40 "$san/build.log"; false; } \
  && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     ctest --test-dir "$san" -LE x11 -j "$jobs" --output-on-failure --timeout 600 \
  || failed+=("ctest-sanitize")

stage "Page: type check and lint"
(cd frontend && npx --no-install vue-tsc --noEmit -p tsconfig.json && npx --no-install eslint src) || failed+=("page-check")

stage "Page: Vitest"
(cd frontend && npx --no-install vitest run) || failed+=("vitest")

stage "End to end"
e2e || failed+=("e2e")

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all test stages passed"
