#!/usr/bin/env bash
# The macro library of build/velto with 10,000 stored macros: first paint of the table and
# search results per keystroke, timed in the page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VELTO_EXE="$root/${1:-build}/velto" node "$root/bench/library_page.mjs"
