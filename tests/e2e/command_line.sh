#!/bin/bash
# The real program's command line, with no display: --help, -h and --version
# print and end with status 0, an unknown option prints the usage on standard
# error and ends with status 2, all before any window is looked for, in the
# user's language.
#
# Usage: command_line.sh path/to/tollivander version
set -u

bin=${1:?usage: command_line.sh path/to/tollivander version}
version=${2:?usage: command_line.sh path/to/tollivander version}
# English, whatever the caller's language; German is asked for below.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-cli.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

fail() {
    echo "command_line: FAIL: $*" >&2
    exit 1
}

# run EXPECTED-STATUS ARGUMENT...: runs the program with no display; its
# output is in $work/out and $work/err.
run() {
    local expected=$1 status
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" "$@" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq "$expected" ] || fail "tollivander $* ended with status $status instead of $expected:
$(cat "$work/out" "$work/err")"
}

for option in --help -h; do
    run 0 "$option"
    [ "$(head -n1 "$work/out")" = "Usage: tollivander [options] [card...]" ] \
        || fail "tollivander $option printed: $(cat "$work/out")"
    grep -q -- '--version' "$work/out" || fail "tollivander $option does not list --version"
    [ ! -s "$work/err" ] || fail "tollivander $option wrote to standard error: $(cat "$work/err")"
done

run 0 --version
[ "$(head -n1 "$work/out")" = "Tollivander $version" ] || fail "tollivander --version printed: $(cat "$work/out")"
grep -q 'GNU GPL version 3 or later' "$work/out" || fail "tollivander --version names no licence"
[ ! -s "$work/err" ] || fail "tollivander --version wrote to standard error: $(cat "$work/err")"

run 2 --bogus
[ ! -s "$work/out" ] || fail "tollivander --bogus wrote to standard output: $(cat "$work/out")"
grep -q "Unknown option 'bogus'" "$work/err" && grep -q '^Usage: tollivander' "$work/err" \
    || fail "tollivander --bogus printed no usage on standard error: $(cat "$work/err")"

# Without an option, the program wants a display and says so.
run 1
grep -q 'needs a graphical display' "$work/err" || fail "without a display: $(cat "$work/err")"

# In the user's language, Qt's own words too.
LANG=de_DE.UTF-8 run 0 --help
[ "$(head -n1 "$work/out")" = "Aufruf: tollivander [Optionen] [Karte...]" ] && grep -qx 'Optionen:' "$work/out" \
    || fail "tollivander --help under LANG=de_DE.UTF-8 printed: $(cat "$work/out")"
LANG=de_DE.UTF-8 run 2 --bogus
grep -q "Unbekannte Option 'bogus'" "$work/err" \
    || fail "tollivander --bogus under LANG=de_DE.UTF-8 printed: $(cat "$work/err")"
echo "command_line: PASS"
