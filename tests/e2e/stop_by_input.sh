#!/bin/bash
# Stop, by the user's own input, while a large file is copied from a slow
# card: a click on the progress window's Stop button, Esc, and the window
# manager's close (Alt+F4). The progress window takes the input while the
# copy runs and is gone within five seconds; what is left in the destination
# are whole, exact copies of the card's files and nothing else; Copy again
# then completes the card.
#
# The card is a folder seen through tests/fuse/logging_fs.py at 4 MB/s, which
# needs root and /dev/fuse; without them the script skips (status 77).
#
# Usage: stop_by_input.sh path/to/Tollivander
set -u

bin=${1:?usage: stop_by_input.sh path/to/Tollivander}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "stop_by_input: SKIP: mounting the slow card needs root"; exit 77; }
[ -w /dev/fuse ] || { echo "stop_by_input: SKIP: no /dev/fuse"; exit 77; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import fusepy' 2>/dev/null || "$python" -c 'import fuse' 2>/dev/null \
    || { echo "stop_by_input: SKIP: python3-fusepy is not installed"; exit 77; }
for tool in Xvfb openbox xdotool xprop cmp fusermount3; do
    command -v "$tool" >/dev/null || { echo "stop_by_input: $tool is missing" >&2; exit 1; }
done

e2e_name=stop_by_input
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-stop.XXXXXX") || exit 1
. "$here/x_session.sh"
wm_pid=
fs_pid=
unmount_card() {
    if [ -n "$fs_pid" ]; then
        fusermount3 -u "$work/e" 2>/dev/null || umount -l "$work/e" 2>/dev/null
        wait "$fs_pid" 2>/dev/null
        fs_pid=
    fi
}
cleanup() {
    stop_x_session
    [ -n "$wm_pid" ] && kill -TERM "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    unmount_card
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- a card of four pictures of 1 MB and a video of 60 MB, fifteen seconds
# at 4 MB/s
card="$work/card/DCIM/100CANON"
mkdir -p "$card" "$work/e" "$work/c" "$work/d/Pictures" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
for i in 1 2 3 4; do
    head -c 1000000 /dev/urandom >"$card/IMG_000$i.JPG"
done
head -c 60000000 /dev/urandom >"$card/MVI_0005.MP4"
dest="$work/d/Pictures"

# Mounted afresh for each case, so that no byte of the card comes from the
# page cache.
mount_card() {
    "$python" "$here/../fuse/logging_fs.py" "$work/card" "$work/e" /dev/null --read-rate=4000000 \
        >"$work/fs.log" 2>&1 &
    fs_pid=$!
    wait_for 30 "the slow card" mountpoint -q "$work/e"
}

start_xvfb
printf '[General]\nPath=d:\\\\Pictures\n' >"$work/config/kestu/Tollivander.conf"
export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e"
export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME KDE_SESSION_VERSION LANGUAGE LC_ALL LC_MESSAGES
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
start_openbox

progress_window() {
    app_gone && fail "the program ended early ($case): $(cat "$app_log")"
    xdotool search --all --onlyvisible --pid "$app_pid" --name '^Copying Files$' 2>/dev/null | head -n1
}
has_progress_window() { [ -n "$(progress_window)" ]; }
pictures_copied() {
    local i
    for i in 1 2 3 4; do
        cmp -s "$card/IMG_000$i.JPG" "$dest/IMG_000$i.JPG" || return 1
    done
}
all_copied() { pictures_copied && cmp -s "$card/MVI_0005.MP4" "$dest/MVI_0005.MP4"; }
# Every name in the destination, hidden ones too, is a card file's, and holds
# its bytes.
only_exact_copies() {
    local f
    for f in "$dest"/* "$dest"/.[!.]*; do
        [ -e "$f" ] || continue
        cmp -s "$f" "$card/$(basename "$f")" || fail "$case: $(basename "$f") in the destination is no exact copy"
    done
}

# stop_case NAME: copies, and stops during the video by the input NAME says.
stop_case() {
    case=$1
    local main progress X Y WIDTH HEIGHT began
    rm -rf "${dest:?}"/* "$dest"/.[!.]*
    mount_card
    app_log="$work/$case.log"
    "$bin" >"$app_log" 2>&1 &
    app_pid=$!
    wait_for 40 "the main window ($case)" one_main_window
    main=$(main_windows)
    timeout 20 xdotool windowfocus --sync "$main" || fail "could not focus the window ($case)"
    xdotool key space
    wait_for 20 "the progress window ($case)" has_progress_window
    progress=$(progress_window)
    wait_for 30 "the pictures before the video ($case)" pictures_copied
    sleep 1  # into the video
    [ -n "$(progress_window)" ] || fail "$case: the copy ended before it was stopped"
    began=$SECONDS
    case $case in
    button)
        # The Stop button: at the window's right, 44 dialog units from its
        # edge and 95 of its 108 down; a dialog unit is about as wide as high.
        eval "$(xdotool getwindowgeometry --shell "$progress" | grep -E '^(WIDTH|HEIGHT)=')"
        xdotool mousemove --window "$progress" $((WIDTH - HEIGHT * 44 / 108)) $((HEIGHT * 95 / 108)) click 1
        ;;
    escape)
        timeout 5 xdotool windowfocus --sync "$progress" || fail "could not focus the progress window"
        xdotool key Escape
        ;;
    close)
        timeout 5 xdotool windowfocus --sync "$progress" || fail "could not focus the progress window"
        xdotool key alt+F4
        ;;
    esac
    wait_for 5 "the progress window to go after the stop ($case)" no_progress_window
    echo "stop_by_input: $case: the progress window was gone $((SECONDS - began)) s after the stop"
    all_copied && fail "$case: the copy was not stopped: every file is there"
    only_exact_copies
    [ -e "$dest/MVI_0005.MP4" ] && fail "$case: the video being copied was left"
    # Copy again: the rest of the card.
    timeout 20 xdotool windowfocus --sync "$main" || fail "could not focus the window again ($case)"
    xdotool key space
    wait_for 60 "the copies after copying again ($case)" all_copied
    wait_for 30 "the progress window to close ($case)" no_progress_window
    only_exact_copies
    close_with_escape "$main"
    wait "$app_pid" || fail "$case: the program ended with status $?: $(cat "$app_log")"
    app_pid=
    unmount_card
}

stop_case button
stop_case escape
stop_case close
echo "stop_by_input: PASS"
