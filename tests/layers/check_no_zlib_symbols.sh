#!/usr/bin/env bash
# The program defines none of zlib's functions: a function of the program's own with a
# zlib name would be given by the dynamic linker to every library of the process (Qt's
# PDF writer, the office bridge, libpng) in place of zlib's. Compares the dynamic
# symbols the program defines with those its zlib exports; prints any that both define
# and exits 1 when there is one.
# Usage: check_no_zlib_symbols.sh PROGRAM
set -uo pipefail
program=${1:?usage: check_no_zlib_symbols.sh PROGRAM}
libz=$(ldd "$program" | awk '$1 ~ /^libz\.so/ { print $3 }')
[ -n "$libz" ] && [ -r "$libz" ] || { echo "$program is not linked with zlib"; exit 2; }
zlib_names=$(nm -D --defined-only "$libz" | awk '$2 ~ /^[TWi]$/ { sub(/@.*/, "", $3); print $3 }' | sort -u)
[ -n "$zlib_names" ] || { echo "no functions read from $libz"; exit 2; }
own=$(nm -D --defined-only "$program" | awk '{ sub(/@.*/, "", $3); print $3 }' | sort -u)
both=$(comm -12 <(echo "$zlib_names") <(echo "$own"))
if [ -n "$both" ]; then
    echo "$program defines zlib's functions:"
    echo "$both"
    exit 1
fi
echo "$program defines none of the $(echo "$zlib_names" | wc -l) functions of $libz"
