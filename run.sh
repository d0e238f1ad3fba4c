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
  n=$((200 + RANDOM % 300))
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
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
