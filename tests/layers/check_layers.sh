#!/usr/bin/env bash
# Holds the source to its one-way stack: each folder of src/ includes only its own
# headers and those of the folders below it, and no rule file includes a Qt Widgets
# header.
#   platform                        layers over Qt, no catalogue knowledge
#   catalogue, files, uno           the catalogue's own rules, the formats, the office
#                                   backend
#   settings                        the settings and list formats, the program's folders
#   help, import, pictures, search  the features; none includes another
#   document                        the catalogue document: model, history, file, filter
#   reports                         printing and PDF over the document
#   app                             the main window, its panels and commands
# Usage: check_layers.sh SRC_DIR [RULE_SOURCES QT_WIDGETS_INCLUDE_DIR]
# RULE_SOURCES lists the files built without Qt Widgets, one path a line. Prints every
# include that runs the wrong way and exits 1 when there is any.
set -uo pipefail
src=${1:?usage: check_layers.sh SRC_DIR [RULE_SOURCES QT_WIDGETS_INCLUDE_DIR]}
rules=${2:-}
widgets=${3:-}

rank() {
    case $1 in
    platform) echo 0 ;;
    catalogue | files | uno) echo 1 ;;
    settings) echo 2 ;;
    help | import | pictures | search) echo 3 ;;
    document) echo 4 ;;
    reports) echo 5 ;;
    app) echo 6 ;;
    *) echo 99 ;;
    esac
}

faults=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    folder=${rel%%/*}
    own=$(rank "$folder")
    if [ "$own" = 99 ]; then
        echo "$rel: the folder $folder has no place in the stack"
        faults=$((faults + 1))
        continue
    fi
    while IFS= read -r target; do
        [ "$target" = "$folder" ] && continue
        if [ "$(rank "$target")" -ge "$own" ]; then
            echo "$rel: includes from $target/, which is not below $folder/"
            faults=$((faults + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ -n "$rules" ]; then
    while IFS= read -r file; do
        [ -n "$file" ] || continue
        while IFS= read -r header; do
            name=${header#QtWidgets/}
            if [ "$header" != "$name" ] || [ -e "$widgets/$name" ]; then
                echo "${file#"$src"/}: a rule file includes the Qt Widgets header <$header>"
                faults=$((faults + 1))
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
    done <"$rules"
fi

[ "$faults" = 0 ] || { echo "$faults include(s) against the layers"; exit 1; }
