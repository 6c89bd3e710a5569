#!/bin/bash
# A card slower than the disk, for bench_copy: an ext4 image on a loop device
# whose reads the block-I/O cgroup holds to a given rate, then bench_copy run
# cold from it inside that cgroup. Root only; everything is undone on exit.
#
# Usage: slow_card.sh path/to/bench_copy [MB_PER_SECOND] [bench_copy options...]
#
# SLOW_CARD_MEMORY_MB=N also holds the benchmark to N MB of memory (a memory
# cgroup), too little to keep the card's files in the page cache: a second
# read of the card then reads the card again, as with a real one.
set -eu
bench=${1:?usage: slow_card.sh path/to/bench_copy [MB_PER_SECOND] [options...]}
shift
rate=${1:-40}
[ $# -gt 0 ] && shift
[ "$(id -u)" -eq 0 ] || { echo "slow_card: root is needed for the loop device and the cgroup" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/slow-card.XXXXXX")
loop=
group=/sys/fs/cgroup/blkio/tollivander-slow-card-$$
memgroup=
cleanup() {
    if [ -n "$memgroup" ] && [ -d "$memgroup" ]; then
        echo $$ >"$(dirname "$memgroup")/cgroup.procs"
        rmdir "$memgroup" 2>/dev/null
    fi
    mountpoint -q "$work/card" && umount "$work/card"
    [ -n "$loop" ] && losetup -d "$loop"
    [ -d "$group" ] && rmdir "$group" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/card" "$work/disk"
truncate -s 2G "$work/card.img"
mkfs.ext4 -q -m 0 "$work/card.img"
# Direct I/O keeps the image's own pages out of the cache, so a dropped cache
# means the card is read anew.
loop=$(losetup --find --show --direct-io=on "$work/card.img")
mount "$loop" "$work/card"

if [ -d /sys/fs/cgroup/blkio ]; then
    mkdir "$group"
    echo "$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ') $((rate * 1000 * 1000))" >"$group/blkio.throttle.read_bps_device"
    echo $$ >"$group/cgroup.procs"
elif [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    group=/sys/fs/cgroup/tollivander-slow-card-$$
    mkdir "$group"
    echo "$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ') rbps=$((rate * 1000 * 1000))" >"$group/io.max"
    echo $$ >"$group/cgroup.procs"
else
    echo "slow_card: no block-I/O cgroup to slow the card with" >&2
    exit 2
fi
if [ -n "${SLOW_CARD_MEMORY_MB:-}" ]; then
    if [ -d /sys/fs/cgroup/memory ]; then
        memgroup=/sys/fs/cgroup/memory/tollivander-slow-card-$$
        mkdir "$memgroup"
        echo $((SLOW_CARD_MEMORY_MB * 1024 * 1024)) >"$memgroup/memory.limit_in_bytes"
        echo $$ >"$memgroup/cgroup.procs"
    else
        # One hierarchy: the group that slows the card holds the memory too.
        echo $((SLOW_CARD_MEMORY_MB * 1024 * 1024)) >"$group/memory.max"
    fi
    echo "memory held to $SLOW_CARD_MEMORY_MB MB"
fi
echo "card: $loop, reads held to $rate MB/s; disk: $work/disk"
status=0
"$bench" --card "$work/card" --dir "$work/disk" --cold "$@" || status=$?
echo $$ >"$(dirname "$group")/cgroup.procs"
exit $status
