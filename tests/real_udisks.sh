#!/bin/bash
# Runs a test program against the real udisksd: in a mount namespace of its
# own, with a system bus of its own (dbus-daemon with its own configuration),
# and systemd-udevd, polkitd and udisksd on it, so that what they mount and
# unmount is seen by this run alone. /run, /media and udev's folders of links
# in /dev (disk, block, char) are fresh there, so that other tests never see
# the links udevd makes; exFAT is mounted through its FUSE program, as many
# systems mount it.
# Ends with 77 (skipped), saying why, where root, a package or the namespace
# is missing.
#
# Usage: real_udisks.sh test-program [test arguments...]
set -u

test_program=${1:?usage: real_udisks.sh test-program [test arguments...]}
skip() { echo "real_udisks: skipped: $*"; exit 77; }

if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || skip "the namespace, loop devices and mounts need root"
    for tool in unshare dbus-daemon dbus-send udisksctl losetup mkfs.ext4 mkfs.exfat mount.exfat-fuse udevadm; do
        command -v "$tool" >/dev/null || skip "$tool is missing (Debian packages udisks2, udev, dbus-daemon, exfatprogs, exfat-fuse)"
    done
    for daemon in /usr/libexec/udisks2/udisksd /lib/systemd/systemd-udevd; do
        [ -x "$daemon" ] || skip "$daemon is missing (Debian packages udisks2, udev)"
    done
    # A process namespace too: whatever is left in it ends with it, and with
    # it the mounts that hold this run's loop devices.
    namespace=(unshare --mount --propagation private --pid --fork --mount-proc)
    "${namespace[@]}" true 2>/dev/null || skip "this system does not let a mount and process namespace be made"
    work=$(mktemp -d "${TMPDIR:-/tmp}/tollivander-udisks.XXXXXX") || exit 1
    # polkitd leaves root for a user of its own, and must still reach the bus.
    chmod 755 "$work"
    # udevd's links to devices go into folders of /dev that this run makes
    # its own; /dev itself is the whole system's. Those it had to make are
    # taken away again, unless another run still has them.
    made=()
    for folder in /dev/disk /dev/block /dev/char; do
        [ -e "$folder" ] || { mkdir "$folder" 2>/dev/null && made+=("$folder"); }
    done
    "${namespace[@]}" "$0" --inside "$work" "$@"
    status=$?
    [ "${#made[@]}" -eq 0 ] || rmdir "${made[@]}" 2>/dev/null
    # Loop devices are the whole system's: none of this run's is left.
    for image in "$work"/*.img; do
        [ -e "$image" ] || continue
        losetup -j "$image" -O NAME --noheadings 2>/dev/null | xargs -r -n1 losetup -d 2>/dev/null
    done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
    exit "$status"
fi

# --- inside the namespace
work=$2
test_program=$3
shift 3
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
started() { pids+=("$!"); }
logs() { tail -n 20 "$work"/*.log 2>/dev/null; }

mount -t tmpfs -o mode=755 tollivander-run /run || skip "cannot mount a tmpfs on /run"
mount -t tmpfs -o mode=755 tollivander-media /media || skip "cannot mount a tmpfs on /media"
mkdir -p /run/udev /run/mount /run/udisks2
for folder in /dev/disk /dev/block /dev/char; do
    mount -t tmpfs -o mode=755 tollivander-dev "$folder" || skip "cannot mount a tmpfs on $folder"
done
# exFAT through FUSE: mount(8) takes mount.exfat from /sbin.
mkdir -p "$work/sbin"
ln -s /usr/sbin/mount.exfat-fuse "$work/sbin/mount.exfat"
mount -t overlay tollivander-sbin -o "lowerdir=$work/sbin:/usr/sbin" /usr/sbin \
    || skip "cannot lay mount.exfat over /usr/sbin (overlay)"

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
started
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
on_bus() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null | grep -q "\"$1\""
}
wait_until() {
    local what=$1 end=$((SECONDS + 30))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || { logs; skip "$what did not start"; }
        sleep 0.1
    done
}
wait_until "dbus-daemon" on_bus org.freedesktop.DBus
/lib/systemd/systemd-udevd >"$work/udevd.log" 2>&1 &
started
wait_until "systemd-udevd" test -S /run/udev/control
if [ -x /usr/lib/polkit-1/polkitd ]; then
    /usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
    started
    wait_until "polkitd" on_bus org.freedesktop.PolicyKit1
fi
/usr/libexec/udisks2/udisksd >"$work/udisksd.log" 2>&1 &
started
wait_until "udisksd" on_bus org.freedesktop.UDisks2

# The card images go there, so that their loop devices are found afterwards.
export TOLLIVANDER_TEST_REAL_UDISKS="$work"
"$test_program" "$@"
status=$?
[ "$status" -eq 0 ] || logs
exit "$status"
