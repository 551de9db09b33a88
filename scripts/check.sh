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

# The tracked text files against .editorconfig's rules for every file (UTF-8 without
# carriage returns, no trailing white space, a final newline, no tabs but in a Makefile);
# the tests' fixtures are data and left as they are.
editorconfig_checks() {
  "$python" - <<'PY'
import subprocess, sys
names = subprocess.run(['git', 'ls-files', '-z'], capture_output=True, check=True).stdout.split(b'\0')
faults = []
for name in filter(None, names):
    path = name.decode()
    if '/fixtures/' in path:
        continue  # test data, byte for byte as the tests want it
    try:
        data = open(path, 'rb').read()
    except OSError:
        continue  # deleted in the working tree
    if not data or b'\0' in data[:8192]:
        continue  # empty or binary
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError:
        continue  # a picture or another binary format without a NUL byte early on
    if '\r' in text:
        faults.append(f'{path}: carriage return')
    if not text.endswith('\n'):
        faults.append(f'{path}: no newline at the end')
    for number, line in enumerate(text.split('\n'), 1):
        if line != line.rstrip():
            faults.append(f'{path}:{number}: trailing white space')
        if '\t' in line and not path.endswith('Makefile'):
            faults.append(f'{path}:{number}: tab')
for fault in faults[:50]:
    print(f'editorconfig: {fault}')
if len(faults) > 50:
    print(f'editorconfig: … and {len(faults) - 50} more')
sys.exit(1 if faults else 0)
PY
}

prettier=frontend/node_modules/.bin/prettier

# The files under the folder $1 matching the patterns after it that Prettier would change,
# named from the root; fails when Prettier cannot read one (not when one merely differs).
prettier_differs() {
  local dir=$1 out status
  shift
  out=$(cd "$dir" && "$root/$prettier" --list-different "$@")
  status=$?
  [ -z "$out" ] || sed "s#^#$dir/#" <<<"$out"
  [ "$status" -le 1 ]
}

# The C and C++ sources against .clang-format, and the page's and the end-to-end suite's
# sources against Prettier's configuration (.prettierrc.json). scripts/format.sh rewrites
# them as the checks want.
format_checks() {
  local rc=0 list
  editorconfig_checks || rc=1
  if command -v clang-format >/dev/null; then
    # Each file that clang-format would change, one name a line: the files go to it fifty
    # at a time, four runs at once, and each answers one list of replacements per file.
    list=$("$python" - <<'PY'
import concurrent.futures, subprocess
names = subprocess.run(['git', 'ls-files', '-z', '--', '*.c', '*.cc', '*.cpp', '*.h', '*.hpp'],
                       capture_output=True, check=True).stdout.decode().split('\0')
names = [n for n in names if n]
def changed(chunk):
    out = subprocess.run(['clang-format', '--output-replacements-xml', *chunk], capture_output=True, text=True,
                         check=True).stdout
    answers = out.split('<?xml')[1:]
    assert len(answers) == len(chunk), 'clang-format answered for fewer files than it was given'
    return [name for name, answer in zip(chunk, answers) if '<replacement ' in answer]
with concurrent.futures.ThreadPoolExecutor(4) as pool:
    for files in pool.map(changed, [names[i:i + 50] for i in range(0, len(names), 50)]):
        for name in files:
            print(name)
PY
) || rc=1
    if [ -n "$list" ]; then
      echo "format: $(wc -l <<<"$list") C++ files differ from .clang-format (scripts/format.sh rewrites them):"
      head -n 20 <<<"$list" | sed 's/^/  /'
      rc=1
    fi
  else
    echo "format: clang-format is not installed (scripts/packages.txt lists it)"
    rc=1
  fi
  if [ -x "$prettier" ]; then
    # Each page and end-to-end file that Prettier would change, one name a line.
    list=$(prettier_differs frontend 'src/**/*.{ts,js,vue,css}' '*.{ts,js}') || rc=1
    list+=$'\n'$(prettier_differs e2e 'lib/**/*.js' 'tests/**/*.js') || rc=1
    list=$(sed '/^$/d' <<<"$list")
    if [ -n "$list" ]; then
      echo "format: $(wc -l <<<"$list") page and end-to-end files differ from .prettierrc.json (scripts/format.sh rewrites them):"
      head -n 20 <<<"$list" | sed 's/^/  /'
      rc=1
    fi
  else
    echo "format: Prettier is not installed (not among frontend's devDependencies): the page's format is not checked"
    rc=1
  fi
  return $rc
}

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(structure_checks format_checks)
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
