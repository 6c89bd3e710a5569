#!/bin/bash
# Makes docs/main-window.png, the README's picture of the window: a card
# copied into a folder for each day of a folder and of a backup disk, with
# the verdict under the trees, and numbers on the parts the README names. Needs what the end-to-end tests
# need (Xvfb, xdotool, xprop, ImageMagick) and the DejaVu fonts.
#
# Usage: docs/main-window.sh path/to/tollivander [out.png]
set -u

bin=${1:?usage: main-window.sh path/to/tollivander [out.png]}
out=${2:-$(dirname "$0")/main-window.png}
e2e_name=main-window
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-shot.XXXXXX") || exit 1
# shellcheck source=../tests/e2e/x_session.sh
. "$(dirname "$0")/../tests/e2e/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT

start_xvfb
# The backup on another file system where there is one, so that the verdict
# counts two disks.
backup=$work/f
[ -d /dev/shm ] && [ -w /dev/shm ] && backup=$(mktemp -d /dev/shm/tollivander-backup.XXXXXX)
trap 'stop_x_session; rm -rf "$work"; [ "$backup" = "$work/f" ] || rm -rf "$backup"' EXIT
card="$work/e/DCIM/100CANON"
mkdir -p "$work/c" "$work/d/Pictures/2026-12-24 Christmas" "$work/d/Pictures/2027-01-05 Wedding" \
    "$backup/Backup" "$card" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
# A wedding over two days, and a video, which has no Exif.
convert -size 640x480 plasma:fractal -quality 92 "$work/picture.jpg" 2>/dev/null || fail "convert"
for n in 0412 0413 0414 0415 0416 0417; do cp "$work/picture.jpg" "$card/IMG_$n.JPG"; done
exiftool -q -overwrite_original -DateTimeOriginal='2027:01:04 17:40:00' "$card"/IMG_041[234].JPG || fail "exiftool"
exiftool -q -overwrite_original -DateTimeOriginal='2027:01:05 11:02:00' "$card"/IMG_041[567].JPG || fail "exiftool"
head -c 900000 /dev/urandom >"$card/MVI_0418.MP4"
touch -d '2027-01-05 12:00' "$card/MVI_0418.MP4"
cat >"$work/config/kestu/Tollivander.conf" <<'CONF'
[General]
Path=d:\\Pictures\\2027-01-05 Wedding
Checked=d%3A\\Pictures\\2027-01-05%20Wedding, f%3A\\Backup
DayFolders=true
CONF
export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e;f=$backup"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
unset WAYLAND_DISPLAY QT_SCALE_FACTOR LANGUAGE LC_ALL LC_MESSAGES
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

"$bin" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for 40 "the window" one_main_window
window=$(main_windows)
timeout 20 xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key space
copied() { [ -f "$backup/Backup/2027-01-05/MVI_0418.MP4" ] && [ -f "$work/d/Pictures/2027-01-05 Wedding/2027-01-05/MVI_0418.MP4" ]; }
wait_for 40 "the copies" copied
wait_for 30 "the progress window to close" no_progress_window
rm -f "$work/last.rgb"
wait_for 30 "the window to be painted" settled
import -window "$window" -strip "$work/window.png" || fail "no screenshot"
close_with_escape "$window"
wait "$app_pid"
app_pid=

# Numbers on the parts, where the window's template puts them at this size,
# and what each one is, in a strip below.
width=$(identify -format '%w' "$work/window.png")
height=$(identify -format '%h' "$work/window.png")
draw=()
spot() {
    draw+=(-fill '#c0392b' -draw "circle $1,$2 $(($1 + 11)),$2" -fill white -annotate "+$(($1 - 5))+$(($2 + 6))" "$3")
}
spot $((width * 33 / 100)) $((height * 16 / 100)) 1
spot $((width * 40 / 100)) $((height * 17 / 100)) 2
spot $((width * 79 / 100)) $((height * 10 / 100)) 3
spot $((width * 49 / 100)) $((height * 90 / 100)) 4
spot $((width * 84 / 100)) $((height * 72 / 100)) 5
spot $((width * 49 / 100)) $((height * 96 / 100)) 6
convert "$work/window.png" -font DejaVu-Sans-Bold -pointsize 15 "${draw[@]}" "$work/spots.png" || fail "convert"
convert "$work/spots.png" -background white -gravity northwest -splice 0x0 \
    \( -size "${width}x92" xc:white -font DejaVu-Sans -pointsize 13 -fill black \
       -annotate +12+20 "1  The card: its folders, checked to copy            4  Where a Copy goes, and how to add a backup disk" \
       -annotate +12+44 "2  Copy (or Space)                                          5  The verdict: whether the card can be erased" \
       -annotate +12+68 "3  Where the pictures go: a folder, and a backup disk   6  Into a folder for each day the pictures were taken" \) \
    -append "$out" || fail "convert"
echo "main-window: $out"
