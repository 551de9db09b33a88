#!/usr/bin/env bash
# The list editor of build/velto with a macro of 1,000 actions: first paint after opening
# it from the library, and frame times while it scrolls.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VELTO_EXE="$root/${1:-build}/velto" node "$root/bench/list_page.mjs"
