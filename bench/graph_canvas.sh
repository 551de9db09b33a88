#!/usr/bin/env bash
# The node view of build/velto with a graph of 500 nodes: frames per second while a node
# is dragged and while the canvas zooms.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VELTO_EXE="$root/${1:-build}/velto" node "$root/bench/graph_canvas.mjs"
