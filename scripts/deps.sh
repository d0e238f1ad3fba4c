#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing Kokoelmo needs and
# that are missing, and nothing else. Usage: scripts/deps.sh build|run|test
set -euo pipefail
kind=${1:-build}

build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
       libjpeg-dev libexif-dev zlib1g-dev libgtest-dev libbenchmark-dev fonts-dejavu-core
       libxlsxwriter-dev libzip-dev libexpat1-dev)
run=(xvfb x11-utils xauth imagemagick qt6-translations-l10n libreoffice-calc-nogui libreoffice-dev)
# The fuzz targets are built with clang and its libFuzzer and sanitizer runtimes; the
# desktop entry and the AppStream data are checked with the desktop's own validators;
# the clipboard is read and written with xclip; the reports' PDF files are read with
# poppler's tools; the end-to-end journeys read the screen as a screen reader does, over
# the accessibility bus on a session bus of their own; Qt's own dialogs are tested in
# Finnish, as the program shows them.
test=(xvfb xdotool x11-utils xauth imagemagick clang libclang-rt-14-dev clang-format
      desktop-file-utils appstream xclip poppler-utils dbus-daemon at-spi2-core python3-pyatspi
      qt6-translations-l10n)

want=("${build[@]}")
case "$kind" in
  run) want+=("${run[@]}") ;;
  test) want+=("${test[@]}") ;;
esac
if [ -f "$(dirname "$0")/deps-extra.txt" ]; then
  # Further packages for the tests of real programs (one per line; '#' starts a comment).
  [ "$kind" = test ] && while read -r p _; do [ -n "$p" ] && [ "${p#\#}" = "$p" ] && want+=("$p"); done \
      < "$(dirname "$0")/deps-extra.txt"
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists yet; an old list may name files that are gone.
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
