#!/bin/sh
# Makes the macOS disk image on Linux: the launcher cross-compiled by Zig for
# arm64 and x86_64, each stripped of its symbols, joined into one universal
# executable in the bundle that the arm64 build laid out and signed ad hoc with
# every file of the bundle sealed (sign-bundle.py), beside a link to
# /Applications, in an ISO 9660 image with Rock Ridge (modes, links), which
# macOS mounts. The image carries no Finder information: a bundle whose files
# carry it fails a strict check of its signature. Its modes are those of a
# bundle built on a Mac, which a copy dragged out of it keeps.
# Any failure ends it with one line on standard error, and no image of this
# version is left behind then.
# Usage: packaging/macos/cross-package.sh (run from the source directory)
set -eu
fail() {
    echo "package: $*" >&2
    exit 1
}
version=$(sed -n 's/^project(Velandrix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
image=build/package/Velandrix-$version.dmg
staging=build/macos-universal
rm -f build/package/Velandrix-*.dmg
scripts/fetch-zig >/dev/null || fail "could not fetch the cross compiler"
for tool in llvm-lipo-14 llvm-strip-14 genisoimage python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
for arch in arm64 x86_64; do
    cmake --preset "macos-$arch" >/dev/null || fail "could not configure the macOS $arch build"
    cmake --build --preset "macos-$arch" --target installable || fail "could not build the macOS $arch bundle"
done
rm -rf "$staging"
mkdir -p "$staging" build/package
cp -R build/macos-arm64/Velandrix.app "$staging/"
for arch in arm64 x86_64; do
    llvm-strip-14 -o "$staging/Velandrix-$arch" "build/macos-$arch/Velandrix.app/Contents/MacOS/Velandrix" ||
        fail "llvm-strip could not strip the $arch executable"
done
llvm-lipo-14 -create "$staging/Velandrix-arm64" "$staging/Velandrix-x86_64" \
    -output "$staging/Velandrix.app/Contents/MacOS/Velandrix" || fail "llvm-lipo could not join the two executables"
rm "$staging/Velandrix-arm64" "$staging/Velandrix-x86_64"
error=$(python3 packaging/macos/sign-bundle.py "$staging/Velandrix.app" 2>&1) ||
    fail "could not sign the bundle: $(printf '%s\n' "$error" | head -n 1)"
# The owner may change every folder and file, so that the copy in
# /Applications can be removed or replaced without a password; everyone may
# read them and run the executable. Rock Ridge carries these modes as they are,
# with the builder's user and group replaced by root's.
chmod -R a-st,u=rwX,go=rX "$staging"
ln -s /Applications "$staging/Applications"
error=$(genisoimage -quiet -V Velandrix -R -uid 0 -gid 0 -o "$image.part" "$staging" 2>&1) ||
    fail "genisoimage could not make the disk image: $(printf '%s\n' "$error" | head -n 1)"
mv "$image.part" "$image"
echo "package: made $image"
