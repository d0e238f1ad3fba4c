#!/usr/bin/env bash
# Every C++ file of the project is as clang-format (with the project's .clang-format)
# writes it. Prints the files that are not and exits 1 when there is any.
# Usage: check_format.sh SOURCE_DIR
set -uo pipefail
cd "${1:?usage: check_format.sh SOURCE_DIR}" || exit 2
format=$(command -v clang-format-14 || command -v clang-format) || {
    echo "clang-format is not installed (scripts/deps.sh test installs it)"
    exit 2
}
bad=0
while IFS= read -r -d '' file; do
    if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not clang-formatted: $file"
        bad=$((bad + 1))
    fi
done < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
[ "$bad" = 0 ] || { echo "$bad file(s) to format: $format -i FILE"; exit 1; }
