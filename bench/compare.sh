#!/usr/bin/env bash
# Kokoelmo side by side with other programs doing the same work, all measured in one
# run on this machine, and the ratios against the program's targets.
#
#   bench/compare.sh [BUILD_FOLDER]      (default: build; needs kokoelmo, bench/kokoelmo-bench
#                                         and bench/minimal-window built there)
#
# Environment: RUNS (samples of each quick figure, default 5), PEER_RUNS (samples of
# the slow programs xlrd, ssconvert and soffice, default 3), PEERS=0 leaves those out,
# SECTIONS names the sections to run (e.g. "import sort"; default every one: open save
# memory search filter spreadsheets repaint undo paste replace append sort optimal picture
# gallery print start-up import hostile).
# Every figure is the median of its samples, in milliseconds (memory in MiB).
#
# The catalogues are made by the driver: the largest the commands can build (16,381
# rows x 254 columns of 8-character texts, an 83 MB worksheet) and a realistic one
# (2,000 rows x 12 columns of Finnish texts). Files are read warm (from the page cache):
# each is read once before it is timed.
#
# What is compared:
#   open      kokoelmo-bench reading the worksheet into the grid, in a fresh process,
#             timed inside the process; also the same read repeated in one process, and
#             the driver's whole process from exec to exit (loading Qt included).
#             Baselines: cat FILE > /dev/null (whole process); python3-xlrd opening the
#             file and reading every cell; ssconvert FILE out.csv; soffice --headless
#             --convert-to csv with a private profile (whole processes).
#   save      writing the catalogue as Save does (temporary file, fsync, rename) against
#             dd of the same bytes with conv=fsync.
#   memory    peak resident memory (/usr/bin/time -v) of kokoelmo-bench with the largest
#             catalogue open against the same with an empty catalogue, and xlrd's peak.
#   sheets    the largest catalogue saved by us as .xlsx and .ods, then re-saved by
#             LibreOffice (soffice --convert-to), each opened by kokoelmo-bench (fresh
#             process, timed inside) against openpyxl in read-only mode reading every
#             cell, ssconvert to CSV and soffice --convert-to csv (whole processes); our
#             saves against dd of the same bytes with conv=fsync; peak memory of the
#             opening and of the saving. Targets: 10 x faster than openpyxl, 50 x faster
#             than soffice.
#   search    the all-at-once search (the results grid filled) against LC_ALL=C grep -c -i
#             over the same cells as TAB-separated lines.
#   filter    the filter bar's work in the real main window with the largest catalogue:
#             the rows a word lets through decided, the others hidden and the grid drawn,
#             against LC_ALL=C grep -c -i of the word over the same cells as TSV lines,
#             for a word in some rows, in every row and in none.
#   repaint   the real main window, offscreen, at the end of the largest catalogue: a
#             screenful with a "#sum#" row at the bottom against the same without sums.
#   undo      the real main window with the largest catalogue: undoing a row delete
#             against the delete itself; the pause that writing its recovery copy makes.
#   sort      the real main window sorting the largest catalogue by column 2 ("Lajittele
#             nousevasti", events handled) against LC_ALL=C sort -s -t TAB -k2,2 of the
#             same cells as TAB-separated lines.
#   paste     peak resident memory of the real main window pasting a clipboard text,
#             above the same window pasting nothing, against 3 x the text as Qt holds it
#             (2 bytes a character) plus the bytes of the cells pasted: a range that
#             fits (16,380 rows of 20 short cells), and 20 MB of TABs and 10 MB of "a\n",
#             each refused at the grid's limits.
#   widths    "Optimi leveys" on the largest catalogue in the real main window, until it
#             is idle again, against measuring every different text with QFontMetrics
#             (one run; the widths must be the same).
#   gallery   "Kuvagalleria" over the largest catalogue, each row naming one of 200
#             24-megapixel photos: their thumbnails made with none cached (every core)
#             against two `djpeg -scale 1/8` running side by side over the same files;
#             the first screenful with the thumbnails cached; a screenful of scrolling;
#             the peak memory after scrolling every tile against the table's (one run).
#   picture   a 6000 x 4000 JPEG decoded for the picture panel against a full decode
#             straight through libjpeg; the panel's first view of it (decoded at 1/8,
#             its x-large thumbnail written) and the view again (the thumbnail taken)
#             against the same full decode.
#   print     the Luettelo of the largest catalogue's first 8 columns (16,381 rows) to
#             PDF, kokoelmo-bench's whole process from the worksheet to the PDF renamed
#             in place, with its peak memory, against soffice --headless --convert-to pdf
#             of the same 8-column worksheet (a private profile, whole process); and a
#             Kuvaluettelo of 1,000 rows naming eight 24-megapixel photos over and over
#             (each decoded once, then its thumbnail taken; no baseline).
#   start-up  kokoelmo from exec to its main window first drawn (KOKOELMO_QUIT_AFTER_SHOW)
#             against a minimal Qt program that shows one window, both offscreen.
#   import    the office import (bench/import_bench, the plugin built beside the
#             program) of a 1,000 x 10 and a 10,000 x 20 Excel 97 workbook of texts,
#             integers, decimals and dates (bench/make_workbook.py), from the file name
#             to the office ended, against soffice --headless --convert-to csv of the
#             same file, started fresh; both start an office from a profile completed
#             by an earlier start (the import copies the one it keeps in
#             $XDG_CACHE_HOME/kokoelmo), so neither sets one up or runs the first-start
#             checks. IMPORT_CELLS=1
#             adds the cell-by-cell copy of the smaller workbook, the way every import
#             went before. PEERS=0 or no LibreOffice leaves these out.
#   hostile   small files made as an attacker would (bench/make_hostile.py makes them in
#             the temporary folder): huge attributes and comments, repeated rows and
#             cells, rows past every limit, a relationship that leaves the package, shared
#             strings by the ten million, zip bombs, a million zip entries, .num files of
#             100 M lines, a 200 MB widths line and 1 M columns, a FIFO and /dev/zero
#             named as catalogues, a progressive JPEG of 1,000 scans. Each is opened in a
#             fresh process, a catalogue as Open reads it (kokoelmo-bench tsv), the
#             picture as the panel decodes it (kokoelmo-bench picture): the whole
#             process's time and peak memory (/usr/bin/time -v), and whether it was read,
#             refused or cut at HOSTILE_TIMEOUT seconds (default 60), against the
#             targets of 2 s and 300 MiB. No baseline. HOSTILE_CASES names some of the
#             cases by their files (see bench/make_hostile.py).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
runs=${RUNS:-5}
peer_runs=${PEER_RUNS:-3}
peers=${PEERS:-1}
drv="$build/bench/kokoelmo-bench"
minimal="$build/bench/minimal-window"
prog="$build/kokoelmo"
for exe in "$drv" "$minimal" "$prog"; do
  [ -x "$exe" ] || { echo "build $exe first: cmake --build $build" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen

# ---- helpers -----------------------------------------------------------------------

# Whether a section is to run: every one, or those SECTIONS names.
want() { [ -z "${SECTIONS:-}" ] || [[ " $SECTIONS " == *" $1 "* ]]; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Wall-clock milliseconds of one command (its output discarded).
wall() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'
}
# wall N times: the samples, one a line.
walls() { local n=$1; shift; for ((i = 0; i < n; i++)); do wall "$@"; done; }
# The values of one named figure in the driver's output.
field() { awk -v k="$1" '$1 == k { print $2 }'; }
# Peak resident memory of a command in KiB.
peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "nan" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# meets VALUE OP LIMIT: "yes" or "NO".
meets() { awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { ok = op == "<=" ? v <= l : v >= l; print ok ? "yes" : "NO" }'; }

rows=()
row() { rows+=("$(printf '| %s | %s | %s | %s | %s | %s |' "$@")"); }

echo "machine: $(nproc) cores, $(awk '/model name/ { $1 = $2 = $3 = ""; print; exit }' /proc/cpuinfo | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- catalogues ----------------------------------------------------------------------

largest="$tmp/suurin.xls"
finnish="$tmp/kolikot.xls"
empty="$tmp/tyhja.xls"
# The hostile files are the only section that needs none of the catalogues.
catalogues=1
[ -n "${SECTIONS:-}" ] && [ -z "$(echo " $SECTIONS " | sed 's/ hostile / /g' | tr -d ' ')" ] && catalogues=0
if [ "$catalogues" = 1 ]; then
"$drv" generate largest "$largest" >/dev/null
"$drv" generate finnish "$finnish" >/dev/null
"$drv" generate empty "$empty" >/dev/null
"$drv" tsv "$largest" "$tmp/suurin.tsv"
echo "largest: $(du -m "$largest" | cut -f1) MB worksheet, $(du -m "$tmp/suurin.tsv" | cut -f1) MB as TSV; finnish: $(du -k "$finnish" | cut -f1) KB"
fi

cat >"$tmp/xlrd_read.py" <<'EOF'
import sys
import xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
cells = 0
for r in range(sheet.nrows):
    for value in sheet.row_values(r):
        if value != "":
            cells += 1
print(cells)
EOF
# soffice makes its profile on the first start: that start is not timed.
profile="file://$tmp/soffice-profile"
soffice_csv() { soffice -env:UserInstallation="$profile" --headless --convert-to csv --outdir "$tmp/csv" "$1"; }
if [ "$peers" = 1 ] && [ "$catalogues" = 1 ]; then soffice_csv "$finnish" >/dev/null 2>&1 || true; fi

# ---- open ----------------------------------------------------------------------------
if want open; then

declare -A open_fresh open_warm open_wall cat_ms xlrd_ms ss_ms so_ms
for name in largest finnish; do
  file=${!name}
  cat "$file" >/dev/null
  open_fresh[$name]=$(for ((i = 0; i < runs; i++)); do "$drv" open "$file" | field open_ms | head -1; done | median)
  open_warm[$name]=$("$drv" open "$file" $((runs + 1)) | field open_ms | tail -n +2 | median)
  open_wall[$name]=$(walls "$runs" "$drv" open "$file" | median)
  cat_ms[$name]=$(walls "$runs" cat "$file" | median)
  if [ "$peers" = 1 ]; then
    xlrd_ms[$name]=$(walls "$peer_runs" /usr/bin/python3 "$tmp/xlrd_read.py" "$file" | median)
    ss_ms[$name]=$(walls "$peer_runs" ssconvert "$file" "$tmp/ss.csv" | median)
    so_ms[$name]=$(walls "$peer_runs" soffice_csv "$file" | median)
  fi
done
echo "open (ms): $(for n in largest finnish; do printf '%s fresh %s warm %s cat %s xlrd %s ssconvert %s soffice %s; ' \
  "$n" "${open_fresh[$n]}" "${open_warm[$n]}" "${cat_ms[$n]}" "${xlrd_ms[$n]:-}" "${ss_ms[$n]:-}" "${so_ms[$n]:-}"; done)"

for name in largest finnish; do
  o=${open_fresh[$name]}
  r=$(ratio "$o" "${cat_ms[$name]}")
  row "open $name into GridModel (fresh process)" "$o ms" "cat ${cat_ms[$name]} ms" "$r x cat" "<= 10 x cat" \
      "$([ "$name" = largest ] && meets "$r" "<=" 10 || echo "-")"
  rw=$(ratio "${open_warm[$name]}" "${cat_ms[$name]}")
  row "open $name, repeated in one process" "${open_warm[$name]} ms" "cat ${cat_ms[$name]} ms" "$rw x cat" "-" "-"
  row "open $name, the driver's whole process (exec to exit)" "${open_wall[$name]} ms" "cat ${cat_ms[$name]} ms" \
      "$(ratio "${open_wall[$name]}" "${cat_ms[$name]}") x cat" "-" "-"
  if [ "$peers" = 1 ]; then
    rx=$(ratio "${xlrd_ms[$name]}" "$o")
    row "open $name" "$o ms" "xlrd ${xlrd_ms[$name]} ms" "$rx x faster" ">= 25 x faster than xlrd" \
        "$([ "$name" = largest ] && meets "$rx" ">=" 25 || echo "-")"
    row "open $name" "$o ms" "ssconvert ${ss_ms[$name]} ms" "$(ratio "${ss_ms[$name]}" "$o") x faster" "-" "-"
    row "open $name" "$o ms" "soffice ${so_ms[$name]} ms" "$(ratio "${so_ms[$name]}" "$o") x faster" "-" "-"
  fi
done

fi

# ---- save ----------------------------------------------------------------------------
if want save; then

save_ms=$("$drv" save "$largest" "$tmp/out.xls" "$runs" | field save_ms | median)
bytes=$(stat -c %s "$largest")
dd_ms=$(walls "$runs" dd if="$largest" of="$tmp/dd.xls" bs=1M conv=fsync | median)
r=$(ratio "$save_ms" "$dd_ms")
row "save largest ($bytes bytes)" "$save_ms ms" "dd conv=fsync $dd_ms ms" "$r x dd" "<= 3 x dd" "$(meets "$r" "<=" 3)"
cmp -s "$largest" "$tmp/out.xls" || { echo "the saved file differs from the file opened" >&2; exit 1; }

fi

# ---- memory --------------------------------------------------------------------------
if want memory; then

mem_empty=$(for ((i = 0; i < 3; i++)); do peak_kib "$drv" open "$empty"; done | median)
mem_largest=$(for ((i = 0; i < 3; i++)); do peak_kib "$drv" open "$largest"; done | median)
above=$((mem_largest - mem_empty))
row "peak memory, largest open" "$(mib "$mem_largest") MiB ($(mib "$above") above empty)" \
    "empty catalogue $(mib "$mem_empty") MiB" "+$(mib "$above") MiB" "<= 100 MiB above empty" "$(meets "$above" "<=" 102400)"
if [ "$peers" = 1 ]; then
  mem_xlrd=$(peak_kib /usr/bin/python3 "$tmp/xlrd_read.py" "$largest")
  r=$(ratio "$mem_xlrd" "$mem_largest")
  row "peak memory, largest open" "$(mib "$mem_largest") MiB" "xlrd $(mib "$mem_xlrd") MiB" "$r x leaner" ">= 4 x leaner than xlrd" "$(meets "$r" ">=" 4)"
fi

fi

# ---- search --------------------------------------------------------------------------
if want search; then

cat "$tmp/suurin.tsv" >/dev/null
for needle in helsinki '#ei ole#' a; do
  out=$("$drv" search "$largest" "$needle" "$runs")
  s_ms=$(echo "$out" | field search_ms | median)
  found=$(echo "$out" | field rows_found | head -1)
  lines=$(LC_ALL=C grep -c -i -- "$needle" "$tmp/suurin.tsv" || true)
  [ "$found" = "$lines" ] || { echo "search found $found rows, grep $lines lines for $needle" >&2; exit 1; }
  g_ms=$(walls "$runs" env LC_ALL=C grep -c -i -- "$needle" "$tmp/suurin.tsv" | median)
  r=$(ratio "$s_ms" "$g_ms")
  row "all-at-once search \"$needle\" ($found rows)" "$s_ms ms" "grep -c -i $g_ms ms" "$r x grep" "<= 2 x grep" "$(meets "$r" "<=" 2)"
done

fi

# ---- filter --------------------------------------------------------------------------
if want filter; then

for needle in helsinki a zqxv; do
  out=$("$drv" filter "$largest" "$needle" "$runs")
  f_ms=$(echo "$out" | awk '$1 == "filter_ms" { f[NR] = $2 } $1 == "shown_ms" { print f[NR - 1] + $2 }' | median)
  found=$(echo "$out" | field rows_shown | head -1)
  echo "$out" | awk '$1 == "paints" && $2 < 1 { bad = 1 } END { exit bad }' ||
    { echo "the grid was not drawn after a filter" >&2; exit 1; }
  lines=$(LC_ALL=C grep -c -i -- "$needle" "$tmp/suurin.tsv" || true)
  [ "$found" = "$lines" ] || { echo "filter showed $found rows, grep $lines lines for $needle" >&2; exit 1; }
  g_ms=$(walls "$runs" env LC_ALL=C grep -c -i -- "$needle" "$tmp/suurin.tsv" | median)
  r=$(ratio "$f_ms" "$g_ms")
  row "filter \"$needle\" ($found rows shown)" "$f_ms ms" "grep -c -i $g_ms ms" "$r x grep" "<= 1 x grep" "$(meets "$r" "<=" 1)"
done

fi

# ---- spreadsheets --------------------------------------------------------------------
if want spreadsheets; then

cat >"$tmp/openpyxl_read.py" <<'EOF'
import sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = 0
for row in book.worksheets[0].iter_rows(values_only=True):
    cells += sum(1 for v in row if v is not None and v != "")
print(cells)
EOF
for ext in xlsx ods; do
  ours="$tmp/suurin.$ext"
  s_ms=$("$drv" save "$largest" "$ours" "$runs" | field save_ms | median)
  d_ms=$(walls "$runs" dd if="$ours" of="$tmp/dd.$ext" bs=1M conv=fsync | median)
  row "save largest as .$ext ($(stat -c %s "$ours") bytes)" "$s_ms ms" "dd conv=fsync $d_ms ms" "$(ratio "$s_ms" "$d_ms") x dd" "-" "-"
  row "peak memory, largest saved as .$ext" "$(mib "$(peak_kib "$drv" save "$largest" "$tmp/peak.$ext" 1)") MiB" "-" "-" "-" "-"
  files=("$ours")
  if [ "$peers" = 1 ]; then
    mkdir -p "$tmp/lo"
    soffice -env:UserInstallation="$profile" --headless --convert-to "$ext" --outdir "$tmp/lo" "$ours" >/dev/null 2>&1
    cp "$tmp/lo/suurin.$ext" "$tmp/suurin_lo.$ext"
    files+=("$tmp/suurin_lo.$ext")
  fi
  for file in "${files[@]}"; do
    label="$(basename "$file")"
    cat "$file" >/dev/null
    o=$(for ((i = 0; i < runs; i++)); do "$drv" open "$file" | field open_ms | head -1; done | median)
    mem=$(peak_kib "$drv" open "$file")
    row "peak memory, $label open" "$(mib "$mem") MiB" "-" "-" "-" "-"
    if [ "$peers" = 1 ]; then
      if [ "$ext" = xlsx ]; then
        px=$(walls "$peer_runs" /usr/bin/python3 "$tmp/openpyxl_read.py" "$file" | median)
        r=$(ratio "$px" "$o")
        row "open $label" "$o ms" "openpyxl read-only $px ms" "$r x faster" ">= 10 x faster than openpyxl" "$(meets "$r" ">=" 10)"
      fi
      ss=$(walls "$peer_runs" ssconvert "$file" "$tmp/ss.csv" | median)
      row "open $label" "$o ms" "ssconvert $ss ms" "$(ratio "$ss" "$o") x faster" "-" "-"
      so=$(walls "$peer_runs" soffice_csv "$file" | median)
      r=$(ratio "$so" "$o")
      row "open $label" "$o ms" "soffice $so ms" "$r x faster" ">= 50 x faster than soffice" "$(meets "$r" ">=" 50)"
    else
      row "open $label" "$o ms" "-" "-" "-" "-"
    fi
  done
done

fi

# ---- repaint -------------------------------------------------------------------------
if want repaint; then

out=$("$drv" paint $((runs * 10)))
plain=$(echo "$out" | field paint_plain_ms | median)
sums=$(echo "$out" | field paint_sums_ms | median)
edit=$(echo "$out" | field paint_edit_ms | median)
r=$(ratio "$sums" "$plain")
row "repaint a screenful with a \"#sum#\" row" "$sums ms" "without sums $plain ms" "$r x" "<= 1.5 x" "$(meets "$r" "<=" 1.5)"
row "the same after an edit above the sums" "$edit ms" "without sums $plain ms" "$(ratio "$edit" "$plain") x" "-" "-"

fi

# ---- undo ----------------------------------------------------------------------------
if want undo; then

out=$("$drv" undo $((runs * 4)))
del=$(echo "$out" | field delete_ms | median)
und=$(echo "$out" | field undo_ms | median)
r=$(ratio "$und" "$del")
row "undo a row delete, largest catalogue" "$und ms" "the delete $del ms" "$r x" "<= 1.5 x" "$(meets "$r" "<=" 1.5)"

out=$("$drv" recovery "$runs")
rec=$(echo "$out" | field recovery_ms | median)
row "recovery copy of the largest catalogue (the pause)" "$rec ms" "-" "-" "-" "-"

fi

# ---- paste ---------------------------------------------------------------------------
if want paste; then

: > "$tmp/paste_none.txt"
mem_none=$(for ((i = 0; i < 3; i++)); do peak_kib "$drv" paste "$tmp/paste_none.txt"; done | median)
awk 'BEGIN { for (r = 0; r < 16380; r++) { for (c = 1; c < 20; c++) printf "kohde%d\t", c; print "loppu" } }' \
    > "$tmp/paste_fits.txt"
head -c 20000000 /dev/zero | tr '\0' '\t' > "$tmp/paste_tabs.txt"
# 5,000,000 lines of "a" (yes | head would end in SIGPIPE, which pipefail makes fatal)
awk 'BEGIN { for (i = 0; i < 5000000; i++) print "a" }' > "$tmp/paste_lines.txt"
for kind in fits tabs lines; do
  text="$tmp/paste_$kind.txt"
  chars=$(wc -c < "$text")
  cells=$("$drv" paste "$text" | field pasted_bytes)
  mem=$(for ((i = 0; i < 3; i++)); do peak_kib "$drv" paste "$text"; done | median)
  above=$((mem - mem_none))
  limit=$(( (3 * 2 * chars + cells) / 1024 ))
  row "peak memory, paste ($kind, $chars bytes of text, $cells bytes of cells)" \
      "+$(mib "$above") MiB" "3 x text + cells $(mib "$limit") MiB" "$(ratio "$above" "$limit") x" \
      "<= 1 x" "$(meets "$above" "<=" "$limit")"
done

fi

# ---- replace -------------------------------------------------------------------------
if want replace; then

out=$("$drv" replace "$runs")
# sed over the same cells as TSV: column 1 alone, and the whole catalogue.
cut -f2 "$tmp/suurin.tsv" > "$tmp/suurin_col1.tsv"
for kind in column tenth; do
  if [ "$kind" = column ]; then
    cells="$tmp/suurin_col1.tsv"; expr='s/[Rr]/Q/g'; what="\"R\" in every row of column 1"
  else
    cells="$tmp/suurin.tsv"; expr='s/a/b/g'; what="\"a\" (case kept) in about a tenth of all cells"
  fi
  r_ms=$(echo "$out" | field "${kind}_ms" | median)
  u_ms=$(echo "$out" | field "${kind}_undo_ms" | median)
  record=$(echo "$out" | field "${kind}_record_bytes" | head -1)
  replaced=$(echo "$out" | field "${kind}_replaced_bytes" | head -1)
  cat "$cells" >/dev/null
  s_ms=$(walls "$runs" env LC_ALL=C sed "$expr" "$cells" | median)
  r=$(ratio "$r_ms" "$s_ms")
  row "replace all $what" "$r_ms ms" "sed $s_ms ms" "$r x sed" "<= 1 x sed" "$(meets "$r" "<=" 1)"
  r=$(ratio "$u_ms" "$r_ms")
  row "undo of that replace" "$u_ms ms" "the replace $r_ms ms" "$r x" "<= 1.5 x" "$(meets "$r" "<=" 1.5)"
  r=$(ratio "$record" "$replaced")
  row "undo record of that replace" "$record bytes" "replaced cells $replaced bytes" "$r x" "<= 2 x" "$(meets "$r" "<=" 2)"
done
c_ms=$(echo "$out" | field count_ms | median)
g_ms=$(walls "$runs" env LC_ALL=C grep -c -i a "$tmp/suurin.tsv" | median)
r=$(ratio "$c_ms" "$g_ms")
row "live count of \"a\" in the replace bar" "$c_ms ms" "grep -c -i $g_ms ms" "$r x grep" "<= 1 x grep" "$(meets "$r" "<=" 1)"

fi

# ---- append and duplicates ----------------------------------------------------------
if want append; then

# A 10,000-row workbook written by openpyxl, appended into a catalogue of its first
# 6,000 rows with keys on two columns (4,000 new rows, 6,000 duplicates skipped).
book="$tmp/liitettava.xlsx"
/usr/bin/python3 - "$book" <<'PY'
import sys, openpyxl
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet()
sheet.append(["Nimike", "Vuosi"] + [f"Sarake {c}" for c in range(3, 13)] + ["Kuvat"])
words = ["Äänilevy", "markka", "Suomi", "hopea", "kolikko"]
for r in range(1, 10001):
    sheet.append([f"{words[r % 5]} {r}", 1900 + r % 120] + [f"t{r}-{c}" for c in range(3, 13)] + [f"k{r}"])
book.save(sys.argv[1])
PY
out=$("$drv" append "$book" "$runs")
o_ms=$(echo "$out" | field open_ms | median)
a_ms=$(echo "$out" | field apply_ms | median)
all_ms=$(echo "$out" | awk '$1 == "read_ms" || $1 == "plan_ms" || $1 == "apply_ms" { s[$1] = s[$1] " " $2 } END { n = split(s["read_ms"], a); split(s["plan_ms"], b); split(s["apply_ms"], c); for (i = 1; i <= n; i++) print a[i] + b[i] + c[i] }' | median)
r=$(ratio "$a_ms" "$o_ms")
row "append 10,000 .xlsx rows into 6,000, keys on two columns (confirmation to grid drawn)" "$a_ms ms" "opening the .xlsx $o_ms ms" "$r x" "<= 1.5 x" "$(meets "$r" "<=" 1.5)"
r=$(ratio "$all_ms" "$o_ms")
row "the same append from reading the file (read, match, duplicates, apply)" "$all_ms ms" "opening the .xlsx $o_ms ms" "$r x" "(for information)" "-"
out=$("$drv" duplicates "$runs")
d_ms=$(echo "$out" | field duplicates_ms | median)
# The TSV's first field is the fixed column: the catalogue's first two columns are 2 and 3.
u_ms=$(walls "$runs" env LC_ALL=C bash -c "cut -f2,3 '$tmp/suurin.tsv' | sort | uniq -d" | median)
r=$(ratio "$d_ms" "$u_ms")
row "duplicates over the largest catalogue on two key columns" "$d_ms ms" "cut, sort, uniq -d $u_ms ms" "$r x" "<= 1 x" "$(meets "$r" "<=" 1)"

fi

# ---- sort ----------------------------------------------------------------------------
if want sort; then

out=$("$drv" sort "$runs")
so_ms=$(echo "$out" | field sort_ms | median)
cat "$tmp/suurin.tsv" >/dev/null
cs_ms=$(walls "$runs" env LC_ALL=C sort -s -t "$(printf '\t')" -k2,2 -o /dev/null "$tmp/suurin.tsv" | median)
r=$(ratio "$so_ms" "$cs_ms")
row "sort the largest catalogue by a column" "$so_ms ms" "sort -s -t TAB -k2,2 $cs_ms ms" "$r x sort" "<= 1 x sort" "$(meets "$r" "<=" 1)"

fi

# ---- optimal widths ------------------------------------------------------------------
if want optimal; then

out=$("$drv" widths "$runs") || { echo "Optimi leveys gave other widths than measuring every text" >&2; exit 1; }
wi_ms=$(echo "$out" | field widths_ms | median)
ev_ms=$(echo "$out" | field every_text_ms | head -1)
row "Optimi leveys, largest catalogue (until idle)" "$wi_ms ms" "every text measured $ev_ms ms" \
    "$(ratio "$wi_ms" "$ev_ms") x" "<= 500 ms" "$(meets "$wi_ms" "<=" 500)"

fi

# ---- picture -------------------------------------------------------------------------
if want picture; then

out=$("$drv" jpeg "$runs")
panel=$(echo "$out" | field panel_ms | median)
full=$(echo "$out" | field full_ms | median)
r=$(ratio "$panel" "$full")
row "picture panel, 6000 x 4000 JPEG" "$panel ms" "full libjpeg decode $full ms" "$r" "<= 1/5 (0.20)" "$(meets "$r" "<=" 0.2)"
first=$(echo "$out" | field first_view_ms | median)
again=$(echo "$out" | field again_ms | median)
[ "$(echo "$out" | awk '$1 == "first_view_decoded" { print $2 "x" $4 }')" = 750x500 ] ||
  { echo "the first view did not decode at 1/8" >&2; exit 1; }
row "picture panel, first view (1/8 decode, thumbnail written)" "$first ms" "full libjpeg decode $full ms" \
    "$(ratio "$first" "$full")" "-" "-"
r=$(ratio "$again" "$full")
row "picture panel, viewed again (its thumbnail)" "$again ms" "full libjpeg decode $full ms" "$r" "<= 0.05" "$(meets "$r" "<=" 0.05)"

fi

# ---- gallery -------------------------------------------------------------------------
if want gallery; then

photos="$tmp/galleria"
out=$("$drv" gallery 200 "$photos")
cold=$(echo "$out" | field cold_ms)
n=$(echo "$out" | field photos)
# Two decoders side by side, each over half of the same files.
djpeg_half() { for f in "$@"; do djpeg -scale 1/8 -outfile /dev/null "$f"; done; }
mapfile -t files < <(ls "$photos"/*.jpg)
half=$(( ${#files[@]} / 2 ))
dj=$(wall bash -c "$(declare -f djpeg_half); djpeg_half ${files[*]:0:$half} & djpeg_half ${files[*]:$half}; wait")
r=$(ratio "$dj" "$cold")
row "gallery: $n photos of 24 MP thumbnailed, none cached ($(echo "$out" | field threads) threads)" "$cold ms" \
    "2 x djpeg -scale 1/8 $dj ms" "$r x their rate" ">= 0.9 x" "$(meets "$r" ">=" 0.9)"
first=$(echo "$out" | field first_screenful_ms)
row "gallery: Ctrl+2 to the first screenful, thumbnails cached ($(echo "$out" | field tiles) tiles)" \
    "$first ms" "-" "-" "<= 50 ms" "$(meets "$first" "<=" 50)"
scroll=$(echo "$out" | field scroll_ms | median)
row "gallery: one screenful of scrolling, cached" "$scroll ms" "-" "-" "<= 16 ms" "$(meets "$scroll" "<=" 16)"
table=$(echo "$out" | field table_peak_rss_kib)
peak=$(echo "$out" | field gallery_peak_rss_kib)
above=$((peak - table))
row "gallery: peak memory after scrolling every tile ($(echo "$out" | field pages_scrolled) screenfuls)" \
    "+$(mib "$above") MiB" "the table's peak $(mib "$table") MiB" "-" "<= +100 MiB" "$(meets "$above" "<=" 102400)"
rm -rf "$photos"

fi

# ---- print ---------------------------------------------------------------------------
if want print; then

largest8="$tmp/suurin8.xls"
"$drv" generate largest8 "$largest8" >/dev/null
cat "$largest8" >/dev/null
rep_ms=$(walls "$runs" "$drv" report "$largest8" "$tmp/luettelo.pdf" | median)
rep_kib=$("$drv" report "$largest8" "$tmp/luettelo.pdf" | field peak_rss_kib)
rep_pages=$(pdfinfo "$tmp/luettelo.pdf" | awk '$1 == "Pages:" { print $2 }')
if [ "$peers" = 1 ]; then
  soffice_pdf() { soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$tmp/pdf" "$1"; }
  sp_ms=$(walls "$peer_runs" soffice_pdf "$largest8" | median)
  sp_pages=$(pdfinfo "$tmp/pdf/suurin8.pdf" | awk '$1 == "Pages:" { print $2 }')
  r=$(ratio "$sp_ms" "$rep_ms")
  row "Luettelo to PDF, largest x 8 columns ($rep_pages pages, peak $(mib "$rep_kib") MiB)" "$rep_ms ms" \
      "soffice --convert-to pdf $sp_ms ms ($sp_pages pages)" "$r x faster" ">= 8 x" "$(meets "$r" ">=" 8)"
else
  row "Luettelo to PDF, largest x 8 columns ($rep_pages pages, peak $(mib "$rep_kib") MiB)" "$rep_ms ms" "-" "-" "-" "-"
fi
out=$("$drv" picturereport 1000 "$tmp/kuvaluettelo.pdf")
row "Kuvaluettelo to PDF, 1,000 rows of eight 24-megapixel photos (peak $(mib "$(echo "$out" | field peak_rss_kib)") MiB)" \
    "$(echo "$out" | field report_ms) ms" "-" "-" "-" "-"

fi

# ---- start-up ------------------------------------------------------------------------
if want start-up; then

wall "$minimal" >/dev/null
wall env KOKOELMO_QUIT_AFTER_SHOW=1 "$prog" >/dev/null
min_ms=$(walls $((runs * 2)) "$minimal" | median)
prog_ms=$(walls $((runs * 2)) env KOKOELMO_QUIT_AFTER_SHOW=1 "$prog" | median)
r=$(ratio "$prog_ms" "$min_ms")
row "start to main window shown" "$prog_ms ms" "minimal Qt window $min_ms ms" "$r x" "<= 2 x" "$(meets "$r" "<=" 2)"

fi

# ---- import --------------------------------------------------------------------------
if want import; then

importer="$build/bench/import_bench"
if [ "$peers" = 1 ] && [ -x "$importer" ] && command -v soffice >/dev/null; then
  # A profile that has seen the office's version, as the program's own office has.
  conv_profile="$tmp/convert-profile"
  version=$(awk -F= '/^ProductKey=/ { n = split($2, w, " "); print w[n] }' \
    "$(dirname "$(readlink -f "$(command -v soffice)")")/bootstraprc")
  mkdir -p "$conv_profile/user"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<oor:items xmlns:oor="http://openoffice.org/2001/registry"><item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>%s</value></prop></item></oor:items>\n' \
    "$version" >"$conv_profile/user/registrymodifications.xcu"
  convert_csv() { soffice -env:UserInstallation="file://$conv_profile" --headless --convert-to csv --outdir "$tmp/import-csv" "$1"; }
  for size in 1000x10 10000x20; do
    book="$tmp/tuonti-$size.xls"
    bench/make_workbook.py "${size%x*}" "${size#*x}" "$book"
    # Each completes its profile on its first start, untimed: the import keeps the one its
    # office completed for the next (as it does for the user from the second import on).
    convert_csv "$book" >/dev/null 2>&1 || true
    "$importer" "$book" sheet 1 >/dev/null
    out=$("$importer" "$book" sheet "$peer_runs")
    [ "$(echo "$out" | field how)" = sheet ] || { echo "the import of $size did not take the sheet at once" >&2; exit 1; }
    imp=$(echo "$out" | field import_ms | median)
    conv=$(walls "$peer_runs" convert_csv "$book" | median)
    r=$(ratio "$imp" "$conv")
    row "import a $size workbook through the office (until it has ended)" "$imp ms" \
        "soffice --convert-to csv $conv ms" "$r x" "<= 1 x" "$(meets "$r" "<=" 1)"
    if [ "${IMPORT_CELLS:-0}" = 1 ] && [ "$size" = 1000x10 ]; then
      cells=$("$importer" "$book" cell 1 | field import_ms)
      row "the same, cell by cell (before)" "$cells ms" "soffice --convert-to csv $conv ms" \
          "$(ratio "$cells" "$conv") x" "-" "-"
    fi
  done
fi

fi

# ---- hostile -------------------------------------------------------------------------
if want hostile; then

hostile="$tmp/hostile"
mkdir -p "$hostile/run"
limit_s=${HOSTILE_TIMEOUT:-60}
# Every file is made first, so that the making does not run beside the measuring.
# HOSTILE_CASES names some of the files to make and open (e.g. "sst90M.xlsx fifo/x.csv").
# shellcheck disable=SC2086
python3 bench/make_hostile.py "$hostile" ${HOSTILE_CASES:-} >"$hostile/cases.tsv"
while IFS=$'\t' read -r name kind file; do
  if [ "$kind" = picture ]; then
    cmd=("$drv" picture "$file")
  else
    cmd=("$drv" tsv "$file" "$hostile/run/out.tsv")
  fi
  start=$EPOCHREALTIME
  status=0
  # timeout ends the driver with SIGTERM (SIGKILL 5 s later) and waits for it, so that
  # time counts its peak memory too.
  /usr/bin/time -v -o "$hostile/run/time.txt" timeout -k 5 "$limit_s" "${cmd[@]}" \
      >"$hostile/run/out.txt" 2>&1 </dev/null || status=$?
  end=$EPOCHREALTIME
  rm -f "$hostile/run/out.tsv"
  ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
  kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$hostile/run/time.txt")
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    outcome="cut at $limit_s s"
  elif [ "$status" = 0 ]; then
    outcome="read"
  elif [ "$status" -gt 128 ]; then
    outcome="ended by signal $((status - 128))"
  else
    outcome="refused: $({ grep -v '^[[:space:]]' "$hostile/run/out.txt" || true; } | tail -1 | cut -c1-90)"
  fi
  met=$(awk -v ms="$ms" -v k="$kib" -v s="$status" 'BEGIN { print (s != 124 && s != 137 && ms <= 2000 && k <= 300 * 1024) ? "yes" : "NO" }')
  echo "hostile: $name: $ms ms, $(mib "$kib") MiB, $outcome"
  row "hostile: $name ($(du -h --apparent-size "$file" 2>/dev/null | cut -f1 || echo -))" \
      "$ms ms, $(mib "$kib") MiB" "-" "$outcome" "<= 2 s, <= 300 MiB" "$met"
done <"$hostile/cases.tsv"

fi

# ---- table ---------------------------------------------------------------------------

echo
echo "| Work | Kokoelmo | Baseline (same run) | Ratio | Target | Met |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
