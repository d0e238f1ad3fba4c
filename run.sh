#!/usr/bin/env bash
# Builds Kokoelmo and starts it. Installs the missing Debian packages first.
#   ./run.sh                   start the program on this desktop
#   ./run.sh --screenshot F    start it on a virtual 1024 x 768 screen, save a picture
#                              of the screen as F (PNG) and exit
#   ./run.sh FILE              start it and open the catalogue FILE
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 --target kokoelmo
exe="$build/kokoelmo"

if [ "${1:-}" = "--screenshot" ]; then
  out=${2:?"--screenshot needs a file name"}
  log=$(mktemp)
  trap 'kill ${xvfb:-} 2>/dev/null; rm -f "$log"' EXIT
  # shellcheck source=scripts/virtualscreen.sh
  source scripts/virtualscreen.sh
  start_virtual_screen "$log" || { echo "the virtual screen did not start" >&2; exit 1; }
  "$exe" >/dev/null 2>&1 & app=$!
  sleep 3
  import -window root "$out"
  kill "$app" 2>/dev/null || true
  echo "screenshot: $out"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kokoelmo needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set); try ./run.sh --screenshot out.png" >&2
  exit 1
fi
exec "$exe" "$@"
