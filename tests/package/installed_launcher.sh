#!/bin/sh
# The installed launcher works: the Exec line of the packaged desktop entry,
# under <root> ("/" once installed), starts the launcher in test mode, through
# an emulator when one is given (one built for another machine), and it serves
# the start page and the icon from the installed bundle, and as its version the
# one the installed metainfo names. Run it in a private network namespace
# (tests/in_private_network.sh).
# Usage: installed_launcher.sh <root> [<emulator> [arguments]]
set -eu
root=${1%/}
shift
app=$root/usr/lib/velandrix/Velandrix.app/Contents/Resources/app
work=$(mktemp -d)
launcher_pid=""
trap '[ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "installed_launcher: FAIL: $*" >&2
    [ -s "$work/err" ] && echo "launcher's stderr: $(cat "$work/err")" >&2
    exit 1
}

command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/app.velandrix.launcher.desktop")
[ -n "$command" ] || fail "the desktop entry has no Exec line"
VELANDRIX_TEST_NO_BROWSER=1 "$@" "$root$command" >"$work/out" 2>"$work/err" &
launcher_pid=$!
tries=0
until grep -q '^http://' "$work/out"; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || fail "'$root$command' printed no start URL within 30 s"
    kill -0 "$launcher_pid" 2>/dev/null || fail "'$root$command' ended before it served"
    sleep 0.1
done
url=$(grep '^http://' "$work/out" | head -1)
for file in start.html icon.svg; do
    curl -fsS "${url%/start.html}/$file" -o "$work/$file" || fail "could not fetch $file from $url"
    cmp -s "$work/$file" "$app/$file" || fail "$file as served differs from the installed one"
done
version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/usr/share/metainfo/app.velandrix.launcher.metainfo.xml")
served=$(curl -fsS "${url%/start.html}/__velandrix_version") || fail "could not fetch the version from $url"
[ -n "$version" ] && [ "$served" = "$version" ] ||
    fail "the launcher serves the version '$served', but the installed metainfo names '$version'"
echo "installed_launcher: ${*:+$* }$root$command served start.html, icon.svg and version $served at $url"
