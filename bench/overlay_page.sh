#!/usr/bin/env bash
# Showing the macro overlay of build/velto: from show_macro_overlay sent by the page to the
# overlay's window mapped on the X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VELTO_EXE="$root/${1:-build}/velto" node "$root/bench/overlay_page.mjs"
