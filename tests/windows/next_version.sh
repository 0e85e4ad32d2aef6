#!/bin/sh
# Builds the Windows launcher again as the next patch version, in a build
# folder of its own (build/windows-x64-next) whose project version is set
# after CMake's project() call, so that the version it serves, its version
# resource and its setup all carry the new number; then lays out its folder as
# packaging/windows/package.sh does (the launcher stripped), packs it as the
# zip and makes its setup, for the installer's upgrade test.
# Usage: tests/windows/next_version.sh <this version's zip> <output dir> (from the source directory)
set -eu
fail() {
    echo "next_version: $*" >&2
    exit 1
}
[ $# -eq 2 ] || fail "usage: $0 <this version's zip> <output dir>"
version=$(basename "$1" | sed -n 's/^Velandrix-\([0-9]*\)\.\([0-9]*\)\.\([0-9]*\)-windows-x64\.zip$/\1 \2 \3/p')
[ -n "$version" ] || fail "$1 is not named Velandrix-<major>.<minor>.<patch>-windows-x64.zip"
set -- "$2" $version
out=$1 major=$2 minor=$3 patch=$(($4 + 1))
next=$major.$minor.$patch
build=build/windows-x64-next
mkdir -p "$build" "$out"
cat >"$build/next-version.cmake" <<CMAKE
set(PROJECT_VERSION $next)
set(PROJECT_VERSION_MAJOR $major)
set(PROJECT_VERSION_MINOR $minor)
set(PROJECT_VERSION_PATCH $patch)
CMAKE
cmake --preset windows-x64 -B "$build" -DBUILD_TESTING=OFF --no-warn-unused-cli \
    -DCMAKE_PROJECT_Velandrix_INCLUDE="$(pwd)/$build/next-version.cmake" >/dev/null ||
    fail "could not configure the next version's build"
cmake --build "$build" --target Velandrix >/dev/null || fail "could not build the next version"
zip=$(readlink -f "$out")/Velandrix-$next-windows-x64.zip
rm -rf "$zip" "$out/Velandrix"
mkdir -p "$out/Velandrix/bin"
cp -R "$build/Velandrix/Resources" "$out/Velandrix/"
x86_64-w64-mingw32-strip -o "$out/Velandrix/bin/Velandrix.exe" "$build/Velandrix/bin/Velandrix.exe" ||
    fail "could not strip the next version's launcher"
(cd "$out" && zip -q -r -X "$zip" Velandrix) || fail "could not pack the next version"
packaging/windows/make-installer.sh "$out/Velandrix" "$next" "$build/icons/Velandrix.ico" \
    "$out/Velandrix-$next-windows-x64-setup.exe"
echo "next_version: made $zip and its setup"
