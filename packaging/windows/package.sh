#!/bin/sh
# Makes the Windows zip on Linux: the launcher cross-compiled by mingw-w64
# (preset windows-x64), stripped of its symbols, in a folder Velandrix with
# bin/Velandrix.exe beside Resources/app, as the launcher looks for its web
# files. Any failure ends it with one line on standard error, and no zip of
# this version is left behind then.
# Usage: packaging/windows/package.sh (run from the source directory)
set -eu
fail() {
    echo "package: $*" >&2
    exit 1
}
version=$(sed -n 's/^project(Velandrix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip_file=build/package/Velandrix-$version-windows-x64.zip
staging=build/windows-zip
rm -f build/package/Velandrix-*-windows-x64.zip
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip zip rsvg-convert convert; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
cmake --preset windows-x64 >/dev/null || fail "could not configure the Windows build"
cmake --build --preset windows-x64 --target Velandrix || fail "could not build the Windows launcher"
rm -rf "$staging"
mkdir -p "$staging/Velandrix/bin" build/package
cp -R build/windows-x64/Velandrix/Resources "$staging/Velandrix/"
x86_64-w64-mingw32-strip -o "$staging/Velandrix/bin/Velandrix.exe" build/windows-x64/Velandrix/bin/Velandrix.exe ||
    fail "could not strip the executable"
# -X leaves out Unix owners and extra times; the folder is the zip's one top entry.
error=$(cd "$staging" && zip -q -r -X "../../$zip_file.part" Velandrix 2>&1) ||
    fail "zip could not pack the folder: $(printf '%s\n' "$error" | head -n 1)"
mv "$zip_file.part" "$zip_file"
echo "package: made $zip_file"
