#!/usr/bin/env bash
# End-to-end journeys: the installed program on a virtual X screen (Xvfb, 1024 x 768, no
# window manager), driven with xdotool as a user would, through the real dialogs.
#   tests/e2e/journeys.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} ${bus:-} 2>/dev/null || true; rm -rf "$work"' EXIT

# The installed layout, as a package puts it.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
exe="$work/root/usr/bin/kokoelmo"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=../../scripts/virtualscreen.sh
source "$here/../../scripts/virtualscreen.sh"
start_virtual_screen "$work/xvfb.log" || fail "the virtual screen did not start"
unset QT_QPA_PLATFORM
pause() { sleep "${1:-0.4}"; }
key() { for k in "$@"; do xdotool key --clearmodifiers "$k"; pause 0.25; done; }
type_text() { xdotool type --delay 30 "$1"; pause 0.3; }

# What became of the virtual screen, for a program that could not reach it.
screen_state() {
  local n=${DISPLAY#:}
  if kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb $xvfb is running on $DISPLAY"; else echo "Xvfb $xvfb has ended"; fi
  ls -la "/tmp/.X11-unix/X$n" 2>&1 || true
  grep -c "X11-unix/X$n\$" /proc/net/unix || true
  DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && echo "xdpyinfo is served on $DISPLAY" || echo "xdpyinfo is not served on $DISPLAY"
  cat "$work/xvfb.log"
}

# Starts the program and waits (up to 10 s) for its main window: win.
launch() {
  "$exe" "$@" >"$work/app.log" 2>&1 & app=$!
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --pid "$app" --onlyvisible --name '^Kokoelmo$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break; sleep 0.1
  done
}

start() {
  launch "$@"
  # Twice in CI runs a program found no server on a display that had answegreen just
  # before, the cause unseen. That is the test's screen failing, not the program: the
  # screen is started again, once, and the journey goes on. Any other failure to show
  # the window fails.
  if [ -z "$win" ] && grep -q 'could not connect to display' "$work/app.log"; then
    { cat "$work/app.log"; screen_state; echo "the virtual screen failed: starting it again"; } >&2
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    start_virtual_screen "$work/xvfb.log" || fail "the virtual screen did not start"
    launch "$@"
  fi
  [ -n "$win" ] || { cat "$work/app.log" >&2; screen_state >&2; fail "the main window did not appear"; }
  pause 1
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}

stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

# Without a window manager nobody gives the focus back to the main window when a dialog
# closes; a desktop does.
refocus() { xdotool windowfocus --sync "$win" 2>/dev/null || true; pause 0.2; }

geometry() { xdotool getwindowgeometry --shell "$win"; }

# Opens "Tiedosto" with the mouse and picks its item number (1 = "Uusi").
file_menu() {
  eval "$(geometry)"
  xdotool mousemove $((X + 20)) $((Y + 8)) click 1
  pause 0.5
  for _ in $(seq "$1"); do key Down; done
  key Return
  pause 0.8
}

# Answers a file dialog by typing a path into its name box.
file_dialog() {
  pause 0.8
  key ctrl+a
  type_text "$1"
  key Return
  pause 1
  refocus
}

# ---- journey 1: start, type, edit rows and columns, save through the real dialog ----
start
eval "$(geometry)"
[ "$WIDTH" = 824 ] && [ "$HEIGHT" = 600 ] || fail "window is ${WIDTH}x${HEIGHT}, not 824x600"
[ "$X" = 100 ] && [ "$Y" = 84 ] || fail "window is at $X,$Y, not centgreen at 100,84"
# The window's class is the one the installed desktop entry claims.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$work/root/usr/share/applications/fi.kokoelmo.Kokoelmo.desktop")
[ -n "$wm_class" ] || fail "the desktop entry names no window class"
xprop -id "$win" WM_CLASS | grep -q "= \"kokoelmo\", \"$wm_class\"\$" ||
  fail "window class $(xprop -id "$win" WM_CLASS) is not the entry's $wm_class"

# The cursor starts at (2, 2): click it, then type two cells of row 2 and one of row 3.
xdotool mousemove $((X + 160)) $((Y + 104)) click 1; pause
type_text "Markka"; key Return
key Right; type_text "1952"; key Return
key Down; type_text "Tyhjä"; key Return
key F4                                  # a new empty row 4 below the cursor's row 3
key F6; pause 0.6                       # a new column at the cursor, titled through the dialog
type_text "Maa"; key Return; refocus
key F5                                  # delete row 3 ("Tyhjä"); the empty row 4 moves up
key F7; pause 0.6; key Escape; refocus  # delete column: "Peruuta" keeps it
file_menu 4                             # "Tallenna nimellä.."
file_dialog "$work/kirja.xls"
[ -f "$work/kirja.xls" ] || fail "Save as wrote nothing"
python3 "$here/check_worksheet.py" "$work/kirja.xls" 12 30 \
  "2,2=Markka" "4,2=1952" "3,0=Maa" "3,2=" "2,3=" || fail "the saved worksheet differs"
stop

# ---- journey 2: open it again with F2 and save it as another file: same bytes ----------
start
key F2
file_dialog "$work/kirja.xls"
file_menu 4
file_dialog "$work/toinen.xls"
cmp "$work/kirja.xls" "$work/toinen.xls" || fail "open + save changed the worksheet"
stop

# ---- journey 3: a catalogue named on the command line opens at start --------------------
start "$work/kirja.xls"
file_menu 4
file_dialog "$work/kolmas.xls"
cmp "$work/kirja.xls" "$work/kolmas.xls" || fail "the file given on the command line did not open"
stop

# ---- journey 4: Ctrl+P, "Tallenna PDF" (Alt+P) and the save dialog: a PDF of the rows ----
start "$work/kirja.xls"
key ctrl+p
pause 1.5
xdotool search --pid "$app" --onlyvisible --name '^Tulosta luettelo$' >/dev/null 2>&1 ||
  fail "Ctrl+P did not open the print dialog"
key alt+p
file_dialog "$work/kirja.pdf"
pause 1
[ -f "$work/kirja.pdf" ] || fail "no PDF was written"
# The columns are fitted to the page: a few short texts in ten columns take one page.
pdfinfo "$work/kirja.pdf" | grep -q "^Pages: *1$" || fail "the PDF is not one page"
pdftotext -layout "$work/kirja.pdf" - | grep -q "Markka" || fail "the PDF does not hold the rows"
pdftotext -layout "$work/kirja.pdf" - | grep -q "sivu 1 / 1" || fail "the PDF has no page numbers"
ls "$work"/kirja.pdf?* >/dev/null 2>&1 && fail "a temporary file was left beside the PDF"
stop

# ---- journey 5: a LibreOffice workbook (.xlsx) opened with F2, saved as .ods --------------
cp "$here/../data/sheets/lo_sheet.xlsx" "$work/kirjat.xlsx"
start
key F2
pause 0.8
key ctrl+a
type_text "$work/kirjat.xlsx"
key Return
pause 1.5
# "1 solussa oli merkkejä, ...": the one text with 漢字. The message is a window of its
# own, which gets the focus for its "OK".
msg=$(xdotool search --pid "$app" --onlyvisible --name '.' 2>/dev/null | grep -vx "$win" | head -1 || true)
[ -n "$msg" ] || fail "no message about the changed texts"
xdotool windowfocus --sync "$msg" 2>/dev/null || true
key Return
pause 0.5
refocus
file_menu 4
file_dialog "$work/kirjat.ods"
[ -f "$work/kirjat.ods" ] || fail "Save as .ods wrote nothing"
/usr/bin/python3 - "$here/../files/read_sheets.py" "$work/kirjat.ods" <<'EOF' || fail "the saved .ods differs"
import json, subprocess, sys
rows = json.loads(subprocess.check_output(["/usr/bin/python3", sys.argv[1], "odf", sys.argv[2]]))["rows"]
assert rows[0][:4] == ["Nimi", "Tekijä", "Arvo", "Hinta €"], rows[0]
assert rows[2][:4] == ["Päivä", "?? ja €", "2024-01-31", "25"], rows[2]
EOF
stop

# ---- journey 6: a filter typed into the bar; its count and a sum of the rows shown, read
# from the screen as a screen reader reads them (the accessibility bus) --------------------
# A session bus of our own starts the accessibility bus when the program asks for it.
bus_address=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
bus=$(echo "$bus_address" | sed -n 2p)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus_address" | head -1) QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Waits (up to 30 s) until the program shows a text matching $1; says $2 when it does not.
read_screen() { /usr/bin/python3 "$here/read_screen.py" "$app" "$1" 30 >/dev/null || fail "$2"; }
printf '%s\r\n' $'60\t60\t60' $'Maa\tVuosi\tArvo' $'Suomi\t1952\t10' $'Ruotsi\t1955\t5' \
  $'Suomi\t1964\t2.5' $'Norja\t1950\t1' $'Suomi\t1951\t4' $'\t\t#sum#' >"$work/kolikot.num"
# Opened, the catalogue has at least 10 rows: rows 7 to 9 are empty data rows.
start "$work/kolikot.num"
read_screen '^Arvo: summa 22\.50$' "the sum of every row is not on the screen"
key ctrl+shift+f
type_text "suomi"
read_screen '^3 / 8 riviä$' "the filter's count \"3 / 8 riviä\" is not on the screen"
read_screen '^Arvo: summa 16\.50, näkyvien rivien summa$' "the sum of the rows shown is not on the screen"
key Escape
read_screen '^Arvo: summa 22\.50$' "Esc did not bring every row back into the sum"
stop

# ---- journey 7: find and replace with the keyboard alone, then undo: the file saved after
# the undo is the file that was opened, byte for byte --------------------------------------
start "$work/kirja.xls"
key ctrl+h
type_text "markka"
key Tab
type_text "Kruunu"
key alt+a
pause 0.5
key Escape
file_menu 4
file_dialog "$work/korvattu.xls"
python3 "$here/check_worksheet.py" "$work/korvattu.xls" 12 30 \
  "2,2=Kruunu" "4,2=1952" "3,0=Maa" || fail "the replaced worksheet differs"
key ctrl+z
pause 0.5
file_menu 4
file_dialog "$work/kumottu.xls"
cmp "$work/kirja.xls" "$work/kumottu.xls" || fail "undo did not give back the catalogue as opened"
stop

# ---- journey 8: "Muuta" > "Liitä toisesta luettelosta…" appends a list with the matching
# proposed; Save as keeps the old rows as they were and adds each new row once ------------
printf '%s\r\n' 'Nimike;Vuosi;Kuvat' 'Markka;1952;m1' 'Penni;1960;' >"$work/oma.csv"
/usr/bin/python3 - "$work/tuotava.csv" <<'EOF'
import csv, sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerows([["nimike", "Vuosi"], ["markka", "1999"], ["Äyri", "1930"], ["Kruunu", "1960"]])
EOF
start "$work/oma.csv"
key alt+u Down Return
file_dialog "$work/tuotava.csv"
pause 1
dialogs=$(xdotool search --pid "$app" --onlyvisible --name '^Liitä toisesta luettelosta$' 2>/dev/null || true)
[ -n "$dialogs" ] || fail "the append dialog did not open"
# Qt's window and its frame carry the title: the focus to each, as a desktop gives it.
for d in $dialogs; do xdotool windowfocus --sync "$d" 2>/dev/null || true; done
key Return
pause 0.8
refocus
file_menu 4
file_dialog "$work/liitetty.csv"
[ -f "$work/liitetty.csv" ] || fail "Save as after the append wrote nothing"
/usr/bin/python3 - "$work/liitetty.csv" <<'EOF' || fail "the saved catalogue does not hold the old rows and the new ones once"
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    rows = [row for row in csv.reader(f, delimiter=";") if any(row)]
assert rows[:3] == [["Nimike", "Vuosi", "Kuvat"], ["Markka", "1952", "m1"], ["Penni", "1960", ""]], rows
assert [r[:2] for r in rows[3:]] == [["Äyri", "1930"], ["Kruunu", "1960"]], rows
EOF
stop

# ---- journey 9: Ctrl+2 on a catalogue of photos: the gallery's tiles on the screen --------
# The pictures are looked for in kuvat/ beside the installed program (lib/kokoelmo/).
pics="$work/root/usr/lib/kokoelmo/kuvat"
mkdir -p "$pics"
convert -size 640x480 xc:'#10b010' "$pics/vihrea.jpg"
convert -size 640x480 xc:'#f08000' "$pics/oranssi.jpg"
printf '%s\r\n' $'80\t80' $'Nimi\tKuvat' $'Vihrea\tvihrea' $'Ilman kuvaa\t' \
  $'Oranssi\toranssi' >"$work/kuvat.num"
# The pixels of the window near a colour (within 15 %).
pixels_near() {
  import -window "$win" "$work/ikkuna.png"
  convert "$work/ikkuna.png" -fuzz 15% -fill black +opaque "$1" -fill white -opaque "$1" \
    -colorspace gray -format '%[fx:int(mean*w*h+0.5)]' info:
}
start "$work/kuvat.num"
# The cursor starts on row 2, which names no picture: nothing green or orange in the table.
[ "$(pixels_near '#10b010')" -lt 500 ] || fail "green on the screen before the gallery"
key ctrl+2
pause 1.5
green=$(pixels_near '#10b010')
orange=$(pixels_near '#f08000')
# A 128-pixel tile of a 4:3 photo is 128 x 96 pixels.
[ "$green" -gt 8000 ] || fail "Ctrl+2 did not draw the green photo's tile ($green pixels)"
[ "$orange" -gt 8000 ] || fail "Ctrl+2 did not draw the orange photo's tile ($orange pixels)"
key ctrl+1
pause 0.8
[ "$(pixels_near '#10b010')" -lt 500 ] || fail "Ctrl+1 did not bring the table back"
stop

echo "e2e: all journeys passed"
