#!/bin/sh
# Makes the Windows zip and setup on Linux: the launcher cross-compiled by
# mingw-w64 (preset windows-x64), stripped of its symbols, in a folder
# Velandrix with bin/Velandrix.exe beside Resources/app, as the launcher looks
# for its web files; that folder packed as the zip, and installed by the setup
# (make-installer.sh). With a certificate the launcher is signed before it is
# packed, and the setup and its uninstaller as they are made (sign.sh).
# Any failure ends it with one line on standard error, and no zip or setup of
# this version is left behind then.
# Usage: packaging/windows/package.sh [<cert.pfx> [<time-stamp URL>]] (run from the source directory)
set -eu
fail() {
    echo "package: $*" >&2
    exit 1
}
cert=${1:-}
timestamp=${2:-}
version=$(sed -n 's/^project(Velandrix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip_file=build/package/Velandrix-$version-windows-x64.zip
setup=build/package/Velandrix-$version-windows-x64-setup.exe
staging=build/windows-zip
rm -f build/package/Velandrix-*-windows-x64.zip build/package/Velandrix-*-windows-x64-setup.exe
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip zip rsvg-convert convert makensis; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
if [ -n "$cert" ]; then
    [ -f "$cert" ] || fail "there is no certificate at $cert"
    [ -n "${VELANDRIX_SIGN_PASSWORD+set}" ] || fail "VELANDRIX_SIGN_PASSWORD is not set: it holds the password of $cert"
    command -v osslsigncode >/dev/null || fail "osslsigncode is not installed"
fi
cmake --preset windows-x64 >/dev/null || fail "could not configure the Windows build"
cmake --build --preset windows-x64 --target Velandrix || fail "could not build the Windows launcher"
rm -rf "$staging"
mkdir -p "$staging/Velandrix/bin" build/package
cp -R build/windows-x64/Velandrix/Resources "$staging/Velandrix/"
x86_64-w64-mingw32-strip -o "$staging/Velandrix/bin/Velandrix.exe" build/windows-x64/Velandrix/bin/Velandrix.exe ||
    fail "could not strip the executable"
[ -z "$cert" ] || packaging/windows/sign.sh "$cert" "$timestamp" "$staging/Velandrix/bin/Velandrix.exe"
# -X leaves out Unix owners and extra times; the folder is the zip's one top entry.
error=$(cd "$staging" && zip -q -r -X "../../$zip_file.part" Velandrix 2>&1) ||
    fail "zip could not pack the folder: $(printf '%s\n' "$error" | head -n 1)"
packaging/windows/make-installer.sh "$staging/Velandrix" "$version" build/windows-x64/icons/Velandrix.ico \
    "$setup" ${cert:+"$cert"} ${timestamp:+"$timestamp"} || {
    rm -f "$zip_file.part"
    exit 1
}
mv "$zip_file.part" "$zip_file"
echo "package: made $zip_file and $setup"
