#!/bin/sh
# The packages for 64-bit Arm Linux that scripts/package --arm64 makes: the
# Debian package names arm64, depends on the C library as a native arm64 build
# would (no architecture qualifier), passes lintian and holds what the native
# one does (contents.sh); the RPM names aarch64 and holds the same files
# (rpm_contents.sh); in both the launcher is an aarch64 program, stripped, the
# same build in each, and, unpacked, it serves its start page, icon and
# version under qemu-user, in a private network namespace (installed_launcher.sh).
# Usage: arm64_packages.sh <package.deb> <package.rpm>
set -eu
deb=$(readlink -f "$1")
rpm=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
version=$(sed -n 's/^project(Velandrix VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
launcher=/usr/lib/velandrix/Velandrix.app/Contents/MacOS/Velandrix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "arm64_packages: FAIL: $*" >&2
    failures=$((failures + 1))
}

[ "${deb##*/}" = "velandrix_${version}_arm64.deb" ] || fail "the Debian package is named ${deb##*/}"
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "Architecture is '$(dpkg-deb -f "$deb" Architecture)'"
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
    *libc6:* | *:arm64*) fail "Depends names an architecture: '$depends'" ;;
    *"libc6 (>= "*) ;;
    *) fail "Depends, worked out from the launcher, lacks libc6: '$depends'" ;;
esac
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian reports errors: $(grep '^E:' "$work/lintian.log")"
"$here/rpm_contents.sh" "$rpm" "$deb" "$version" aarch64 || fail "the RPM does not hold what the Debian package does"

mkdir "$work/deb" "$work/rpm"
dpkg-deb -x "$deb" "$work/deb" || fail "dpkg-deb could not unpack $deb"
rpm2archive - <"$rpm" | tar -xz -C "$work/rpm" || fail "could not unpack $rpm"
"$here/contents.sh" "$deb" "$work/deb" "$version" || fail "the Debian package lacks what the native one holds"
for format in deb rpm; do
    description=$(file -b "$work/$format$launcher")
    case $description in
        *"ELF 64-bit LSB"*"ARM aarch64"*", stripped"*) ;;
        *) fail "the launcher in the $format package is not a stripped aarch64 program: $description" ;;
    esac
done
[ "$(file -b "$work/deb$launcher" | grep -o 'BuildID[^,]*')" = "$(file -b "$work/rpm$launcher" | grep -o 'BuildID[^,]*')" ] ||
    fail "the two packages hold different builds of the launcher"
"$here/../in_private_network.sh" "$here/installed_launcher.sh" "$work/deb" qemu-aarch64-static -L /usr/aarch64-linux-gnu ||
    fail "the arm64 launcher does not serve under qemu-user"

[ "$failures" -eq 0 ] || exit 1
echo "arm64_packages: passed"
