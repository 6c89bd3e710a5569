#!/bin/bash
# The questions and messages of the trees' Delete, and the About box, on the
# real program in its own X server at 150% scale, in English, German, French and Spanish,
# driven by keys alone: Delete on a file asks by its name, on an empty folder
# by its path, on a folder that is not empty says why it stays; Esc answers
# No, and nothing is deleted. Copy into a folder of the card itself asks
# first; Esc answers No, and nothing is written. Each leaves a screenshot in the screenshot
# folder, to be looked at.
#
# Usage: questions_readable.sh path/to/Tollivander screenshot-folder
set -u

bin=${1:?usage: questions_readable.sh path/to/Tollivander screenshot-folder}
shots=${2:?usage: questions_readable.sh path/to/Tollivander screenshot-folder}
for tool in Xvfb xdotool xprop import; do
    command -v "$tool" >/dev/null || { echo "questions_readable: $tool is missing" >&2; exit 1; }
done
mkdir -p "$shots" || exit 1

e2e_name=questions_readable
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-questions.XXXXXX") || exit 1
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

start_xvfb

# c: a folder, d: the pictures with an empty folder and a full one, e: a card
# with one picture.
mkdir -p "$work/c" "$work/d/Pictures/Old" "$work/d/Pictures/Full" "$work/e/DCIM" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
printf 'jpeg' >"$work/d/Pictures/Full/IMG_0002.JPG"
printf 'jpeg' >"$work/e/DCIM/IMG_0001.JPG"
export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e"
export XDG_CONFIG_HOME="$work/config"
# The copy record and the journal of unfinished copies go here, not to the
# state folder of the one who runs the tests.
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1.5
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME LC_ALL LC_MESSAGES LANGUAGE
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

two_titled() { [ "$(main_windows | wc -l)" -eq 2 ]; }
about_shown() { xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" >/dev/null 2>&1; }
about_gone() { ! about_shown "$1"; }

shot() {
    rm -f "$work/last.rgb"
    wait_for 30 "the screen to settle ($1)" settled
    import -window root -strip "$shots/$1.png" || fail "no screenshot $1"
}

# ask NAME KEYS...: presses the keys in the main window, waits for the box
# that they bring, shoots it and answers it with Escape (No, or OK).
ask() {
    local name=$1
    shift
    timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the window ($name)"
    xdotool key "$@"
    wait_for 30 "the box ($name)" two_titled
    shot "$name"
    local box
    box=$(main_windows | grep -vx "$window" | head -n1)
    timeout 10 xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Escape
    wait_for 30 "the box to close ($name)" one_main_window
}

run_case() {
    local lang=$1 about=$2
    rm -f "$work/config/kestu/Tollivander.conf"
    printf '[General]\nPath=d:\\\\Pictures\\\\Old\n' >"$work/config/kestu/Tollivander.conf"
    app_log="$work/$lang.log"
    LANG=$lang "$bin" >"$app_log" 2>&1 &
    app_pid=$!
    wait_for 40 "the window ($lang)" one_main_window
    window=$(main_windows)
    # From Copy, back to the source tree and its last item, the card's picture.
    ask "delete-file-$lang" shift+Tab End Delete
    # Forward to the destination tree, on the empty folder Old, and up to Full.
    ask "delete-empty-folder-$lang" Tab Tab Delete
    ask "delete-full-folder-$lang" Up Delete
    # On to About, past the day box and Reset.
    timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the window (about)"
    xdotool key Tab Tab Tab space
    wait_for 30 "the About box ($lang)" about_shown "$about"
    shot "about-$lang"
    local box
    box=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "$about" | head -n1)
    timeout 10 xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Escape
    wait_for 30 "the About box to close ($lang)" about_gone "$about"
    close_with_escape "$window"
    wait "$app_pid" || fail "the program ended with status $? ($lang): $(cat "$app_log")"
    app_pid=
    # Every answer was No: everything is still there.
    [ -f "$work/e/DCIM/IMG_0001.JPG" ] && [ -d "$work/d/Pictures/Old" ] \
        && [ -f "$work/d/Pictures/Full/IMG_0002.JPG" ] || fail "something was deleted ($lang)"
}

# card_case LANG: the card's own folder as the destination: Copy asks first,
# Escape answers No, and nothing is written there.
card_case() {
    local lang=$1
    mkdir -p "$work/e/BACKUP"
    printf '[General]\nPath=e:\\\\BACKUP\n' >"$work/config/kestu/Tollivander.conf"
    app_log="$work/card-$lang.log"
    LANG=$lang "$bin" >"$app_log" 2>&1 &
    app_pid=$!
    wait_for 40 "the window (card, $lang)" one_main_window
    window=$(main_windows)
    ask "card-itself-$lang" space
    close_with_escape "$window"
    wait "$app_pid" || fail "the program ended with status $? (card, $lang): $(cat "$app_log")"
    app_pid=
    [ -z "$(ls -A "$work/e/BACKUP")" ] || fail "something was copied onto the card itself ($lang)"
    rmdir "$work/e/BACKUP"
}

run_case C.UTF-8 '^About Tollivander$'
run_case de_DE.UTF-8 '^.*ber Tollivander$'
run_case fr_FR.UTF-8 '^.* propos de Tollivander$'
run_case es_ES.UTF-8 '^Acerca de Tollivander$'
for lang in C.UTF-8 de_DE.UTF-8 fr_FR.UTF-8 es_ES.UTF-8; do
    card_case "$lang"
done
echo "questions_readable: screenshots in $shots"
echo "questions_readable: PASS"
