# shellcheck shell=bash
# Sourced by the end-to-end scripts: failure reports, polling, an X server of
# their own, and the program's windows on it. The script sets e2e_name and
# work (a temporary folder it removes) before sourcing this, and app_pid and
# app_log while the program runs.

xvfb_pid=
app_pid=
app_log=/dev/null

fail() {
    echo "$e2e_name: FAIL: $*" >&2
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

# Ends the program and the X server, if still there.
stop_x_session() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}

# Starts Xvfb on the first free display and exports DISPLAY once it accepts
# clients. With no window manager, windows get the focus only when given it.
# Without -noreset the server starts over each time its last client leaves,
# and the program's next start can meet it half reset.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for 30 "Xvfb" display_known
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
}
display_known() { [ -s "$work/display" ] || { kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"; return 1; }; }

app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }

# Starts openbox on the display and waits until it manages windows and names a
# work area. The script sets wm_pid= first and ends it on its way out.
start_openbox() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for 30 "openbox" wm_running
}
wm_running() {
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start: $(cat "$work/openbox.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        && xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='
}

# Succeeds once two screenshots in a row are the same: the window is painted.
# Remove "$work/last.rgb" before waiting for a new picture.
raw_shot() { import -window root -depth 8 "rgb:$1" 2>/dev/null; }
settled() {
    raw_shot "$work/next.rgb" || return 1
    if [ -f "$work/last.rgb" ] && cmp -s "$work/last.rgb" "$work/next.rgb"; then
        return 0
    fi
    mv "$work/next.rgb" "$work/last.rgb"
    return 1
}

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
    app_gone && fail "the program ended early: $(cat "$app_log")"
    [ "$(main_windows | wc -l)" -eq 1 ]
}

no_progress_window() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Copying Files$' >/dev/null 2>&1; }

# The window's class, which a desktop entry's StartupWMClass has to match:
# the application's name, whatever the command is called.
check_window_class() {
    local class
    class=$(xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
    [ "$class" = Tollivander ] || fail "the window's class is '$class', not Tollivander: $(xprop -id "$1" WM_CLASS 2>&1)"
}

# close_with_escape WINDOW: focuses the window (the progress window had the
# focus last) and presses Esc until the program ends. Esc only ever closes, so
# pressing it again is harmless should the first press meet the end of a copy.
close_with_escape() {
    local end=$((SECONDS + 30)) next=0
    until app_gone; do
        [ "$SECONDS" -lt "$end" ] || fail "the program did not end after Esc"
        if [ "$SECONDS" -ge "$next" ]; then
            timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null && xdotool key Escape
            next=$((SECONDS + 3))
        fi
        sleep 0.1
    done
}

# copy_and_close WHAT TEST: in the program's one main window, Space copies
# until TEST succeeds, with no other window (a message box) left open; Esc
# then closes it, and it ends with status 0.
copy_and_close() {
    local what=$1 test=$2 window status
    wait_for 40 "the window titled Tollivander ($what)" one_main_window
    window=$(main_windows)
    check_window_class "$window"
    # The Copy button has the keyboard focus inside the window.
    timeout 20 xdotool windowfocus --sync "$window" || fail "could not focus the window ($what)"
    xdotool key space
    wait_for 40 "the copies ($what)" "$test"
    wait_for 30 "the progress window to close ($what)" no_progress_window
    # A search can come back empty while some other window is being
    # destroyed, so the count is asked again for a moment; a message box
    # stays, and fails it.
    local end=$((SECONDS + 5))
    until one_main_window; do
        [ "$SECONDS" -lt "$end" ] || fail "not one window titled Tollivander after the copy ($what):
$(windows_report)
$(cat "$app_log")"
        sleep 0.1
    done
    close_with_escape "$window"
    wait "$app_pid"
    status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status ($what): $(cat "$app_log")"
}
