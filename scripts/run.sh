#!/bin/sh
# Builds Tollivander and starts it. Safe to run again.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config libxxhash-dev libblkid-dev libexiv2-dev qt6-base-dev qt6-qpa-plugins fonts-dejavu-core \
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tollivander is built (build/src/tollivander) but cannot start: no graphical display" >&2
    echo "is set (DISPLAY and WAYLAND_DISPLAY are empty). Run this from a desktop session." >&2
    exit 1
fi
exec build/src/tollivander "$@"
