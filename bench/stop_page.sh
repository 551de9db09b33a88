#!/usr/bin/env bash
# Stopping a run from the page of build/velto: from stop_macro_execution to the
# "macro-execution-stopped" event, while the sync lane is busy running a macro file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VELTO_EXE="$root/${1:-build}/velto" node "$root/bench/stop_page.mjs"
