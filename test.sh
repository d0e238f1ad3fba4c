#!/usr/bin/env bash
# Builds Kokoelmo and runs every test, in three stages (the last two can be left out
# with SANITIZERS=0 and FUZZ=0):
#   1. the normal build (BUILD_DIR, default build): every test;
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (ASAN_BUILD_DIR, default build-asan);
#   3. the fuzz targets built with clang and libFuzzer (FUZZ_BUILD_DIR, default
#      build-fuzz), each run over its kept corpus and then for ten
#      seconds on new inputs.
# Installs the missing Debian packages first. Arguments go to the first two ctest runs
# (e.g. ./test.sh -R files).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
export QT_QPA_PLATFORM=offscreen
# Where ccache is installed, the three builds go through it: a machine that built the
# same sources before compiles only what changed.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
fi
stage() { echo "== $1 ($((SECONDS / 60)) min $((SECONDS % 60)) s so far)"; }

stage "normal build"
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOKOELMO_WERROR=ON >/dev/null
cmake --build "$build" -j 2
ctest --test-dir "$build" --output-on-failure -j 2 "$@"

if [ "${SANITIZERS:-1}" != 0 ]; then
  stage "sanitizer build"
  asan=${ASAN_BUILD_DIR:-build-asan}
  # The vptr check can be told to pass over LibreOffice's headers (tests/sanitizer/
  # ubsan.supp) only when it goes on after a report; halt_on_error still stops at any
  # other.
  flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=vptr"
  flags="$flags -fno-omit-frame-pointer"
  # Warnings are the normal build's business: the sanitizers' instrumentation makes gcc
  # warn where nothing is wrong.
  cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOKOELMO_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build "$asan" -j 2
  # Left out here: e2e drives the installed program on a virtual screen with a user's
  # pauses, which the slower instrumented program does not keep to, and it runs no code
  # that the other tests do not.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizer/ubsan.supp \
    ctest --test-dir "$asan" --output-on-failure -j 2 -E '^e2e$' "$@"
fi

if [ "${FUZZ:-1}" != 0 ]; then
  stage "fuzz targets"
  fuzz=${FUZZ_BUILD_DIR:-build-fuzz}
  CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKOKOELMO_WERROR=ON -DKOKOELMO_FUZZ=ON -DKOKOELMO_BENCH=OFF >/dev/null
  cmake --build "$fuzz" -j 2 --target fuzz_worksheet fuzz_worksheet_head fuzz_num fuzz_settings \
      fuzz_filelist fuzz_jpeg fuzz_xlsx fuzz_ods fuzz_csv
  ctest --test-dir "$fuzz" --output-on-failure -j 2 -R '^fuzz_'
fi
stage "done"
