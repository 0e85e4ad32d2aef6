#!/bin/sh
# What the RPM says of itself and holds, read back with rpm: its name, version,
# architecture, license, summary and description; every file, link and mode of
# the Debian package built from the same tree, and no folder that another
# package owns; and what it needs and recommends under Fedora's names.
# Usage: rpm_contents.sh <package.rpm> <package.deb> <project version> <rpm architecture>
set -eu
rpm=$1
deb=$2
version=$3
arch=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "rpm_contents: FAIL: $*" >&2
    failures=$((failures + 1))
}
query() { rpm -qp --qf "$1" "$rpm" 2>/dev/null; }

rpm -qip "$rpm" >"$work/info" 2>&1 || { echo "rpm_contents: FAIL: rpm cannot read $rpm: $(cat "$work/info")" >&2; exit 1; }
[ "$(query '%{NAME}')" = velandrix ] || fail "the package is named '$(query '%{NAME}')'"
[ "$(query '%{VERSION}')" = "$version" ] || fail "Version is '$(query '%{VERSION}')', not the project's version"
[ "$(query '%{ARCH}')" = "$arch" ] || fail "Architecture is '$(query '%{ARCH}')', not $arch"
release=$(query '%{RELEASE}')
[ -n "$release" ] || fail "the package has no Release"
name=$(readlink -f "$rpm")
[ "${name##*/}" = "velandrix-$version-$release.$arch.rpm" ] ||
    fail "the file is named ${name##*/}, not velandrix-$version-$release.$arch.rpm"
for tag in LICENSE SUMMARY; do
    value=$(query "%{$tag}")
    [ -n "$value" ] && [ "$value" != "(none)" ] || fail "the package has no $tag"
done
case $(query '%{SUMMARY}') in [A-Z]*) ;; *) fail "the summary '$(query '%{SUMMARY}')' does not start with a capital" ;; esac
[ "$(query '%{DESCRIPTION}' | wc -l)" -gt 2 ] || fail "the description is '$(query '%{DESCRIPTION}')'"
query '%{DESCRIPTION}' | grep -q CPack && fail "the description is CPack's placeholder"
[ "$(query '%{PREFIXES}')" = "(none)" ] || fail "the package is relocatable, but its menu entries name the launcher by its path"

# Files and links with their modes, as each format lists them; folders apart.
rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | grep -v '^d' | sort >"$work/rpm-files"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sed 's| \./| /|' | sort >"$work/deb-files"
[ -s "$work/deb-files" ] || fail "no files listed in $deb"
cmp -s "$work/rpm-files" "$work/deb-files" ||
    fail "the RPM's files differ from the .deb's (< RPM, > .deb): $(diff "$work/rpm-files" "$work/deb-files" | grep '^[<>]')"
owned=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | sed -n 's/^d[^ ]* //p' |
    grep -v -e '^/usr/lib/velandrix\(/\|$\)' -e '^/usr/share/doc/velandrix$' || true)
[ -z "$owned" ] || fail "the RPM owns folders that belong to other packages: $owned"

requires=$(rpm -qp --requires "$rpm" 2>/dev/null)
for needed in hicolor-icon-theme 'libc.so.6('; do
    printf '%s\n' "$requires" | grep -qF "$needed" || fail "Requires lacks $needed: $requires"
done
recommends=$(rpm -qp --recommends "$rpm" 2>/dev/null | sort | tr '\n' ';')
[ "$recommends" = "(chromium or google-chrome-stable or microsoft-edge-stable);libnotify;xdg-utils;" ] ||
    fail "Recommends is '$recommends'"

[ "$failures" -eq 0 ] || exit 1
echo "rpm_contents: $(query '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}') holds the .deb's $(wc -l <"$work/deb-files") files"
