#!/bin/bash
# Where the pictures go, on the real program in its own X server at 150%
# scale, driven only through real input events: the line under the
# destination tree names the checked destination before any copy (a
# screenshot in each language, to be looked at); New Folder in the checked
# Pictures, named by typing, takes the check, and Copy writes into it; the
# next start opens on it, selected and checked. With the box "Into a folder
# for each day" checked, JPEGs taken on two days (dated with exiftool) and a
# video without Exif go into the folders of their days, byte for byte, and
# the verdict says the card can be erased (read off the desktop notification
# of a stand-in service); the box is remembered.
#
# Usage: destination_folders.sh path/to/tollivander screenshot-folder
set -u

bin=${1:?usage: destination_folders.sh path/to/tollivander screenshot-folder}
shots=${2:?usage: destination_folders.sh path/to/tollivander screenshot-folder}
for tool in Xvfb xdotool xprop import cmp convert exiftool dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "destination_folders: $tool is missing" >&2; exit 1; }
done
mkdir -p "$shots" || exit 1

e2e_name=destination_folders
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-dest.XXXXXX") || exit 1
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
bus_pid=
mock_pid=
trap 'stop_x_session; [ -n "$mock_pid" ] && kill "$mock_pid"; [ -n "$bus_pid" ] && kill "$bus_pid"; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

start_xvfb

mkdir -p "$work/c" "$work/d/Pictures" "$work/e/DCIM/100PHOTO" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
head -c 70000 /dev/urandom >"$work/e/DCIM/100PHOTO/P1000001.JPG"
head -c 4096 /dev/urandom >"$work/e/DCIM/100PHOTO/P1000002.JPG"
conf="$work/config/kestu/Tollivander.conf"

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

shot() {
    rm -f "$work/last.rgb"
    wait_for 30 "the screen to settle ($1)" settled
    import -window root -strip "$shots/$1.png" || fail "no screenshot $1"
}

# start LANG: the program on the remembered destination, its window focused.
start() {
    app_log="$work/app-$1.log"
    LANG=$1 "$bin" >"$app_log" 2>&1 &
    app_pid=$!
    wait_for 40 "the window ($1)" one_main_window
    window=$(main_windows)
    timeout 20 xdotool windowfocus --sync "$window" || fail "could not focus the window ($1)"
}

finish() {
    close_with_escape "$window"
    wait "$app_pid" || fail "the program ended with status $? ($1): $(cat "$app_log")"
    app_pid=
}

# The line under the destination tree before any copy, in every language.
for lang in C.UTF-8 de_DE.UTF-8 fr_FR.UTF-8 es_ES.UTF-8; do
    printf '[General]\nPath=d:\\\\Pictures\n' >"$conf"
    start "$lang"
    shot "destination-hint-${lang%%.*}"
    finish "$lang"
done
echo "destination_folders: the line under the destination tree shot in four languages"

# New Folder in the checked Pictures: Tab from Copy to the destination tree,
# on Pictures, the menu key, N for New Folder, a name typed, Enter.
printf '[General]\nPath=d:\\\\Pictures\n' >"$conf"
start C.UTF-8
xdotool key Tab Menu
menu_open() { [ "$(xdotool search --all --onlyvisible --pid "$app_pid" --name '' 2>/dev/null | wc -l)" -gt 1 ]; }
wait_for 20 "the item menu" menu_open
xdotool key n
wait_for 20 "the new folder" test -d "$work/d/Pictures/New Folder"
# The edit opens with the whole name selected: what is typed replaces it.
xdotool type --delay 20 "2027-01-05 Wedding"
xdotool key Return
dest="$work/d/Pictures/2027-01-05 Wedding"
wait_for 20 "the rename" test -d "$dest"
shot "destination-new-folder"
# Back to Copy, and Space.
xdotool key shift+Tab space
copied() {
    cmp -s "$work/e/DCIM/100PHOTO/P1000001.JPG" "$dest/P1000001.JPG" \
        && cmp -s "$work/e/DCIM/100PHOTO/P1000002.JPG" "$dest/P1000002.JPG"
}
wait_for 40 "the copies in the new folder" copied
wait_for 30 "the progress window to close" no_progress_window
[ -z "$(find "$work/d/Pictures" -maxdepth 1 -type f)" ] || fail "files beside the new folder: $(ls -A "$work/d/Pictures")"
finish C.UTF-8
grep -q '^Path=d:\\\\Pictures\\\\2027-01-05 Wedding$' "$conf" \
    || fail "the settings do not name the new folder: $(cat "$conf")"
grep -q '^Checked=d%3A\\\\Pictures\\\\2027-01-05%20Wedding$' "$conf" || fail "the new folder is not stored checked: $(cat "$conf")"
echo "destination_folders: New Folder took the check and Copy wrote into it"

# --- a folder for each day
python=
for candidate in /usr/bin/python3 "$(command -v python3)"; do
    "$candidate" -c 'import dbusmock' 2>/dev/null && { python=$candidate; break; }
done
[ -n "$python" ] || fail "python3-dbusmock is missing"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
bus_pid=$!
bus_known() { [ -s "$work/bus.address" ] || { kill -0 "$bus_pid" 2>/dev/null || fail "dbus-daemon did not start"; return 1; }; }
wait_for 30 "the session bus" bus_known
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
"$python" -m dbusmock --template notification_daemon -l "$work/notifications.log" >"$work/mock.log" 2>&1 &
mock_pid=$!
service_there() { grep -q org.freedesktop.Notifications <(dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null); }
wait_for 30 "the notification service" service_there

card="$work/e/DCIM/100PHOTO"
rm -f "$card"/*
convert -size 64x48 xc:gray60 "$work/plain.jpg" || fail "convert"
for n in 1 2 3; do cp "$work/plain.jpg" "$card/P100000$n.JPG"; done
exiftool -q -overwrite_original -DateTimeOriginal='2026:12:30 18:05:00' "$card/P1000001.JPG" || fail "exiftool"
exiftool -q -overwrite_original -DateTimeOriginal='2026:12:31 09:30:00' "$card/P1000002.JPG" "$card/P1000003.JPG" || fail "exiftool"
head -c 200000 /dev/urandom >"$card/MVI_0004.MOV"
touch -d '2026-12-29 12:00' "$card/MVI_0004.MOV"
days="$work/d/Pictures/Days"
mkdir -p "$days"
printf '[General]\nPath=d:\\\\Pictures\\\\Days\n' >"$conf"
start C.UTF-8
# To the day box, past the destination tree; it is checked with Space; back
# to Copy, and Space.
xdotool key Tab Tab space shift+Tab shift+Tab space
in_days() {
    cmp -s "$card/P1000001.JPG" "$days/2026-12-30/P1000001.JPG" \
        && cmp -s "$card/P1000002.JPG" "$days/2026-12-31/P1000002.JPG" \
        && cmp -s "$card/P1000003.JPG" "$days/2026-12-31/P1000003.JPG" \
        && cmp -s "$card/MVI_0004.MOV" "$days/2026-12-29/MVI_0004.MOV"
}
wait_for 40 "the copies in the day folders" in_days
wait_for 30 "the progress window to close" no_progress_window
told() { grep -q 'The card can be erased.' "$work/notifications.log"; }
wait_for 30 "the verdict" told
grep -q '2026-12-29.*2026-12-30.*2026-12-31' "$work/notifications.log" \
    || fail "the verdict does not name the day folders: $(cat "$work/notifications.log")"
shot "destination-day-folders"
[ "$(ls -A "$days")" = "$(printf '%s\n' 2026-12-29 2026-12-30 2026-12-31)" ] \
    || fail "more than the day folders in the destination: $(ls -A "$days")"
finish C.UTF-8
grep -q '^DayFolders=true$' "$conf" || fail "the day box is not remembered: $(cat "$conf")"
echo "destination_folders: the card went into a folder for each day, and the card can be erased"
echo "destination_folders: PASS"
