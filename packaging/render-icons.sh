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
render() { # <size> <png file>
    error=$(rsvg-convert --width "$1" --height "$1" --output "$2" "$source" 2>&1) ||
        fail "rsvg-convert could not render $source at $1 px: $(first_line "$error")"
}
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
    command -v python3 >/dev/null || fail "python3 is not installed (apt-get install python3)"
fi
if [ -n "$ico" ]; then
    command -v convert >/dev/null || fail "convert is not installed (apt-get install imagemagick)"
fi
rm -rf "$out/hicolor"
mkdir -p "$out/hicolor/scalable/apps"
cp "$source" "$out/hicolor/scalable/apps/velandrix.svg"
for size in "$@"; do
    mkdir -p "$out/hicolor/${size}x$size/apps"
    render "$size" "$out/hicolor/${size}x$size/apps/velandrix.png"
done
if [ -n "$icns" ]; then
    # The .icns takes the tree's PNGs and one of 1024 px (512 points on a Retina
    # display), which is rendered beside the tree: Linux menus stop at 512 px.
    render 1024 "$out/velandrix-1024.png"
    set -- "$out/velandrix-1024.png"
    for size in 16 32 64 128 256 512; do
        set -- "$@" "$out/hicolor/${size}x$size/apps/velandrix.png"
    done
    error=$(python3 "$(dirname "$0")/write-icns.py" "$icns" "$@" 2>&1) ||
        fail "could not write $icns: $(first_line "$error")"
fi
if [ -n "$ico" ]; then
    # An .ico entry holds at most 256 px.
    set --
    for size in 16 32 48 64 128 256; do
        set -- "$@" "$out/hicolor/${size}x$size/apps/velandrix.png"
    done
    error=$(convert "$@" "$ico" 2>&1) || fail "convert could not make $ico: $(first_line "$error")"
fi
