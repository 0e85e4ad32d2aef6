#!/bin/sh
# Makes the packages from the built tree, as scripts/package does: the Debian
# package, checked with lintian (no errors) and unpacked into <output dir>/root
# for the tests that look inside it, and the RPM beside it, each named for this
# machine's architecture and linked as velandrix.deb and velandrix.rpm.
# Usage: build_package.sh <CPackConfig.cmake> <output dir>
set -eu
config=$1
out=$2
fail() {
    echo "build_package: FAIL: $*" >&2
    exit 1
}
rm -rf "$out"
mkdir -p "$out"
cpack --config "$config" -B "$out" >"$out/cpack.log" 2>&1 || fail "cpack failed: $(tail -5 "$out/cpack.log")"
set -- "$out"/velandrix_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one velandrix_<version>_<arch>.deb in $out, found: $*"
deb=$1
case ${deb##*/} in
    velandrix_*_"$(dpkg --print-architecture)".deb) ;;
    *) fail "the package is named ${deb##*/}, not velandrix_<version>_$(dpkg --print-architecture).deb" ;;
esac
# Warnings do not fail it: any that is kept is listed, with its reason, in docs/linux.md.
lintian --fail-on error "$deb" >"$out/lintian.log" 2>&1 ||
    fail "lintian reports errors: $(grep '^E:' "$out/lintian.log")"
dpkg-deb -x "$deb" "$out/root" || fail "dpkg-deb could not unpack $deb"
ln -s "${deb##*/}" "$out/velandrix.deb"
set -- "$out"/velandrix-*.rpm
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one velandrix-<version>-<release>.<arch>.rpm in $out, found: $*"
case ${1##*/} in
    velandrix-*-*."$(uname -m)".rpm) ;;
    *) fail "the RPM is named ${1##*/}, not velandrix-<version>-<release>.$(uname -m).rpm" ;;
esac
ln -s "${1##*/}" "$out/velandrix.rpm"
echo "build_package: $(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')made and unpacked, and ${1##*/}"
