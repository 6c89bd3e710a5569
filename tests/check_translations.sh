#!/bin/sh
# Each translation has every text the program shows, each one translated, and
# none of a text the program no longer has: lupdate brings a copy of each .ts
# file up to date with the sources, as the update_translations target would,
# and the copy must then hold no unfinished, vanished or obsolete message.
#
# Usage: check_translations.sh path/to/lupdate lupdate.lst file.ts...
set -eu

lupdate=${1:?usage: check_translations.sh path/to/lupdate lupdate.lst file.ts...}
list=${2:?usage: check_translations.sh path/to/lupdate lupdate.lst file.ts...}
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-ts.XXXXXX")
trap 'rm -rf "$work"' EXIT

status=0
for ts in "$@"; do
    copy="$work/$(basename "$ts")"
    cp "$ts" "$copy"
    if ! "$lupdate" -silent -locations none "@$list" -ts "$copy" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        echo "check_translations: FAIL: lupdate could not update $ts" >&2
        exit 1
    fi
    # One line a message that is not done: its state and its source text.
    awk '
        /<context>/ { context = "" }
        /<name>/ { if (context == "") { context = $0; gsub(/^ *<name>|<\/name>.*$/, "", context) } }
        /<source>/ { source = $0; gsub(/^ *<source>|<\/source>.*$/, "", source) }
        /<translation[^>]* type="(unfinished|vanished|obsolete)"/ {
            match($0, /type="[a-z]+"/)
            print substr($0, RSTART + 6, RLENGTH - 7) ": " context ": " source
        }
    ' "$copy" >"$work/missing"
    if [ -s "$work/missing" ]; then
        status=1
        echo "check_translations: FAIL: $(basename "$ts") is not complete:" >&2
        cat "$work/missing" >&2
    fi
done
[ "$status" -eq 0 ] || {
    echo "Run 'cmake --build build --target update_translations', then translate what is unfinished" >&2
    echo "and remove what vanished (Qt Linguist, or by hand in the .ts file)." >&2
    exit 1
}
echo "check_translations: PASS"
