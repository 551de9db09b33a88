#!/usr/bin/env bash
# Builds and runs every test, the page first, then in lanes side by side:
# - the program: one build of the whole program and all its C++ tests under
#   AddressSanitizer and UndefinedBehaviorSanitizer (no benchmarks), then those tests (the
#   display-free ones and those against a display of their own, several at a time), then
#   the end-to-end suite driving that build's executable, so that what the sanitizers find
#   in real use fails the run too;
# - the checks that need no build: no include cycle between folders, the page's type
#   check and lint, then Vitest; then, as this lane ends early, the thread stage: a build
#   of the tests whose subject is threads (the dispatcher's lanes, the pools and threads,
#   the run threads and runs by id, the recorder) under ThreadSanitizer, which cannot
#   share a build with AddressSanitizer, and those tests.
# Each stage writes to a log of its own, printed whole when the stage ends, with the time
# it started and how long it took; a table of all stages closes the run. Every stage runs
# even when an earlier one failed; the exit status says whether all passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${TEST_BUILD:-build-test}
tsan_build_dir=$build/tsan
jobs=${JOBS:-$(nproc)}
# The display tests and end-to-end files mostly wait on their servers and the page, so
# more tests run at once than there are cores; the end-to-end files each drive a whole
# desktop and a browser engine, so no more than four.
test_jobs=${TEST_JOBS:-$((jobs * 2))}
e2e_jobs=${E2E_JOBS:-$((jobs / 2 < 2 ? 2 : jobs / 2 > 4 ? 4 : jobs / 2))}
read -r -a cmake_args <<<"${CMAKE_ARGS:-}"

logs="$root/$build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
t0=$(date +%s)

hms() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# stage <id> <title> <command...>: runs the command with its output in $logs/<id>.log,
# then prints that log whole (one stage's output at a time) with the stage's result.
stage() {
  local id=$1 title=$2
  shift 2
  local start now rc
  start=$(date +%s)
  echo "==== start: $title (+$(hms $((start - t0))), $(date +%H:%M:%S))"
  "$@" >"$logs/$id.log" 2>&1
  rc=$?
  now=$(date +%s)
  echo "$rc $((start - t0)) $((now - start)) $title" >"$logs/$id.result"
  {
    flock 9
    echo
    echo "==== $title: log"
    cat "$logs/$id.log"
    if [ "$rc" -eq 0 ]; then
      echo "==== end: $title: passed in $(hms $((now - start)))"
    else
      echo "==== end: $title: FAILED (exit $rc) in $(hms $((now - start)))"
    fi
    echo
  } 9>"$logs/.print-lock"
  return "$rc"
}

page_build() { (cd frontend && npm run --silent build); }

# One build for every C++ test and the end-to-end suite: unoptimised, with line tables
# (all a sanitizer's report needs), under both sanitizers. Any warning stops it; make build
# and make run leave warnings as warnings, as a user's newer compiler may warn where ours
# does not.
test_build() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON -DVELTO_BENCH=OFF -DVELTO_WERROR=ON "${cmake_args[@]}" \
    && cmake --build "$build" -j "$jobs" -- -k 0
}

# Leaks are checked in every test; those that the desktop's libraries keep until the process
# ends (GTK, fonts, the X connection) are listed in tests/support/lsan.supp.
sanitizer_env() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/support/lsan.supp":print_suppressions=0 "$@"
}

# Only the tests marked THREADS (velto_add_test) and the libraries they link, in a folder of
# the test build's, so make clean and the logs keep to one place; ccache serves it as it
# does the others. No GTK-using test is among them: GLib and GTK are not instrumented.
# It compiles at a lower priority than the sanitizer build, whose end starts the C++ tests
# and the end-to-end suite, and so mostly in the cores that build and those tests leave idle.
tsan_build() {
  cmake -S . -B "$tsan_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_TSAN=ON -DVELTO_WERROR=ON "${cmake_args[@]}" \
    && nice -n 10 cmake --build "$tsan_build_dir" -j "$jobs" -- -k 0
}

# A race report fails its test (exit 66) once the test has run to the end, so one run shows
# every race; tests/support/tsan.supp lists only reports inside uninstrumented system
# libraries.
tsan_tests() {
  TSAN_OPTIONS=suppressions="$root/tests/support/tsan.supp":second_deadlock_stack=1 \
    ctest --test-dir "$tsan_build_dir" -j "$jobs" --output-on-failure --timeout 600
}

cpp_tests() {
  sanitizer_env ctest --test-dir "$build" -j "$test_jobs" --output-on-failure --timeout 600
}

page_checks() {
  (cd frontend && npx --no-install vue-tsc --noEmit -p tsconfig.json && npx --no-install eslint src)
}

vitest() { (cd frontend && npx --no-install vitest run); }

# The end-to-end suite, $e2e_jobs files at a time (each file starts a private desktop of
# its own), driving the test build's executable: what the sanitizers report in any of its
# processes fails the file (e2e/lib/fixture.js). Node's `spec` reporter prints each test as
# it ends, the progress reporter each file and test as it starts, and the fixture each step
# of its hooks, so a run that stops names the test and the step. Node ends a file that runs
# past the per-test time-out; the outer time-out only guards the runner itself.
e2e() {
  (cd e2e && VELTO_EXE="$root/$build/velto" ASAN_OPTIONS=abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 timeout -k 30 1800 node --test --test-concurrency="$e2e_jobs" \
    --test-timeout=180000 --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=./lib/progress.js --test-reporter-destination=stdout tests/)
  local rc=$?
  [ $rc -eq 124 ] && echo "the end-to-end runner did not finish in 30 minutes"
  return $rc
}

echo "test: $jobs build jobs, $test_jobs C++ tests and $e2e_jobs end-to-end files at a time; logs in $logs"

stage page-build "Page build" page_build

(
  stage structure "Structure and format: no include cycle between folders, sources as formatted" \
    bash scripts/check.sh structure_checks format_checks
  stage page-check "Page: type check and lint" page_checks
  stage vitest "Page: Vitest" vitest
  stage tsan-build "Thread build ($tsan_build_dir: ThreadSanitizer, the tests of threads only)" tsan_build
  stage tsan "C++ tests of threads under ThreadSanitizer" tsan_tests
) &
page=$!

# The end-to-end files come after the C++ tests, and after the other lane's thread stage: a
# page on cores busy with instrumented tests or compiles answers late enough to trip their
# deadlines.
(
  stage build "Test build ($build: ASan, UBSan)" test_build
  stage ctest "C++ tests under ASan and UBSan, display-free and against a display of their own" cpp_tests
  while [ ! -f "$logs/tsan.result" ] && kill -0 "$page" 2>/dev/null; do sleep 1; done
  stage e2e "End to end (the test build's program)" e2e
) &
program=$!

wait "$program" "$page"

echo "==== stages (start after the beginning, duration)"
failed=()
for id in page-build build ctest e2e structure page-check vitest tsan-build tsan; do
  if [ -f "$logs/$id.result" ]; then
    read -r rc start took title <"$logs/$id.result"
  else
    rc=1 start=0 took=0 title="$id (did not run)"
  fi
  printf '%-8s +%-8s %-8s %s\n' "$([ "$rc" -eq 0 ] && echo passed || echo FAILED)" "$(hms "$start")" "$(hms "$took")" "$title"
  [ "$rc" -eq 0 ] || failed+=("$id")
done
echo "total $(hms $(($(date +%s) - t0)))"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all test stages passed"
