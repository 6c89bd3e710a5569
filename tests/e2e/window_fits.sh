#!/bin/bash
# The main window on a laptop's 1280x800 screen under a window manager: at
# 150% scale, with a 16 pt font, and with both, it opens whole on the screen,
# its title bar included. Each start leaves two screenshots named after the
# case in the screenshot folder: the screen, and the window alone.
#
# Usage: window_fits.sh path/to/Tollivander screenshot-folder
set -u

bin=${1:?usage: window_fits.sh path/to/Tollivander screenshot-folder}
shots=${2:?usage: window_fits.sh path/to/Tollivander screenshot-folder}
for tool in Xvfb openbox xdotool xprop import cmp; do
    command -v "$tool" >/dev/null || { echo "window_fits: $tool is missing" >&2; exit 1; }
done
mkdir -p "$shots" || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-fits.XXXXXX") || exit 1
e2e_name=window_fits
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
wm_pid=

cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill -TERM "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

screen_width=1280
screen_height=800

# --- the X server and a window manager that frames windows and keeps a work area
Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 30 "Xvfb" display_known
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

mkdir -p "$work/c" "$work/d/Pictures/2025" "$work/d/Pictures/2026" "$work/d/Documents" \
    "$work/e/DCIM/100PHOTO" "$work/e/DCIM/101PHOTO" "$work/e/MISC" "$work/config/kestu" "$work/runtime"
chmod 700 "$work/runtime"
printf '[General]\nPath=d:\\\\Pictures\\\\2026\n' >"$work/config/kestu/Tollivander.conf"

export TOLLIVANDER_DRIVES="c=$work/c;d=$work/d;e=$work/e"
export XDG_CONFIG_HOME="$work/config"
# The copy record and the journal of unfinished copies go here, not to the
# state folder of the one who runs the tests.
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME KDE_SESSION_VERSION
# No session bus: without this libdbus tries to launch one on the X display.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

start_openbox

# The work area's left, top, width and height.
read -r area_x area_y area_w area_h < <(xprop -root -notype _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)
[ -n "${area_h:-}" ] || fail "openbox names no work area"

main_window() { xdotool search --onlyvisible --pid "$app_pid" --name '^Tollivander$' 2>/dev/null | head -n1; }
framed() {
    app_gone && fail "the program ended early ($case): $(cat "$work/$case.log")"
    window=$(main_window)
    [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

shrunk() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
    [ "$WIDTH" -lt 758 ] && [ "$HEIGHT" -lt 567 ] && [ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -gt 100 ]
}

# run_case NAME: starts the program with the environment the caller set, checks
# that the framed window lies inside the work area and takes the screenshot.
run_case() {
    case=$1
    "$bin" >"$work/$case.log" 2>&1 &
    app_pid=$!
    wait_for 40 "the framed window ($case)" framed

    local x y width height left right top bottom
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    x=$X y=$Y width=$WIDTH height=$HEIGHT
    read -r left right top bottom < <(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    local frame="$((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom))"
    echo "window_fits: $case: window ${width}x${height} at $x,$y, with its frame $frame, work area ${area_w}x${area_h} at $area_x,$area_y"
    [ $((x - left)) -ge "$area_x" ] && [ $((y - top)) -ge "$area_y" ] \
        && [ $((x + width + right)) -le $((area_x + area_w)) ] && [ $((y + height + bottom)) -le $((area_y + area_h)) ] \
        || fail "$case: the window with its frame ($frame) is not inside the work area"
    [ "$top" -gt 0 ] || fail "$case: the window has no title bar"

    rm -f "$work/last.rgb"
    wait_for 30 "the window to be painted ($case)" settled
    import -window root -strip "$shots/$case.png" || fail "$case: no screenshot"
    import -window "$window" -strip "$shots/$case-window.png" || fail "$case: no screenshot of the window"

    if [ "$case" = plain ]; then
        # Shrunk by the window manager as far as the window lets it.
        xdotool windowsize "$window" 100 100
        wait_for 30 "the window to shrink ($case)" shrunk
        rm -f "$work/last.rgb"
        wait_for 30 "the shrunk window to be painted ($case)" settled
        import -window "$window" -strip "$shots/$case-smallest-window.png" || fail "$case: no screenshot"
    fi

    # Esc to the focused window, again while the program runs: a key sent
    # before the window took the focus reaches nobody.
    local end=$((SECONDS + 30)) next=0
    until app_gone; do
        [ "$SECONDS" -lt "$end" ] || fail "timed out after 30s waiting for the program to end after Esc ($case)"
        if [ "$SECONDS" -ge "$next" ]; then
            timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key Escape
            next=$((SECONDS + 3))
        fi
        sleep 0.1
    done
    wait "$app_pid" || fail "$case: the program ended with status $?: $(cat "$work/$case.log")"
    app_pid=
}

run_case plain

export QT_SCALE_FACTOR=1.5
run_case scale-150

# A desktop that names a 16 pt font, as KDE's settings do.
unset QT_SCALE_FACTOR
export QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5
printf '[General]\nfont=DejaVu Sans,16,-1,5,50,0,0,0,0,0\n' >"$work/config/kdeglobals"
run_case font-16pt

export QT_SCALE_FACTOR=1.5
run_case scale-150-font-16pt

echo "window_fits: screenshots in $shots"
echo "window_fits: PASS"
