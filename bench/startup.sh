#!/usr/bin/env bash
# Start-up time and memory of build/velto against a minimal WebKitGTK program with the
# same number of views (the main view and the hidden overlay view), in one run; then the
# start to the main view's load event and to Home interactive, side by side.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
mini="$root/$build/bench/minimal_webkit"
mkdir -p "$(dirname "$mini")"
if [ ! -x "$mini" ] || [ "$root/bench/minimal/minimal_webkit.c" -nt "$mini" ]; then
  gcc -O2 -o "$mini" "$root/bench/minimal/minimal_webkit.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
fi
python3 "$root/bench/startup_memory.py" --runs "${RUNS:-5}" --baseline "$mini" --baseline-args "--related-views 1" \
  --velto "$root/$build/velto"
RUNS="${RUNS:-5}" VELTO_EXE="$root/$build/velto" node "$root/bench/startup_home.mjs"
