#!/usr/bin/env bash
# Checks of the tree's structure and style that need no build: each function prints what
# it finds wrong and returns non-zero for it. With no argument every check runs; with
# names, those only (`scripts/check.sh structure_checks`). The exit status says whether
# all passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Debian's interpreter: it starts at once, where a version manager's shim takes seconds.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

# No cycle between the folders of src/ through #include lines; the check itself is shown
# to see a cycle in a small tree made for it, and to pass a tree without one.
structure_checks() {
  local rc=0 tmp
  tmp=$(mktemp -d)
  mkdir -p "$tmp/src/low" "$tmp/src/high"
  printf '#include "low/a.hpp"\n' >"$tmp/src/high/b.hpp"
  printf '#pragma once\n' >"$tmp/src/low/a.hpp"
  if ! "$python" scripts/folder_cycles.py --root "$tmp" >/dev/null; then
    echo "structure: the cycle check refuses a tree without a cycle"
    rc=1
  fi
  printf '#include "high/b.hpp"\n' >"$tmp/src/low/a.hpp"
  if "$python" scripts/folder_cycles.py --root "$tmp" >/dev/null; then
    echo "structure: the cycle check misses a cycle"
    rc=1
  fi
  rm -rf "$tmp"
  "$python" scripts/folder_cycles.py || rc=1
  return $rc
}

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(structure_checks)
failed=()
for check in "${checks[@]}"; do
  if ! declare -F "$check" >/dev/null; then
    echo "check.sh: no check named $check"
    failed+=("$check")
    continue
  fi
  if "$check"; then
    echo "passed: $check"
  else
    echo "FAILED: $check"
    failed+=("$check")
  fi
done
[ ${#failed[@]} -eq 0 ] || exit 1
