#!/bin/sh
# Builds Tollivander and runs every test twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer; and the copy engine's tests
# a third time, under ThreadSanitizer. Between the first two, as root, it
# runs the normal build's unit tests once more with TMPDIR on a tmpfs (which
# lists entries in another order than ext4); it makes the Debian package of the
# normal build and, as root, installs the package, runs the installed program
# and removes the package again. Safe to run again.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config libxxhash-dev libblkid-dev libexiv2-dev qt6-base-dev qt6-qpa-plugins fonts-dejavu-core \
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n \
    xvfb xauth xdotool x11-utils openbox imagemagick libimage-exiftool-perl dpkg-dev file desktop-file-utils appstream lintian dosfstools \
    dbus-daemon python3-dbusmock xxhash universal-ctags exfatprogs exfat-fuse ntfs-3g fuse3 python3-fusepy adwaita-qt6 \
    udisks2 udev policykit-1
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# The tests read the program's English texts; the German ones set their own
# language.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

echo "== normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== normal build, TMPDIR on a tmpfs"
tmpfs=$(mktemp -d)
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: mounting a tmpfs needs root"
elif ! mount -t tmpfs -o size=1g tmpfs "$tmpfs"; then
    echo "skipped: this system does not let a tmpfs be mounted"
else
    status=0
    (cd build && TMPDIR="$tmpfs" ctest --output-on-failure -j"$jobs" -E '^e2e_') || status=$?
    umount "$tmpfs"
    [ "$status" -eq 0 ] || { rmdir "$tmpfs"; exit "$status"; }
fi
rmdir "$tmpfs"

echo "== Debian package"
tests/e2e/debian_package.sh build

echo "== sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTOLLIVANDER_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "== thread sanitizer build: the copy engine's threads"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLLIVANDER_TSAN=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target tst_copyengine
(cd build-tsan && ctest --output-on-failure -R '^tst_copyengine$')
echo "All tests passed."
