#!/usr/bin/env bash
# Makes the spreadsheet fixtures of the readers' tests from source.fods with the real
# programs (LibreOffice 7.4, Gnumeric 1.12, python3-openpyxl 3.0). Run it here; the
# files it makes are kept in the repository so that the tests need none of them.
set -euo pipefail
# Debian's python3, which has python3-openpyxl.

cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work # a profile of LibreOffice's own, thrown away
soffice --headless --convert-to ods --outdir "$work" source.fods >/dev/null
soffice --headless --convert-to xlsx --outdir "$work" source.fods >/dev/null
# ";" as the separator, '"' as the quote, Windows-1252 text (LibreOffice's encoding number 1).
soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):59,34,1' --outdir "$work" \
    source.fods >/dev/null
cp "$work/source.ods" lo_sheet.ods
cp "$work/source.xlsx" lo_sheet.xlsx
cp "$work/source.csv" lo_sheet_1252.csv
ssconvert --export-type=Gnumeric_Excel:xlsx2 lo_sheet.ods gn_sheet.xlsx 2>/dev/null
ssconvert --export-type=Gnumeric_OpenCalc:odf lo_sheet.ods gn_sheet.ods 2>/dev/null
/usr/bin/python3 make_openpyxl.py px_sheet.xlsx
