#!/usr/bin/env bash
# Rewrites the tracked sources as scripts/check.sh (format_checks) wants them: the C and
# C++ sources by .clang-format, the page's and the end-to-end suite's by Prettier when it
# is installed. Run it on a clean tree, so that the change it makes stands alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 -n 50 -P 4 clang-format -i
prettier=frontend/node_modules/.bin/prettier
if [ -x "$prettier" ]; then
  (cd frontend && node_modules/.bin/prettier --write --log-level warn 'src/**/*.{ts,js,vue,css}' '*.{ts,js}')
  (cd e2e && ../frontend/node_modules/.bin/prettier --write --log-level warn 'lib/**/*.js' 'tests/**/*.js')
else
  echo "format.sh: Prettier is not installed: the page and the end-to-end suite are left as they are"
fi
