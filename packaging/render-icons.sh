#!/bin/sh
# Renders the application icon from its one SVG source: an icon-theme tree of
# PNGs and the SVG for Linux desktops, with --icns a macOS .icns file, and with
# --ico a Windows .ico file of the sizes up to 256 px.
# Usage: render-icons.sh <icon.svg> <output dir> [--icns <file.icns> | --ico <file.ico>] <size>...
set -eu
fail() {
    echo "render-icons: $*" >&2
    exit 1
}
# The tools' own messages run over several lines; the first says what went wrong.
first_line() { printf '%s\n' "$1" | head -n 1; }
source=$1
out=$2
shift 2
icns=""
ico=""
case "${1:-}" in
--icns) icns=$2 && shift 2 ;;
--ico) ico=$2 && shift 2 ;;
esac
[ -f "$source" ] || fail "the icon source $source is missing; put an SVG there"
command -v rsvg-convert >/dev/null || fail "rsvg-convert is not installed (apt-get install librsvg2-bin)"
if [ -n "$icns" ]; then
    command -v png2icns >/dev/null || fail "png2icns is not installed (apt-get install icnsutils, brew install libicns)"
fi
if [ -n "$ico" ]; then
    command -v convert >/dev/null || fail "convert is not installed (apt-get install imagemagick)"
fi
rm -rf "$out/hicolor"
mkdir -p "$out/hicolor/scalable/apps"
cp "$source" "$out/hicolor/scalable/apps/velandrix.svg"
for size in "$@"; do
    mkdir -p "$out/hicolor/${size}x$size/apps"
    error=$(rsvg-convert --width "$size" --height "$size" --output "$out/hicolor/${size}x$size/apps/velandrix.png" \
        "$source" 2>&1) || fail "rsvg-convert could not render $source at $size px: $(first_line "$error")"
done
if [ -n "$icns" ]; then
    # The .icns format has no 64 px slot; png2icns takes the rest by their size.
    set --
    for size in 16 32 48 128 256 512; do
        set -- "$@" "$out/hicolor/${size}x$size/apps/velandrix.png"
    done
    error=$(png2icns "$icns" "$@" 2>&1) || fail "png2icns could not make $icns: $(first_line "$error")"
fi
if [ -n "$ico" ]; then
    # An .ico entry holds at most 256 px.
    set --
    for size in 16 32 48 64 128 256; do
        set -- "$@" "$out/hicolor/${size}x$size/apps/velandrix.png"
    done
    error=$(convert "$@" "$ico" 2>&1) || fail "convert could not make $ico: $(first_line "$error")"
fi
