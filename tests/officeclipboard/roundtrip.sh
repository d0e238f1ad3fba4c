#!/usr/bin/env bash
# Ranges through the system clipboard between Kokoelmo and the real LibreOffice Calc, on
# a virtual X screen, with xclip as the other end of the clipboard:
#  - a range copied in Kokoelmo is read off the clipboard and given to Calc's text
#    import (TAB-separated, '"' quotes, UTF-8: what Calc reads pasted text with); the
#    sheet Calc makes of it holds the same cells;
#  - a sheet written by Calc, saved by Calc as TAB-separated text, is put on the
#    clipboard and pasted into Kokoelmo cell for cell.
# The cells hold "ä", "€", a TAB, line breaks and quotes.
#   roundtrip.sh HELPER
set -euo pipefail
helper=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill ${copier:-} ${server:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"

# shellcheck source=../../scripts/virtualscreen.sh
source "$here/../../scripts/virtualscreen.sh"
start_virtual_screen "$work/xvfb.log" || { echo "FAIL: the virtual screen did not start" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb

fail() { echo "FAIL: $*" >&2; exit 1; }
profile="file://$work/profile"
calc() { soffice -env:UserInstallation="$profile" --headless "$@" >/dev/null 2>&1; }

# Cells of a comma-separated file with every text quoted (as Calc writes it below) in the
# helper's form, placed from column c0, row r0 on.
cat >"$work/cells.py" <<'PY'
import csv, sys
path, c0, r0 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, newline='', encoding='utf-8') as f:
    for i, row in enumerate(csv.reader(f)):
        for j, text in enumerate(row):
            if text:
                print(f"{c0 + j}\t{r0 + i}\t{text.encode('utf-8').hex()}")
PY
to_csv='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true'

# ---- Kokoelmo to Calc ----------------------------------------------------------------
"$helper" copy "$work/copied.cells" "$work/ready" "$work/stop" & copier=$!
for _ in $(seq 100); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || fail "Kokoelmo did not copy"
xclip -o -selection clipboard -t TARGETS | grep -qx 'text/plain' || fail "no text/plain on the clipboard"
xclip -o -selection clipboard -t 'text/plain' >"$work/copied.txt"
touch "$work/stop"
wait "$copier"; copier=""
# Every column as text: Calc reads the cells as they are, without guessing numbers.
calc --infilter="Text - txt - csv (StarCalc):9,34,76,1,1/2/2/2/3/2,0,false,false" \
     --convert-to "$to_csv" --outdir "$work/fromkokoelmo" "$work/copied.txt"
python3 "$work/cells.py" "$work/fromkokoelmo/copied.csv" 2 3 >"$work/calc.cells"
diff -u "$work/copied.cells" "$work/calc.cells" || fail "Calc's cells differ from those copied"
echo "Kokoelmo -> Calc: $(wc -l <"$work/calc.cells") cells the same"

# ---- Calc to Kokoelmo ----------------------------------------------------------------
# The sheet as a flat OpenDocument file that Calc reads and saves as its own. A line break
# inside a cell is two paragraphs; Calc drops a TAB written as text, so the TAB comes
# from a formula (CHAR(9)), whose text is what Calc copies.
python3 - "$work/source.fods" <<'PY'
import sys
from xml.sax.saxutils import escape
rows = [["Markka äiti", "€uro", "sarkain\tvälissä"],
        ["rivi\nkaksi", 'sanoi "hei"', ""],
        ["Öre", "loppu\nrivi", "x y"]]
def cell(text):
    if not text:
        return "<table:table-cell/>"
    if "\t" in text:
        left, right = (escape(part, {'"': "&quot;"}) for part in text.split("\t"))
        return ('<table:table-cell table:formula="of:=&quot;' + left + '&quot;&amp;CHAR(9)&amp;&quot;'
                + right + '&quot;" office:value-type="string" office:string-value="' + left
                + "&#9;" + right + '"><text:p>' + left + right + "</text:p></table:table-cell>")
    paragraphs = "".join("<text:p>" + escape(line).replace("\t", "<text:tab/>") + "</text:p>"
                         for line in text.split("\n"))
    return '<table:table-cell office:value-type="string">' + paragraphs + "</table:table-cell>"
body = "".join("<table:table-row>" + "".join(cell(t) for t in row) + "</table:table-row>"
               for row in rows)
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
            'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:body><office:spreadsheet><table:table table:name="Taulukko1">'
            + body + "</table:table></office:spreadsheet></office:body></office:document>")
PY
calc --convert-to ods --outdir "$work/sheet" "$work/source.fods"
calc --convert-to 'txt:Text - txt - csv (StarCalc):9,34,76,1' --outdir "$work/text" "$work/sheet/source.ods"
calc --convert-to "$to_csv" --outdir "$work/check" "$work/sheet/source.ods"
python3 "$work/cells.py" "$work/check/source.csv" 2 3 >"$work/sheet.cells"
grep -q "$(python3 -c 'print("sarkain\tvälissä".encode().hex())')" "$work/sheet.cells" ||
  fail "Calc's sheet lost the TAB"
xclip -i -selection clipboard -t 'text/plain;charset=utf-8' -loops 0 <"$work/text/source.txt" & server=$!
sleep 0.3
"$helper" paste "$work/pasted.cells"
diff -u "$work/sheet.cells" "$work/pasted.cells" || fail "the pasted cells differ from Calc's sheet"
echo "Calc -> Kokoelmo: $(wc -l <"$work/pasted.cells") cells the same"
