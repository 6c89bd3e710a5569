#!/bin/bash
# The main job on the real program in its own X server, driven only through
# real input events: the window opens on the card and on the remembered
# destination, Space copies the card's checked folders there, Esc closes and
# stores the destination, and the next start opens on it again.
#
# Usage: main_job.sh path/to/Tollivander
set -u

bin=${1:?usage: main_job.sh path/to/Tollivander}
for tool in Xvfb xdotool cmp; do
    command -v "$tool" >/dev/null || { echo "main_job: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-e2e.XXXXXX") || exit 1
xvfb_pid=
app_pid=

cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "main_job: FAIL: $*" >&2
    exit 1
}

# wait_for SECONDS WHAT COMMAND...: polls until COMMAND succeeds.
wait_for() {
    local limit=$1 what=$2
    shift 2
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || fail "timed out after ${limit}s waiting for $what"
        sleep 0.1
    done
}

# --- the X server: the first free display, reported once it accepts clients
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display_known() { [ -s "$work/display" ] || { kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"; return 1; }; }
wait_for 30 "Xvfb" display_known
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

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

all_copied() {
    [ "$(ls -A "$dest")" = "$copied_names" ] || return 1
    local name
    for name in P1000001.JPG P1000002.JPG P1000003.JPG; do
        cmp -s "$work/e/DCIM/100PHOTO/$name" "$dest/$name" || return 1
    done
    cmp -s "$work/e/DCIM/101PHOTO/P1010001.JPG" "$dest/P1010001.JPG"
}

app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }

# Visible windows of the program titled exactly "Tollivander" (the main
# window; a message box would carry the same title).
main_windows() { xdotool search --all --onlyvisible --pid "$app_pid" --name '^Tollivander$' 2>/dev/null; }
# The program's windows with their titles and map states, for failure reports.
windows_report() {
    local w
    for w in $(xdotool search --all --pid "$app_pid" --name '' 2>/dev/null); do
        printf '  window %s "%s" %s\n' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)" \
            "$(xwininfo -id "$w" 2>/dev/null | sed -n 's/.*Map State: //p')"
    done
}

one_main_window() {
    app_gone && fail "the program ended early: $(cat "$work/app$round.log")"
    [ "$(main_windows | wc -l)" -eq 1 ]
}

no_progress_window() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Copying Files$' >/dev/null 2>&1; }

# close_with_escape WINDOW: focuses the window (the progress window had the
# focus last) and presses Esc until the program ends. Esc only ever closes, so
# pressing it again is harmless should the first press meet the end of a copy.
close_with_escape() {
    local end=$((SECONDS + 30)) next=0
    until app_gone; do
        [ "$SECONDS" -lt "$end" ] || fail "the program did not end after Esc (start $round)"
        if [ "$SECONDS" -ge "$next" ]; then
            timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null && xdotool key Escape
            next=$((SECONDS + 3))
        fi
        sleep 0.1
    done
}

# run_job ROUND: starts the program, copies with Space and closes with Esc.
run_job() {
    local round=$1
    "$bin" >"$work/app$round.log" 2>&1 &
    app_pid=$!
    wait_for 40 "the window titled Tollivander (start $round)" one_main_window
    local window
    window=$(main_windows)

    # No window manager here: give the window the input focus directly. The
    # Copy button has the keyboard focus inside it.
    timeout 20 xdotool windowfocus --sync "$window" || fail "could not focus the window (start $round)"
    xdotool key space
    wait_for 40 "the copies in d:\\Pictures\\Trip (start $round)" all_copied
    one_main_window || fail "not one window titled Tollivander after the copy (start $round):
$(windows_report)
$(cat "$work/app$round.log")"

    wait_for 30 "the progress window to close (start $round)" no_progress_window
    close_with_escape "$window"
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status (start $round): $(cat "$work/app$round.log")"
    [ "$(stored_path)" = 'd:\\Pictures\\Trip' ] \
        || fail "the settings hold '$(stored_path)' instead of d:\\\\Pictures\\\\Trip (start $round)"
}

run_job 1
echo "main_job: start 1 copied $(echo "$copied_names" | wc -l) files and stored the destination"

# The second start opens on the stored destination: the copies come back.
rm -f "$dest"/*
run_job 2
echo "main_job: start 2 opened on the stored destination and copied there again"
echo "main_job: PASS"
