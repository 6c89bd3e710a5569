#!/bin/bash
# The verdict with its Eject button on the real program under X: a card (a
# tmpfs mounted for it) copied with Space, then ejected with the button's
# key, against the UDisks2 stand-in on a private system bus, which unmounts
# it. Plain, at 150% scale, in German, and in French and Spanish at 150%;
# each case leaves two screenshots in the screenshot folder: the verdict with
# the button, and after the eject.
# Then, at 150% scale in English and in German, what the verdict says when
# the reader does not eject the card, when the system's table mounted it and
# the user may not unmount it, and when it stays mounted at a second point.
# Needs root, to mount the card; ends with 77 (skipped) without.
#
# Usage: eject_shots.sh path/to/Tollivander screenshot-folder
set -u

bin=${1:?usage: eject_shots.sh path/to/Tollivander screenshot-folder}
shots=${2:?usage: eject_shots.sh path/to/Tollivander screenshot-folder}
mock="$(cd "$(dirname "$0")/.." && pwd)/udisks2_mock.py"
for tool in Xvfb xdotool xprop import cmp dbus-daemon python3 mountpoint; do
    command -v "$tool" >/dev/null || { echo "eject_shots: $tool is missing" >&2; exit 1; }
done
if [ "$(id -u)" -ne 0 ]; then
    echo "eject_shots: mounting the card needs root: skipped"
    exit 77
fi
# Debian installs python3-dbusmock for the system's python3, which need not be
# the first on the search path.
python=
for candidate in /usr/bin/python3 "$(command -v python3)"; do
    "$candidate" -c 'import dbusmock' 2>/dev/null && { python=$candidate; break; }
done
[ -n "$python" ] || { echo "eject_shots: python3-dbusmock is missing" >&2; exit 1; }
mkdir -p "$shots" || exit 1

e2e_name=eject_shots
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-eject.XXXXXX") || exit 1
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
bus_pid=
mock_pid=
cleanup() {
    stop_x_session
    [ -n "$mock_pid" ] && kill -TERM "$mock_pid" 2>/dev/null && wait "$mock_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill -TERM "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    mountpoint -q "$work/second" && umount "$work/second"
    mountpoint -q "$work/e" && umount "$work/e"
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

start_xvfb

# --- the system bus of this run, with nothing on it that could start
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
bus_known() { [ -s "$work/bus.address" ] || { kill -0 "$bus_pid" 2>/dev/null || fail "dbus-daemon did not start: $(cat "$work/bus.log")"; return 1; }; }
wait_for 30 "the system bus" bus_known
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/bus.address")
export DBUS_SYSTEM_BUS_ADDRESS

mkdir -p "$work/c" "$work/d/Pictures/2026" "$work/e" "$work/second" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e"
export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR LANGUAGE LC_ALL LC_MESSAGES
# No session bus: without this libdbus tries to launch one on the X display.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

no_progress_window() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Copying Files$' >/dev/null 2>&1; }
copied() { [ -f "$work/d/Pictures/2026/P1000002.JPG" ]; }
ejected() { ! mountpoint -q "$work/e"; }
unmount_asked() {
    dbus-send --system --print-reply --dest=org.freedesktop.UDisks2 /org/freedesktop/UDisks2 \
        org.kestu.Test.Calls 2>/dev/null | grep -q '"Unmount"'
}
udisks_there() { grep -q "org.freedesktop.UDisks2" <(dbus-send --system --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null); }

shoot() {
    rm -f "$work/last.rgb"
    wait_for 30 "the window to be painted ($1)" settled
    import -window "$window" -strip "$shots/$1.png" || fail "no screenshot ($1)"
}

# run_case NAME KEY [CARD [UNTIL]]: the card copied and ejected with the
# button's key; CARD is more of the stand-in's card (JSON members), UNTIL what
# shows the eject has ended: the card unmounted (the default), or the stand-in
# asked to unmount it.
run_case() {
    local case=$1 key=$2 card=${3:-} until=${4:-ejected}
    rm -rf "$work/d/Pictures/2026"/*
    mount -t tmpfs -o size=8m card "$work/e" || fail "cannot mount the card"
    mkdir -p "$work/e/DCIM/100PHOTO"
    head -c 70000 /dev/urandom >"$work/e/DCIM/100PHOTO/P1000001.JPG"
    head -c 4096 /dev/urandom >"$work/e/DCIM/100PHOTO/P1000002.JPG"
    case $card in
        *second*) mount --bind "$work/e" "$work/second" || fail "cannot mount the card a second time" ;;
    esac
    printf '[General]\nPath=d:\\\\Pictures\\\\2026\n' >"$work/config/kestu/Tollivander.conf"
    "$python" -m dbusmock --template "$mock" --parameters \
        "{\"volumes\": [{\"block\": \"sdc1\", \"device\": \"/dev/sdc1\", \"mount_point\": \"$work/e\", \"drive\": \"Card_Reader\", \"can_power_off\": true, \"umount\": true${card:+, $card}}]}" \
        >"$work/mock.log" 2>&1 &
    mock_pid=$!
    wait_for 30 "the UDisks2 stand-in" udisks_there

    app_log="$work/$case.log"
    "$bin" >"$app_log" 2>&1 &
    app_pid=$!
    wait_for 40 "the window titled Tollivander ($case)" one_window
    window=$(main_windows)
    timeout 20 xdotool windowfocus --sync "$window" || fail "could not focus the window ($case)"
    xdotool key space
    wait_for 40 "the copy ($case)" copied
    wait_for 30 "the progress window to close ($case)" no_progress_window
    shoot "eject-$case"
    timeout 20 xdotool windowfocus --sync "$window" || fail "could not focus the window ($case)"
    xdotool key "$key"
    wait_for 30 "the eject to end ($case)" "$until"
    shoot "eject-$case-ejected"

    local end=$((SECONDS + 30)) next=0
    until app_gone; do
        [ "$SECONDS" -lt "$end" ] || fail "the program did not end after Esc ($case)"
        if [ "$SECONDS" -ge "$next" ]; then
            timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key Escape
            next=$((SECONDS + 3))
        fi
        sleep 0.1
    done
    wait "$app_pid" || fail "the program ended with status $? ($case): $(cat "$app_log")"
    app_pid=
    kill -TERM "$mock_pid" && wait "$mock_pid" 2>/dev/null
    mock_pid=
    mountpoint -q "$work/second" && umount "$work/second"
    mountpoint -q "$work/e" && umount "$work/e"
    echo "eject_shots: $case: copied, ejected"
}
one_window() {
    app_gone && fail "the program ended early: $(cat "$app_log")"
    [ "$(main_windows | wc -l)" -eq 1 ]
}

export LANG=C.UTF-8
run_case plain alt+e
export QT_SCALE_FACTOR=1.5
run_case scale-150 alt+e
unset QT_SCALE_FACTOR
export LANG=de_DE.UTF-8
run_case de alt+w
export QT_SCALE_FACTOR=1.5
export LANG=fr_FR.UTF-8
run_case fr-scale-150 alt+j
export LANG=es_ES.UTF-8
run_case es-scale-150 alt+e
unset QT_SCALE_FACTOR

not_ejected='"eject_error": "org.freedesktop.UDisks2.Error.Failed"'
fstab='"unmount_error": "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "fstab": true'
still_mounted="\"mount_points\": [\"$work/second\"], \"umount\": \"pretend\""
export QT_SCALE_FACTOR=1.5
for lang in en de; do
    if [ "$lang" = de ]; then export LANG=de_DE.UTF-8; key=alt+w; else export LANG=C.UTF-8; key=alt+e; fi
    run_case "not-ejected-150-$lang" "$key" "$not_ejected"
    run_case "fstab-150-$lang" "$key" "$fstab" unmount_asked
    run_case "still-mounted-150-$lang" "$key" "$still_mounted" unmount_asked
done
unset QT_SCALE_FACTOR

echo "eject_shots: screenshots in $shots"
echo "eject_shots: PASS"
