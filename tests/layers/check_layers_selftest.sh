#!/usr/bin/env bash
# The layer check finds each kind of wrong include in a small tree, and passes a sound
# one. Usage: check_layers_selftest.sh CHECK_LAYERS_SCRIPT
set -uo pipefail
check=${1:?usage: check_layers_selftest.sh CHECK_LAYERS_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/platform" "$tree/src/files" "$tree/src/search" "$tree/src/pictures" \
    "$tree/src/app" "$tree/widgets"
touch "$tree/widgets/QWidget"
printf '#include "platform/gridmodel.h"\n#include <QString>\n' >"$tree/src/files/good.cpp"
printf '#include "files/good.h"\n#include "platform/x.h"\n' >"$tree/src/app/window.cpp"
printf '#include <QWidget>\n' >"$tree/src/pictures/view.cpp"
echo "$tree/src/files/good.cpp" >"$tree/rules.txt"

fail=0
expect() { # expect EXIT_CODE PATTERN...
    local want=$1
    shift
    out=$("$check" "$tree/src" "$tree/rules.txt" "$tree/widgets")
    got=$?
    [ "$got" = "$want" ] || { echo "exit $got, expected $want: $out"; fail=1; }
    for pattern in "$@"; do
        grep -q -- "$pattern" <<<"$out" || { echo "missing '$pattern' in: $out"; fail=1; }
    done
}

expect 0
printf '#include "app/trahat.h"\n' >"$tree/src/files/up.cpp"
expect 1 "files/up.cpp: includes from app/"
rm "$tree/src/files/up.cpp"
printf '#include "pictures/view.h"\n' >"$tree/src/search/side.cpp"
expect 1 "search/side.cpp: includes from pictures/"
rm "$tree/src/search/side.cpp"
printf '#include <QWidget>\n' >>"$tree/src/files/good.cpp"
expect 1 "files/good.cpp: a rule file includes the Qt Widgets header <QWidget>"
printf '#include "platform/gridmodel.h"\n#include <QtWidgets/QLabel>\n' >"$tree/src/files/good.cpp"
expect 1 "<QtWidgets/QLabel>"
exit $fail
