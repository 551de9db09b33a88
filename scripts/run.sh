#!/usr/bin/env bash
# Starts Velto; without a display it starts a private Xvfb for it first.
set -euo pipefail
exe=${1:-build/velto}
shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no DISPLAY set, starting Velto under Xvfb"
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$exe" "$@"
fi
exec "$exe" "$@"
