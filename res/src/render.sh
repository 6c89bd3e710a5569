#!/bin/sh
# Regenerate every PNG under res/ from the SVG sources in res/src/.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Application icon (IDR_MAINFRAME): keeps its alpha channel.
cp src/tollivander.svg icons/tollivander.svg
rsvg-convert src/tollivander-16.svg -o icons/tollivander-16.png
rsvg-convert src/tollivander-32.svg -o icons/tollivander-32.png
rsvg-convert src/tollivander.svg    -o icons/tollivander-48.png

# Opaque bitmaps: render, flatten onto the mask colour, drop the alpha
# channel and store as plain 8-bit RGB.
opaque() {
    rsvg-convert --background-color='#ffffff' "src/$1.svg" -o "$tmp/$1.png"
    convert "$tmp/$1.png" -background '#ffffff' -flatten -alpha off \
        -strip -define png:color-type=2 -define png:bit-depth=8 "bitmaps/$1.png"
}

opaque tree_images

# Copy button: normal, pressed, focused (64 x 46) and disabled states.
for state in U D F X; do
    opaque "RIGHTARROW$state"
done

# Check the sizes the program relies on.
check() {
    got=$(identify -format '%wx%h' "$1")
    [ "$got" = "$2" ] || { echo "$1: $got, expected $2" >&2; exit 1; }
}
check icons/tollivander-16.png   16x16
check icons/tollivander-32.png   32x32
check icons/tollivander-48.png   48x48
check bitmaps/tree_images.png    64x16
check bitmaps/RIGHTARROWU.png    64x45
check bitmaps/RIGHTARROWD.png    64x45
check bitmaps/RIGHTARROWF.png    64x46
check bitmaps/RIGHTARROWX.png    64x45
