#!/usr/bin/env bash
# Builds Kokoelmo and runs every test. Installs the missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOKOELMO_WERROR=ON >/dev/null
cmake --build "$build" -j 2
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j 2 "$@"
