#!/bin/bash
# The card copied again on its second day, on the real program in its own X
# server at 150% scale, in English and in German, driven by keys alone: three
# of its five pictures were copied and checked on 2027-01-04 into
# d:\Pictures\Day1 and are still there, so Copy into d:\Pictures\Day2 asks
# once whether to copy only the two new ones; Enter takes the default, Yes,
# and the verdict under the trees names Day1. The question and the verdict
# each leave a screenshot in the screenshot folder, to be looked at.
#
# Usage: history_readable.sh path/to/Tollivander screenshot-folder
set -u

bin=${1:?usage: history_readable.sh path/to/Tollivander screenshot-folder}
shots=${2:?usage: history_readable.sh path/to/Tollivander screenshot-folder}
for tool in Xvfb xdotool xprop import xxhsum; do
    command -v "$tool" >/dev/null || { echo "history_readable: $tool is missing" >&2; exit 1; }
done
mkdir -p "$shots" || exit 1

e2e_name=history_readable
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-history.XXXXXX") || exit 1
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

start_xvfb

card="$work/e/DCIM/100TEST"
mkdir -p "$card" "$work/c" "$work/d/Pictures/Day1" "$work/d/Pictures/Day2" "$work/config/kestu" \
    "$work/runtime" "$work/state/tollivander"
chmod 700 "$work/runtime" "$work/state" "$work/state/tollivander"
for n in 1 2 3 4 5; do
    head -c $((30000 + n * 977)) /dev/urandom >"$card/IMG_000$n.JPG"
done
# Yesterday's copies of the first three, with the card's times, and their
# record as the program writes it.
for n in 1 2 3; do
    cp -p "$card/IMG_000$n.JPG" "$work/d/Pictures/Day1/"
done
xxhsum -H2 "$work"/d/Pictures/Day1/*.JPG >"$work/state/tollivander/2027-01-04_19-30-00.xxh128" \
    || fail "xxhsum could not make the record"

export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e"
export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1.5
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME LC_ALL LC_MESSAGES LANGUAGE
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

two_titled() { [ "$(main_windows | wc -l)" -eq 2 ]; }
only_new_copied() {
    [ "$(ls -A "$work/d/Pictures/Day2")" = "$(printf '%s\n' IMG_0004.JPG IMG_0005.JPG)" ] \
        && cmp -s "$card/IMG_0004.JPG" "$work/d/Pictures/Day2/IMG_0004.JPG" \
        && cmp -s "$card/IMG_0005.JPG" "$work/d/Pictures/Day2/IMG_0005.JPG"
}

shot() {
    rm -f "$work/last.rgb"
    wait_for 30 "the screen to settle ($1)" settled
    import -window root -strip "$shots/$1.png" || fail "no screenshot $1"
}

run_case() {
    local lang=$1
    rm -f "$work"/d/Pictures/Day2/*
    printf '[General]\nPath=d:\\\\Pictures\\\\Day2\n' >"$work/config/kestu/Tollivander.conf"
    app_log="$work/$lang.log"
    LANG=$lang "$bin" >"$app_log" 2>&1 &
    app_pid=$!
    wait_for 40 "the window ($lang)" one_main_window
    window=$(main_windows)
    # The Copy button has the focus: Space copies, and the question comes.
    timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the window ($lang)"
    xdotool key space
    wait_for 30 "the question ($lang)" two_titled
    shot "history-question-$lang"
    local box
    box=$(main_windows | grep -vx "$window" | head -n1)
    timeout 10 xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    wait_for 40 "the new files ($lang)" only_new_copied
    wait_for 30 "the progress window to close ($lang)" no_progress_window
    wait_for 30 "the box to close ($lang)" one_main_window
    shot "history-verdict-$lang"
    close_with_escape "$window"
    wait "$app_pid" || fail "the program ended with status $? ($lang): $(cat "$app_log")"
    app_pid=
    # Yesterday's copies were read, not written.
    [ "$(ls -A "$work/d/Pictures/Day1" | wc -l)" -eq 3 ] || fail "Day1 changed ($lang)"
}

run_case C.UTF-8
# Today's Copy is in the records now too, its two copies Day2's: without
# its record the German round asks the same way.
find "$work/state/tollivander" -name '*.xxh128' ! -name '2027-01-04_19-30-00.xxh128' -delete
run_case de_DE.UTF-8
echo "history_readable: screenshots in $shots"
echo "history_readable: PASS"
