#!/bin/bash
# The main job on the real program in its own X server, driven only through
# real input events: the window opens on the card and on the remembered
# destination, Space copies the card's checked folders there, Esc closes and
# stores the destination, and the next start opens on it again. A card named
# on the command line, as the desktop names it, is the one the window opens
# on; a folder on no card is reported and left aside.
#
# Usage: main_job.sh path/to/tollivander
set -u

bin=${1:?usage: main_job.sh path/to/tollivander}
for tool in Xvfb xdotool xprop cmp; do
    command -v "$tool" >/dev/null || { echo "main_job: $tool is missing" >&2; exit 1; }
done

e2e_name=main_job
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-e2e.XXXXXX") || exit 1
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

start_xvfb

# --- drives: c: another folder, d: the home, e: and f: two cards
mkdir -p "$work/c" "$work/d/Pictures/Trip" "$work/e/DCIM/100PHOTO" "$work/e/DCIM/101PHOTO" \
    "$work/f/DCIM/100PHOTO" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
head -c 70000 /dev/urandom >"$work/e/DCIM/100PHOTO/P1000001.JPG"
head -c 4096 /dev/urandom >"$work/e/DCIM/100PHOTO/P1000002.JPG"
: >"$work/e/DCIM/100PHOTO/P1000003.JPG"
head -c 12345 /dev/urandom >"$work/e/DCIM/101PHOTO/P1010001.JPG"
head -c 100 /dev/urandom >"$work/f/DCIM/100PHOTO/OTHER.JPG"
copied_names=$(printf '%s\n' P1000001.JPG P1000002.JPG P1000003.JPG P1010001.JPG)
dest="$work/d/Pictures/Trip"

# The remembered destination names a folder that is gone since: the window
# opens on the deepest folder still there, and closing stores that one.
printf '[General]\nPath=d:\\\\Pictures\\\\Trip\\\\Day 2\n' >"$work/config/kestu/Tollivander.conf"

export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e;f=$work/f"
export XDG_CONFIG_HOME="$work/config"
# The copy record and the journal of unfinished copies go here, not to the
# state folder of the one who runs the tests.
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR
# No session bus: without this libdbus tries to launch one on the X display
# and leaks on the way, which the sanitizer build would report.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
# In the sanitizer build: libxkbcommon-x11 strndup()s keymap names that are
# not null-terminated, which is correct but trips AddressSanitizer's strict
# string checks before the program's own code runs.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

stored_path() { sed -n 's/^Path=//p' "$work/config/kestu/Tollivander.conf"; }

# The first card's files, copied.
all_copied() {
    [ "$(ls -A "$dest")" = "$copied_names" ] || return 1
    local name
    for name in P1000001.JPG P1000002.JPG P1000003.JPG; do
        cmp -s "$work/e/DCIM/100PHOTO/$name" "$dest/$name" || return 1
    done
    cmp -s "$work/e/DCIM/101PHOTO/P1010001.JPG" "$dest/P1010001.JPG"
}

# The second card's file, copied.
other_card_copied() {
    [ "$(ls -A "$dest")" = OTHER.JPG ] && cmp -s "$work/f/DCIM/100PHOTO/OTHER.JPG" "$dest/OTHER.JPG"
}

# run_job ROUND TEST [ARGUMENT...]: starts the program with the arguments,
# copies with Space until TEST succeeds and closes with Esc.
run_job() {
    local round=$1 test=$2
    shift 2
    app_log="$work/app$round.log"
    "$bin" "$@" >"$app_log" 2>&1 &
    app_pid=$!
    copy_and_close "start $round" "$test"
    [ "$(stored_path)" = 'd:\\Pictures\\Trip' ] \
        || fail "the settings hold '$(stored_path)' instead of d:\\\\Pictures\\\\Trip (start $round)"
}

run_job 1 all_copied
echo "main_job: start 1 copied $(echo "$copied_names" | wc -l) files and stored the destination"

# The second start opens on the stored destination: the copies come back.
rm -f "$dest"/*
run_job 2 all_copied
echo "main_job: start 2 opened on the stored destination and copied there again"

# The card the desktop names, as a file:// URI of its mount point: the second
# card instead of the first one found.
rm -f "$dest"/*
run_job 3 other_card_copied "file://$work/f"
echo "main_job: start 3 opened on the card named on the command line"

# A folder on no card: said on standard error, and the window opens as
# without it.
rm -f "$dest"/*
run_job 4 all_copied "$work/d/Pictures"
grep -q "$work/d/Pictures is on no camera card" "$work/app4.log" \
    || fail "no message on standard error for a folder on no card: $(cat "$work/app4.log")"
echo "main_job: start 4 reported a folder on no card and opened on the first card"
echo "main_job: PASS"
