#!/usr/bin/env bash
# The all-at-once search over the largest catalogue (16,381 x 254 cells of 8-character
# texts) side by side with grep over the same rows exported as TAB-separated lines.
# grep runs in the C locale with -F, so it compares bytes and folds the ASCII letters
# alone, as the search does; its count of matching lines is the search's count of
# matching rows. Both figures are the best of five runs, in milliseconds; the search's
# time includes copying the found rows into the results grid.
#   bench/search_vs_grep.sh [build folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
exe="$build/bench/search_bench"
[ -x "$exe" ] || { echo "build $exe first: cmake --build $build --target search_bench" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tsv="$tmp/catalogue.tsv"
"$exe" --export-tsv="$tsv"
echo "catalogue: $(wc -l <"$tsv") rows, $(du -m "$tsv" | cut -f1) MB as TSV"

best() { sort -n | head -1; }
printf '%-12s %8s %10s %8s %10s\n' needle rows search_ms lines grep_ms
for needle in helsinki r00 '#ei ole#' 1952; do
  ours=$(for _ in 1 2 3 4 5; do "$exe" --count="$needle"; done)
  rows=$(echo "$ours" | head -1 | cut -d' ' -f1)
  ms=$(echo "$ours" | cut -d' ' -f2 | best)
  grep_ms=$(for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    LC_ALL=C grep -c -i -F -- "$needle" "$tsv" >"$tmp/count" || true
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }'
  done | best)
  printf '%-12s %8s %10s %8s %10s\n' "$needle" "$rows" "$ms" "$(cat "$tmp/count")" "$grep_ms"
done
