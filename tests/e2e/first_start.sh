#!/bin/bash
# A fresh installation's first start, as a user other than root would meet
# it: a new account with nothing remembered, a card mounted where the desktop
# mounts cards, and the program started on it as the desktop starts it (the
# card's file:// URI). Space copies the card into ~/Pictures with no message,
# and Esc remembers ~/Pictures. Needs root, for the account and the mount.
#
# Usage: first_start.sh path/to/tollivander
set -u

bin=${1:?usage: first_start.sh path/to/tollivander}
if [ "$(id -u)" -ne 0 ]; then
    echo "first_start: SKIP: making a user account and mounting a card take root, and this runs as $(id -un)"
    exit 0
fi
for tool in Xvfb xdotool xprop cmp useradd userdel setpriv mount; do
    command -v "$tool" >/dev/null || { echo "first_start: $tool is missing" >&2; exit 1; }
done

e2e_name=first_start
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-first.XXXXXX") || exit 1
chmod 755 "$work"
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
user=tv-first-$$
media=/media/$user
card=$media/CARD
user_made=
card_mounted=

cleanup() {
    stop_x_session
    [ -n "$card_mounted" ] && umount "$card"
    [ -d "$card" ] && rmdir "$card" "$media"
    [ -n "$user_made" ] && userdel "$user"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- the user: a new account, and the pictures folder that a desktop session
# makes at its first login (xdg-user-dirs)
home=$work/home
useradd --home-dir "$home" --create-home --shell /usr/sbin/nologin --user-group "$user" \
    || fail "cannot make the user $user"
user_made=yes
install -d -o "$user" -g "$user" -m 755 "$home/Pictures" || fail "cannot make $home/Pictures"
runtime=$work/runtime
install -d -o "$user" -g "$user" -m 700 "$runtime" || fail "cannot make $runtime"

# --- the card, mounted as the desktop mounts one for the user
mkdir -p "$card" || fail "cannot make $card"
mount -t tmpfs -o size=4m,mode=755 tollivander-card "$card" || {
    echo "first_start: SKIP: this system does not let a file system be mounted"
    exit 0
}
card_mounted=yes
mkdir -p "$card/DCIM/100PHOTO" "$card/DCIM/101PHOTO"
head -c 50000 /dev/urandom >"$card/DCIM/100PHOTO/IMG_0001.JPG"
head -c 3000 /dev/urandom >"$card/DCIM/100PHOTO/IMG_0002.JPG"
head -c 7000 /dev/urandom >"$card/DCIM/101PHOTO/IMG_0101.JPG"
names=$(printf '%s\n' IMG_0001.JPG IMG_0002.JPG IMG_0101.JPG)

all_in_pictures() {
    [ "$(ls -A "$home/Pictures")" = "$names" ] || return 1
    cmp -s "$card/DCIM/100PHOTO/IMG_0001.JPG" "$home/Pictures/IMG_0001.JPG" \
        && cmp -s "$card/DCIM/100PHOTO/IMG_0002.JPG" "$home/Pictures/IMG_0002.JPG" \
        && cmp -s "$card/DCIM/101PHOTO/IMG_0101.JPG" "$home/Pictures/IMG_0101.JPG"
}

start_xvfb
app_log=$work/app.log
: >"$app_log"
chown "$user:" "$app_log"
# As the user, in the environment a desktop session gives: no settings, no
# pinned drives, the real mount table. setpriv keeps the process id, which
# the windows are found by.
setpriv --reuid="$user" --regid="$user" --init-groups \
    env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    LANG=C.UTF-8 "$bin" "file://$card" >"$app_log" 2>&1 &
app_pid=$!
copy_and_close "first start as $user" all_in_pictures

[ -z "$(find "$home/Pictures" ! -user "$user")" ] || fail "copies in ~/Pictures not owned by $user"
[ ! -s "$app_log" ] || fail "the program wrote: $(cat "$app_log")"
stored=$(sed -n 's/^Path=//p' "$home/.config/kestu/Tollivander.conf" 2>/dev/null)
case "$stored" in
    'c:\\'*'\\home\\Pictures') ;;
    *) fail "closing stored '$stored' instead of the item path of ~/Pictures" ;;
esac
echo "first_start: as $user, the first copy of the card landed in ~/Pictures with no message, and closing remembered it"
echo "first_start: PASS"
