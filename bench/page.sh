#!/usr/bin/env bash
# Page figures of build/velto: command round trips, route changes, Home interactive; then, to
# set them beside, the same round trip by a script message in a bare WebKitGTK view, the
# reply given at once on the main thread (bench/minimal/round_trip.c): what a call costs on
# this machine by the engine's own messages, which the page channel goes around.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
VELTO_EXE="$root/$build/velto" node "$root/bench/page.mjs"
floor="$root/$build/bench/round_trip"
mkdir -p "$(dirname "$floor")"
if [ ! -x "$floor" ] || [ "$root/bench/minimal/round_trip.c" -nt "$floor" ]; then
  gcc -O2 -o "$floor" "$root/bench/minimal/round_trip.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  timeout 60 xvfb-run -a -s "-nolisten tcp" "$floor" 2>/dev/null
