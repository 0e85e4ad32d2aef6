#!/bin/sh
# What the package installs, unpacked under <root>: the whole bundle with its web
# files, a desktop entry that starts the bundle's executable by its absolute path
# and names an icon present at every size, hidden entries named after the app
# window's Wayland app_ids with the same name, icon and command, the AppStream
# metainfo, and the control fields a user's apt sees. The entries and the
# metainfo pass their validators.
# Usage: contents.sh <package.deb> <root> <project version>
set -eu
deb=$1
root=$2
version=$3
bundle=/usr/lib/velandrix/Velandrix.app
entry=/usr/share/applications/app.velandrix.launcher.desktop
window_app_ids="chrome-localhost__start.html-Default msedge-localhost__start.html-Default"
metainfo=/usr/share/metainfo/app.velandrix.launcher.metainfo.xml
failures=0
fail() {
    echo "contents: FAIL: $*" >&2
    failures=$((failures + 1))
}

for file in \
    "$bundle/Contents/MacOS/Velandrix" \
    "$bundle/Contents/Resources/app/start.html" \
    "$bundle/Contents/Resources/app/app.js" \
    "$bundle/Contents/Resources/app/style.css" \
    "$bundle/Contents/Resources/app/chime.wav" \
    "$bundle/Contents/Resources/app/icon.svg" \
    "$entry" "$metainfo" \
    /usr/share/icons/hicolor/scalable/apps/velandrix.svg \
    /usr/share/doc/velandrix/copyright; do
    [ -f "$root$file" ] || fail "$file is missing"
done
[ -x "$root$bundle/Contents/MacOS/Velandrix" ] || fail "the launcher is not executable"
file "$root$bundle/Contents/MacOS/Velandrix" | grep -q ', stripped' || fail "the launcher is not stripped"

for size in 16 32 48 64 128 256 512; do
    png=/usr/share/icons/hicolor/${size}x$size/apps/velandrix.png
    if [ -f "$root$png" ]; then
        actual=$(file "$root$png" | grep -o '[0-9]* x [0-9]*' | head -1)
        [ "$actual" = "$size x $size" ] || fail "$png is $actual, not $size x $size"
    else
        fail "$png is missing"
    fi
done

# Usage: value <key> [entry]
value() { sed -n "s/^$1=//p" "$root${2:-$entry}"; }
expect() {
    [ "$(value "$1" "${3:-$entry}")" = "$2" ] ||
        fail "${3:-$entry} has $1='$(value "$1" "${3:-$entry}")', expected '$2'"
}
if [ -f "$root$entry" ]; then
    expect Exec "$bundle/Contents/MacOS/Velandrix"
    expect Icon velandrix
    expect Terminal false
    expect StartupNotify true
    expect StartupWMClass localhost__start.html
    expect NoDisplay ""
    for key in Name Comment Categories; do
        [ -n "$(value "$key")" ] || fail "the desktop entry has no $key"
    done
    desktop-file-validate "$root$entry" || fail "desktop-file-validate rejects the desktop entry"
fi
for app_id in $window_app_ids; do
    hidden=/usr/share/applications/$app_id.desktop
    [ -f "$root$hidden" ] || { fail "$hidden is missing"; continue; }
    expect NoDisplay true "$hidden"
    expect Name "$(value Name)" "$hidden"
    expect Icon velandrix "$hidden"
    expect Exec "$bundle/Contents/MacOS/Velandrix" "$hidden"
    expect StartupNotify true "$hidden"
    expect StartupWMClass "$app_id" "$hidden"
    desktop-file-validate "$root$hidden" || fail "desktop-file-validate rejects $hidden"
done
[ -f "$root$metainfo" ] && { appstreamcli validate --no-net "$root$metainfo" >/dev/null ||
    fail "appstreamcli rejects the metainfo: $(appstreamcli validate --no-net "$root$metainfo" 2>&1 | tail -5)"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Recommends)" = "chromium | google-chrome-stable | microsoft-edge-stable, xdg-utils, libnotify-bin" ] ||
    fail "Recommends is '$(field Recommends)'"
field Depends | grep -q 'libc6 (>= ' || fail "Depends, worked out from the launcher, lacks libc6: '$(field Depends)'"
[ "$(field Version)" = "$version" ] ||
    fail "Version is '$(field Version)', not the project's version"
[ "$(field Description | wc -l)" -gt 2 ] || fail "the description has no long part"

[ "$failures" -eq 0 ] || exit 1
echo "contents: passed"
