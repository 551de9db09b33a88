#!/usr/bin/env bash
# Page figures of build/velto: command round trips, route changes, Home interactive.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VELTO_EXE="$root/${1:-build}/velto" node "$root/bench/page.mjs"
