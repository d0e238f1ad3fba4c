#!/usr/bin/env bash
# Builds the Debian package kokoelmo_<version>_<arch>.deb in this folder; install it with
#   apt-get install ./kokoelmo_*.deb
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh build
build=${BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DKOKOELMO_TESTS=OFF -DKOKOELMO_BENCH=OFF >/dev/null
cmake --build "$build" -j 2
(cd "$build" && cpack -G DEB >/dev/null)
cp "$build"/kokoelmo_*.deb .
ls kokoelmo_*.deb
