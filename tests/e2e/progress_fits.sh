#!/bin/bash
# The progress window of a copy that takes more than ten seconds, from a slow
# card, on a laptop's 1280x800 screen under a window manager: plainly, at 150%
# scale, in German, and in German, French and Spanish at 150%. Each case leaves a screenshot of
# the screen while the time left is shown, one of the progress window alone,
# and one of the main window with its verdict once the copy has ended, named
# after the case in the screenshot folder. They are there to be looked at:
# the script checks that the windows lie inside the work area and that every
# file was copied, not what the figures say.
#
# The card is a folder seen through tests/fuse/logging_fs.py at 4 MB/s, which
# needs root and /dev/fuse; without them the script skips (status 77).
#
# Usage: progress_fits.sh path/to/Tollivander screenshot-folder
set -u

bin=${1:?usage: progress_fits.sh path/to/Tollivander screenshot-folder}
shots=${2:?usage: progress_fits.sh path/to/Tollivander screenshot-folder}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "progress_fits: SKIP: mounting the slow card needs root"; exit 77; }
[ -w /dev/fuse ] || { echo "progress_fits: SKIP: no /dev/fuse"; exit 77; }
# The system's Python, which Debian's python3-fusepy is installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import fusepy' 2>/dev/null || "$python" -c 'import fuse' 2>/dev/null \
    || { echo "progress_fits: SKIP: python3-fusepy is not installed"; exit 77; }
for tool in Xvfb openbox xdotool xprop import cmp fusermount3; do
    command -v "$tool" >/dev/null || { echo "progress_fits: $tool is missing" >&2; exit 1; }
done
mkdir -p "$shots" || exit 1

e2e_name=progress_fits
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-progress.XXXXXX") || exit 1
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

# --- a card of 24 pictures of 2 MB and, among them, one of 8 MB with a long
# name, read at 4 MB/s: fourteen seconds, the long name on the screen at the
# eighth
mkdir -p "$work/card/DCIM/100CANON" "$work/e" "$work/c" "$work/d/Pictures" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
for i in $(seq -w 1 23); do
    head -c 2000000 /dev/urandom >"$work/card/DCIM/100CANON/IMG_00$i.JPG"
done
long="IMG_0015_20250614_102133_HDR_PORTRAIT_a_name_as_long_as_a_phone_gives_its_pictures_at_times.JPG"
head -c 8000000 /dev/urandom >"$work/card/DCIM/100CANON/$long"
dest="$work/d/Pictures"

# Mounted afresh for each case, so that no byte of the card comes from the
# page cache.
mount_card() {
    "$python" "$here/../fuse/logging_fs.py" "$work/card" "$work/e" /dev/null --read-rate=4000000 \
        >"$work/fs.log" 2>&1 &
    fs_pid=$!
    wait_for 30 "the slow card" mountpoint -q "$work/e"
}

# --- the X server and a window manager that frames windows and keeps a work area
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 30 "Xvfb" display_known
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

printf '[General]\nPath=d:\\\\Pictures\n' >"$work/config/kestu/Tollivander.conf"
export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e"
export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME KDE_SESSION_VERSION LANGUAGE LC_ALL LC_MESSAGES
# No session bus, so no notification service: the main window alone tells.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

start_openbox
read -r area_x area_y area_w area_h < <(xprop -root -notype _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)

progress_window() {
    app_gone && fail "the program ended early ($case): $(cat "$app_log")"
    xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -n1
}
has_progress_window() { [ -n "$(progress_window "$1")" ]; }
all_copied() {
    local f
    for f in "$work/card/DCIM/100CANON"/*; do
        cmp -s "$f" "$dest/$(basename "$f")" || return 1
    done
}

frame_known() { xprop -id "$1" -notype _NET_FRAME_EXTENTS | grep -q ' = '; }

# inside_work_area WINDOW: the window with its frame lies inside the work area.
inside_work_area() {
    local x y width height left right top bottom X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    x=$X y=$Y width=$WIDTH height=$HEIGHT
    # The window manager sets the frame's extents a moment after the window maps.
    wait_for 10 "the frame of the $2 ($case)" frame_known "$1"
    read -r left right top bottom < <(xprop -id "$1" -notype _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "progress_fits: $case: $2 ${width}x${height} at $x,$y, work area ${area_w}x${area_h} at $area_x,$area_y"
    [ $((x - left)) -ge "$area_x" ] && [ $((y - top)) -ge "$area_y" ] \
        && [ $((x + width + right)) -le $((area_x + area_w)) ] && [ $((y + height + bottom)) -le $((area_y + area_h)) ] \
        || fail "$case: the $2 with its frame is not inside the work area"
}

# run_case NAME TITLE: copies the card with the environment the caller set;
# TITLE is the progress window's in the case's language.
run_case() {
    case=$1
    local title=$2 main progress
    rm -f "$dest"/*
    mount_card
    app_log="$work/$case.log"
    "$bin" >"$app_log" 2>&1 &
    app_pid=$!
    wait_for 40 "the main window ($case)" one_main_window
    main=$(main_windows)
    timeout 20 xdotool windowfocus --sync "$main" || fail "could not focus the window ($case)"
    xdotool key space
    wait_for 20 "the progress window ($case)" has_progress_window "^$title\$"
    progress=$(progress_window "^$title\$")
    # The time left is known once five seconds have passed at a steady rate;
    # the copy takes fourteen.
    sleep 8
    [ -n "$(progress_window "^$title\$")" ] || fail "$case: the copy ended before the screenshot"
    inside_work_area "$progress" "progress window"
    import -window root -strip "$shots/progress-$case.png" || fail "$case: no screenshot"
    import -window "$progress" -strip "$shots/progress-$case-window.png" || fail "$case: no screenshot"
    wait_for 60 "the copies ($case)" all_copied
    wait_for 60 "the progress window to close ($case)" no_progress_window
    sleep 1  # the main window repaints with its verdict
    import -window root -strip "$shots/verdict-$case.png" || fail "$case: no screenshot of the verdict"
    close_with_escape "$main"
    wait "$app_pid" || fail "$case: the program ended with status $?: $(cat "$app_log")"
    app_pid=
    unmount_card
}

export LANG=C.UTF-8
run_case plain "Copying Files"

export QT_SCALE_FACTOR=1.5
run_case scale-150 "Copying Files"

unset QT_SCALE_FACTOR
export LANG=de_DE.UTF-8
run_case german "Dateien werden kopiert"

export QT_SCALE_FACTOR=1.5
run_case german-scale-150 "Dateien werden kopiert"

export LANG=fr_FR.UTF-8
run_case french-scale-150 "Copie des fichiers"
export LANG=es_ES.UTF-8
run_case spanish-scale-150 "Copiando archivos"

echo "progress_fits: screenshots in $shots"
echo "progress_fits: PASS"
