#!/bin/sh
# Seeds, one at a time, the faults that the signature read-back
# (macos_bundle_signature.py) must catch into copies of the bundle in the disk
# image, and fails if the read-back passes any of them: a web file or the
# Info.plist changed after signing, one byte of code changed, a file added
# unsealed, and an unsigned x86_64 slice (the one the cross build links).
# Usage: tests/macos_signature_faults.sh <Velandrix-<version>.dmg>
set -eu
image=${1:?usage: $0 <Velandrix-<version>.dmg>}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
unsigned=$source_dir/build/macos-x86_64/Velandrix.app/Contents/MacOS/Velandrix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "macos_signature_faults: FAIL: $*" >&2
    exit 1
}

7z x -bd -y -o"$work/image" "$image" >/dev/null || fail "7z could not read $image"
read_back() {
    python3 "$source_dir/tests/macos_bundle_signature.py" "$1"
}
read_back "$work/image/Velandrix.app" || fail "the bundle as made does not read back"
[ -f "$unsigned" ] || fail "no unsigned x86_64 executable at $unsigned"

flip_code_byte() { # <universal executable>: one bit of the arm64 slice's first instruction
    llvm-lipo-14 "$1" -thin arm64 -output "$work/arm64" &&
        text=$(llvm-otool-14 -l "$work/arm64" | awk '$2 == "__text" { found = 1 } found && $1 == "offset" { print $2; exit }') &&
        python3 -c 'import sys
path, at = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
data[at] ^= 1
open(path, "wb").write(data)' "$work/arm64" "$text" &&
        llvm-lipo-14 "$1" -replace arm64 "$work/arm64" -output "$1"
}

seed() { # <fault> <command run in the copy's Contents>
    rm -rf "$work/copy"
    cp -R "$work/image/Velandrix.app" "$work/copy"
    chmod -R u+w "$work/copy"
    (cd "$work/copy/Contents" && eval "$2") || fail "could not seed: $1"
    if why=$(read_back "$work/copy" 2>&1); then
        fail "the read-back passes $1"
    fi
    echo "macos_signature_faults: $1: $why"
}
seed "a web file changed after signing" 'echo >>Resources/app/start.html'
seed "one byte of code changed" 'flip_code_byte MacOS/Velandrix'
seed "an extra file left unsealed" 'echo "console.log(1)" >Resources/app/extra.js'
seed "an unsigned slice" "llvm-lipo-14 MacOS/Velandrix -replace x86_64 '$unsigned' -output MacOS/Velandrix"
seed "an Info.plist changed after signing" 'sed -i "s|<dict>|<dict><key>LSBackgroundOnly</key><true/>|" Info.plist'
