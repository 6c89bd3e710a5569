#!/bin/sh
# No function in src/ longer than 80 lines and no file longer than 500: a
# reader takes in a function whole, and a file in one sitting. Functions are
# found by universal-ctags, with where each ends.
# Usage: check_limits.sh SRC_DIR
set -eu
src=$1
if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
    echo "skipped: universal-ctags is not installed"
    exit 77
fi
status=0
long_files=$(find "$src" -name '*.cpp' -o -name '*.h' | sort | xargs wc -l | awk '$2 != "total" && $1 > 500 { print $2 ": " $1 " lines" }')
if [ -n "$long_files" ]; then
    echo "files over 500 lines:"
    echo "$long_files"
    status=1
fi
long_functions=$(ctags --languages=C++ --kinds-C++=f --fields=+ne -o - -R "$src" | awk -F'\t' '
    {
        line = 0; end = 0
        for (i = 4; i <= NF; i++) {
            if ($i ~ /^line:/) line = substr($i, 6)
            if ($i ~ /^end:/) end = substr($i, 5)
        }
        if (end - line + 1 > 80) print $2 ":" line ": " $1 " is " end - line + 1 " lines"
    }')
if [ -n "$long_functions" ]; then
    echo "functions over 80 lines:"
    echo "$long_functions"
    status=1
fi
exit $status
