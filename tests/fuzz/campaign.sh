#!/usr/bin/env bash
# A long fuzzing campaign: each target in turn until it has run RUNS inputs (default 10
# million), with the limits of the CI runs, one process at a time.
#   tests/fuzz/campaign.sh BUILD_FUZZ_FOLDER LOG_FOLDER [target...]
# The inputs found go to LOG_FOLDER/new-<target> and carry over from run to run. A
# target runs in rounds of CHUNK inputs (default one million), each a fresh process: a
# process that has run for hours gets slower. An input that makes a target fail stops
# that target and stays as LOG_FOLDER/<target>-crash-*, -timeout-*, -oom-* or -leak-*:
# add it to tests/fuzz-corpus/<target>/ once the fault is fixed. LOG_FOLDER/<target>.runs
# holds the inputs run so far; the logs of the rounds are LOG_FOLDER/<target>-<n>.log.
#
# libFuzzer's timeout is wall-clock time, so a busy machine can stall a quick input past
# it. An input reported as a timeout is therefore run again alone: if it then finishes
# within the limit (in one of three tries), it goes to LOG_FOLDER/unreproduced/ and the
# target goes on.
#
# TIMEOUT (seconds, default 1, the CI's) may be raised on a machine shared with other
# work, where a starved process stalls past 1 s many times an hour; the input is still
# run alone within 1 s before it counts as slow.
#
# ASan keeps a smaller quarantine and shorter allocation stacks than its defaults: over
# millions of inputs they cost more memory and time than they find faults.
set -uo pipefail
build=$1
logs=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings filelist num worksheet_head worksheet jpeg)
corpus="$(cd "$(dirname "$0")/.." && pwd)/fuzz-corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=10:quarantine_size_mb=64}
runs=${RUNS:-10000000}
timeout=${TIMEOUT:-1}
chunk=${CHUNK:-1000000}
mkdir -p "$logs"

# Whether an input reported as a timeout finishes within the limit when run alone, in
# one of three tries (a stall can come again; a slow input is slow every time).
fast_alone() {
  for _ in 1 2 3; do
    "$1" -timeout=1 -rss_limit_mb=4096 "$2" >>"$3" 2>&1 && return 0
  done
  return 1
}
# The same limit of a single allocation as the CI runs (tests/extra.cmake).
malloc_limit() { [ "$1" = jpeg ] && echo 256 || echo 64; }
for t in "${targets[@]}"; do
  mkdir -p "$logs/new-$t"
  done_runs=$(cat "$logs/$t.runs" 2>/dev/null || echo 0)
  round=$(ls "$logs/$t"-*.log 2>/dev/null | wc -l)
  while [ "$done_runs" -lt "$runs" ]; do
    round=$((round + 1))
    n=$((runs - done_runs < chunk ? runs - done_runs : chunk))
    log="$logs/$t-$round.log"
    "$build/tests/fuzz_$t" -runs="$n" -malloc_limit_mb="$(malloc_limit "$t")" -max_len=1048576 -timeout="$timeout" \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$logs/$t-" \
        "$logs/new-$t" "$corpus/$t" >"$log" 2>&1
    status=$?
    ran=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
    done_runs=$((done_runs + ${ran:-0}))
    echo "$done_runs" >"$logs/$t.runs"
    echo "$t round $round: exit $status, $ran inputs, $done_runs in all"
    if [ "$status" -ne 0 ]; then
      stalled=""
      grep -q "ERROR: libFuzzer: timeout" "$log" &&
        stalled=$(ls -t "$logs/$t"-timeout-* 2>/dev/null | head -1)
      if [ -n "$stalled" ] && fast_alone "$build/tests/fuzz_$t" "$stalled" "$log"; then
        mkdir -p "$logs/unreproduced"
        mv "$stalled" "$logs/unreproduced/"
        echo "$t: the timeout of $(basename "$stalled") does not come again alone; going on"
        continue
      fi
      break
    fi
  done
done
