#!/usr/bin/env bash
# Reading a large macro back into the page of build/velto: save_macro_with_actions and
# get_macro_with_actions of one macro of 100,000 actions, page to page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VELTO_EXE="$root/${1:-build}/velto" node "$root/bench/macro_page.mjs"
