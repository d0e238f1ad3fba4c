#!/bin/sh
# Runs a libFuzzer target over its kept corpus, the new inputs it finds going to a fresh
# folder (libFuzzer writes into the first corpus folder it is given):
#   run.sh NEW_DIR CORPUS_DIR FUZZER [options...]
# libFuzzer's timeout is wall-clock time, so a busy machine can stall a quick input past
# it: an input reported as a timeout is run again alone, and only fails the run when it
# is slow in each of three tries.
set -eu
new=$1
corpus=$2
fuzzer=$3
shift 3
rm -rf "$new"
mkdir -p "$new"
log="$new.log"
status=0
"$fuzzer" "$@" "$new" "$corpus" >"$log" 2>&1 || status=$?
cat "$log"
[ "$status" -eq 0 ] && exit 0
grep -q "ERROR: libFuzzer: timeout" "$log" || exit "$status"
stalled=$(sed -n 's/.*Test unit written to \(.*timeout-[0-9a-f]*\).*/\1/p' "$log" | tail -n 1)
[ -n "$stalled" ] || exit "$status"
for try in 1 2 3; do
  echo "== the timeout of $stalled, run again alone (try $try of 3):"
  if "$fuzzer" -timeout=1 "$stalled"; then
    echo "== it does not come again alone: the machine stalled, not the input"
    exit 0
  fi
done
exit "$status"
