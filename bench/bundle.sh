#!/usr/bin/env bash
# Sizes of the page build before compression: the main bundle and each lazily loaded piece.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/frontend/dist/assets"
ls -l --block-size=1 *.js *.css | awk '{printf "%10d  %s\n", $5, $9}' | sort -k2
main=$(ls index-*.js)
echo "main bundle $main: $(stat -c %s "$main") bytes (target at most 600 KB)"
