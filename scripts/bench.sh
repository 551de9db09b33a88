#!/usr/bin/env bash
# Runs the benchmarks and prints their figures.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD:-build}
for b in "$build"/bench/velto_bench_*; do
  [ -x "$b" ] || continue
  echo "==== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 || exit 1
done
for s in bench/*.sh; do
  [ -f "$s" ] || continue
  echo "==== $(basename "$s")"
  bash "$s" "$build" || exit 1
done
