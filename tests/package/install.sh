#!/bin/sh
# The package installed for real: apt-get installs it, the launcher starts from
# its installed path through the installed desktop entry and serves, and a purge
# leaves none of the package's files or directories behind. Needs root; skips
# (status 77) otherwise, and when velandrix is already installed, which it
# would remove.
# Usage: install.sh <package.deb>
set -eu
deb=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
apt_options="-y -qq --no-install-recommends -o DPkg::Lock::Timeout=300"
fail() {
    echo "install: FAIL: $*" >&2
    exit 1
}
installed() { dpkg-query -W -f='${Status}' velandrix 2>/dev/null | grep -q "ok installed"; }

if [ "$(id -u)" -ne 0 ]; then
    echo "install: skipped: needs root to install the package" >&2
    exit 77
fi
if installed; then
    echo "install: skipped: velandrix is already installed on this machine" >&2
    exit 77
fi

# Only what the package itself brings: the directories it shares with others
# (/usr, /usr/share/icons/hicolor/...) stay, and nothing below them is checked.
work=$(mktemp -d)
trap 'installed && DEBIAN_FRONTEND=noninteractive apt-get purge $apt_options velandrix >/dev/null 2>&1; rm -rf "$work"' EXIT
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' |
    grep -e '/velandrix' -e '/app.velandrix' -e 'localhost__start.html' >"$work/owned"

DEBIAN_FRONTEND=noninteractive apt-get install $apt_options "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt-get install failed: $(tail -5 "$work/apt.log")"
installed || fail "velandrix is not installed after apt-get install"
"$here/../in_private_network.sh" "$here/installed_launcher.sh" / || fail "the installed launcher does not serve"

DEBIAN_FRONTEND=noninteractive apt-get purge $apt_options velandrix >"$work/apt.log" 2>&1 ||
    fail "apt-get purge failed: $(tail -5 "$work/apt.log")"
status=$(dpkg-query -W -f='${Status}' velandrix 2>/dev/null || true)
case $status in
    "" | *not-installed) ;;
    *) fail "dpkg still lists velandrix as '$status' after the purge" ;;
esac
left=""
while read -r path; do
    [ ! -e "$path" ] || left="$left $path"
done <"$work/owned"
[ -z "$left" ] || fail "left behind after the purge:$left"
echo "install: installed, served from /usr/lib/velandrix, purged without a trace"
