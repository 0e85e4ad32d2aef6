#!/bin/bash
# The packaged desktop entry started as a desktop starts it: under Xvfb, as an
# unprivileged user, gtk-launch finds the entry by its id through XDG_DATA_DIRS
# in the unpacked package (its Exec with the root prefixed) and runs it. The
# Chromium app window opens on the start page; its window class is the entry's
# StartupWMClass, which lets a desktop match the window to the entry, and its
# icon is the application's, taken from the page's favicon. Needs root, like
# tests/e2e/app_window.sh. Leaves desktop_launch.png, a screenshot, in the
# working directory.
# Usage: desktop_launch.sh <package.deb>
set -euo pipefail

script=$(readlink -f "$0")
deb=$(readlink -f "${1:?usage: $0 <package.deb>}")
screenshot=$PWD/desktop_launch.png
test_name=desktop_launch
app_id=app.velandrix.launcher
# The icon's background colour (app/icon.svg), channel by channel.
icon_rgb=(0x2f 0x5f 0xd0)

source "$(dirname "$script")/../e2e/desktop_session.sh"

# The entry's Exec names the installed path; unpacked elsewhere, the root goes in front.
unpack_package() {
    dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb could not unpack $deb"
    sed -i "s|^Exec=|Exec=$work/root|" "$work/root/usr/share/applications/$app_id.desktop"
}

# WM_CLASS holds the instance name, then the class; StartupWMClass names the former.
check_window_class() {
    local window=$1 expected instance
    expected=$(sed -n 's/^StartupWMClass=//p' "$work/root/usr/share/applications/$app_id.desktop")
    instance=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)".*/\1/p')
    [[ $instance == "$expected" ]] ||
        fail "the app window's class is '$instance', but the desktop entry's StartupWMClass is '$expected'"
    note "the window's class is the entry's StartupWMClass, $expected"
}

# Chromium sets the window icon from the favicon once the page has loaded it,
# rendered and scaled by itself; a good part of the application icon is then
# close to its flat background colour.
# An opaque pixel (ARGB, as _NET_WM_ICON holds it) within 16 of that colour in each channel.
icon_like() {
    local pixel=$1 channel
    (((pixel >> 24) == 255)) || return 1
    for channel in 0 1 2; do
        local difference=$((((pixel >> (16 - 8 * channel)) & 255) - icon_rgb[channel]))
        ((difference >= -16 && difference <= 16)) || return 1
    done
}

icon_like_pixels() {
    local value count=0
    for value in $(xprop -id "$1" -notype 32c _NET_WM_ICON | tr -s ', =' '\n\n\n' | grep -x '[0-9]*'); do
        icon_like "$value" && count=$((count + 1))
    done
    echo "$count"
}

check_window_icon() {
    local window=$1 deadline=$((SECONDS + 30)) pixels
    while ((SECONDS < deadline)); do
        pixels=$(icon_like_pixels "$window")
        ((pixels >= 32)) && { note "the window shows the application icon ($pixels pixels of its colour)"; return; }
        sleep 0.5
    done
    fail "the app window's icon is not the application's ($pixels pixels of its colour in _NET_WM_ICON)"
}

need_root_and_tools chromium:chromium Xvfb:xvfb xdotool:xdotool xdpyinfo:x11-utils xprop:x11-utils \
    import:imagemagick gtk-launch:libgtk-3-bin dpkg-deb:dpkg
[[ -f $deb ]] || fail "no package at $deb"
if [[ ${IN_PRIVATE_NETWORK:-} != 1 ]]; then
    ensure_test_user
    run_in_private_namespaces "$deb"
fi
trap cleanup EXIT
trap 'exit 130' INT TERM
ip link set lo up
work=$WORK_DIR
rm -f "$screenshot"

unpack_package
start_display
prepare_test_user_session
"${as_test_user[@]}" XDG_DATA_DIRS="$work/root/usr/share:/usr/share" gtk-launch "$app_id" \
    >"$work/launcher.out" 2>"$work/launcher.err" || fail "gtk-launch could not start $app_id"
wait_for_windows 1
window=$(app_windows | head -1)
note "the app window is open"
check_window_class "$window"
check_window_icon "$window"
import -window root "$screenshot" || fail "could not take a screenshot"
note "screenshot: $screenshot"
echo "desktop_launch: passed"
