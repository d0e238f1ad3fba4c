#!/usr/bin/env bash
# A long fuzzing campaign: each target in turn for RUNS executions (default 10 million)
# with the limits of the CI runs, one process at a time.
#   tests/fuzz/campaign.sh BUILD_FUZZ_FOLDER LOG_FOLDER [target...]
# New inputs go to LOG_FOLDER/new-<target>; an input that makes a target fail is left as
# LOG_FOLDER/<target>-crash-*, -timeout-*, -oom-* or -leak-*: add it to
# tests/fuzz-corpus/<target>/ once the fault is fixed. Each target's log ends with
# libFuzzer's statistics (stat::number_of_executed_units).
#
# ASan keeps a smaller quarantine and shorter allocation stacks than its defaults: over
# millions of inputs they cost more memory and time than they find faults.
set -uo pipefail
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=10:quarantine_size_mb=64}
build=$1
logs=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings filelist num worksheet_head worksheet)
corpus="$(cd "$(dirname "$0")/.." && pwd)/fuzz-corpus"
mkdir -p "$logs"
for t in "${targets[@]}"; do
  mkdir -p "$logs/new-$t"
  "$build/tests/fuzz_$t" -runs="${RUNS:-10000000}" -malloc_limit_mb=64 -max_len=1048576 -timeout=1 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$logs/$t-" "$logs/new-$t" "$corpus/$t" \
      >"$logs/$t.log" 2>&1
  echo "$t: exit $?, $(grep -h 'stat::number_of_executed_units' "$logs/$t.log")"
done
