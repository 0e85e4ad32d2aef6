#!/bin/sh
# Checks the macOS disk image as a Mac would find it: read back from the image
# through Rock Ridge, every folder is 0755, every file 0644 but the executable,
# 0755, all of root's; a link to /Applications is beside the bundle, and no file
# carries Finder information; the universal executable holds an arm64 and an
# x86_64 slice, each for macOS 12.0 and later and linked only to the system's
# libraries; the bundle's ad-hoc signature reads back whole
# (macos_bundle_signature.py); the Info.plist parses, names the executable, the
# icon and this version and opts out of App Nap; the icon's elements are PNGs
# of every size up to 1024 px, Retina ones included; the web files of app/ are
# there.
# Usage: tests/macos_image.sh <Velandrix-<version>.dmg>
set -eu
image=${1:?usage: $0 <Velandrix-<version>.dmg>}
source_dir=$(dirname "$0")/..
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "macos_image: FAIL: $*" >&2
    exit 1
}

version=$(sed -n 's/^project(Velandrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(basename "$image")" = "Velandrix-$version.dmg" ] || fail "$image is not named for version $version"
7z x -bd -y -o"$work/image" "$image" >/dev/null || fail "7z could not read $image"
isoinfo -i "$image" -R -l | awk '
    /^Directory listing of / { top = ($4 == "/") }
    top && /^l/ && / Applications -> \/Applications *$/ { found = 1 }
    END { exit !found }' || fail "the image has no link named Applications to /Applications at its top"
# A copy dragged out of the image keeps these modes: with a folder of mode
# 0555, removing or replacing the copy would ask for a password or fail.
isoinfo -i "$image" -R -l | awk '
    /^Directory listing of / { folder = $4; next }
    /^[d-]/ {
        executable = (folder == "/Velandrix.app/Contents/MacOS/" && $NF == "Velandrix")
        expected = /^d/ ? "drwxr-xr-x" : executable ? "-rwxr-xr-x" : "-rw-r--r--"
        if ($1 != expected || $3 != 0 || $4 != 0) {
            print "macos_image: " folder $NF " is " $1 " of " $3 ":" $4 ", not " expected " of 0:0" > "/dev/stderr"
            wrong = 1
        }
    }
    END { exit wrong }' || fail "Rock Ridge gives files in the image other modes or owners than a bundle built on a Mac has"

# macOS reads Apple's own entries in a directory record's system use area
# ("AA", or the older "BA") as Finder information.
python3 - "$image" <<'PYTHON' || fail "files in the image carry Finder information"
import struct, sys

image = open(sys.argv[1], "rb").read()
SECTOR = 2048

def records(extent, size):
    at, end = extent * SECTOR, extent * SECTOR + size
    while at < end:
        if image[at] == 0:  # no record crosses a sector: the rest is padding
            at = (at // SECTOR + 1) * SECTOR
            continue
        yield image[at : at + image[at]]
        at += image[at]

def system_use_signatures(record):
    name_length = record[32]
    at = 33 + name_length + (1 - name_length % 2)
    while at + 4 <= len(record) and record[at + 2] >= 4:
        yield record[at : at + 2]
        at += record[at + 2]

def apple_entries(extent, size, path):
    for record in records(extent, size):
        name = record[33 : 33 + record[32]]
        if name in (b"\0", b"\1"):
            continue
        if {b"AA", b"BA"} & set(system_use_signatures(record)):
            yield path + name.decode()
        if record[25] & 2:
            yield from apple_entries(*struct.unpack_from("<I4xI", record, 2), path + name.decode() + "/")

root = image[16 * SECTOR + 156 : 16 * SECTOR + 190]
found = list(apple_entries(*struct.unpack_from("<I4xI", root, 2), "/"))
for path in found:
    print("macos_image: Finder information on", path, file=sys.stderr)
sys.exit(1 if found else 0)
PYTHON

app=$work/image/Velandrix.app/Contents
executable=$app/MacOS/Velandrix
[ -x "$executable" ] || fail "no executable at Velandrix.app/Contents/MacOS/Velandrix"
llvm-lipo-14 "$executable" -verify_arch arm64 x86_64 ||
    fail "the executable is not universal: $(llvm-lipo-14 -info "$executable" 2>&1)"

# llvm-otool reads one slice at a time.
load_command() { # <slice> <command> <field>: that field of that load command
    llvm-otool-14 -l "$1" | awk -v command="$2" -v field="$3" '
        $1 == "cmd" { found = ($2 == command) }
        found && $1 == field { print $2; exit }'
}
for arch in arm64 x86_64; do
    slice=$work/Velandrix-$arch
    llvm-lipo-14 "$executable" -thin "$arch" -output "$slice" || fail "llvm-lipo could not take out the $arch slice"
    minimum=$(load_command "$slice" LC_BUILD_VERSION minos)
    [ "$minimum" = "12.0" ] || fail "the $arch slice is for macOS '$minimum', not 12.0"
    foreign=$(llvm-otool-14 -L "$slice" | tail -n +2 | awk '{ print $1 }' | grep -Ev '^(/usr/lib|/System)/' || true)
    [ -z "$foreign" ] || fail "the $arch slice needs libraries outside the system: $foreign"
done
python3 "$source_dir/tests/macos_bundle_signature.py" "$work/image/Velandrix.app" ||
    fail "the bundle's signature does not read back"

python3 - "$app" "$version" <<'PYTHON' || fail "the Info.plist does not describe the bundle"
import pathlib, plistlib, sys

contents, version = pathlib.Path(sys.argv[1]), sys.argv[2]
info = plistlib.loads((contents / "Info.plist").read_bytes())
wrong = []
def expect(key, value):
    if info.get(key) != value:
        wrong.append(f"{key} is {info.get(key)!r}, not {value!r}")
expect("CFBundleExecutable", "Velandrix")
expect("CFBundlePackageType", "APPL")
expect("CFBundleShortVersionString", version)
expect("CFBundleVersion", version)
expect("LSMinimumSystemVersion", "12.0")
expect("LSUIElement", True)
expect("LSAppNapIsDisabled", True)
icon = contents / "Resources" / info.get("CFBundleIconFile", "")
if not icon.is_file() or icon.read_bytes()[:4] != b"icns":
    wrong.append(f"CFBundleIconFile names no .icns file in Resources: {info.get('CFBundleIconFile')!r}")
for line in wrong:
    print("macos_image:", line, file=sys.stderr)
sys.exit(1 if wrong else 0)
PYTHON

python3 - "$app/Resources/Velandrix.icns" <<'PYTHON' || fail "the .icns does not hold a PNG of every size"
import struct, sys

# The PNG elements of a .icns and their pixel sizes: @2x ones hold twice the points.
SIZES = {b"icp4": 16, b"icp5": 32, b"ic11": 32, b"ic12": 64, b"ic07": 128, b"ic08": 256,
         b"ic13": 256, b"ic09": 512, b"ic14": 512, b"ic10": 1024}
icns = open(sys.argv[1], "rb").read()
wrong, found = [], set()
if icns[:4] != b"icns" or struct.unpack(">I", icns[4:8])[0] != len(icns):
    wrong.append("the file's header does not give its length")
at = 8
while at + 8 <= len(icns):
    kind, length = icns[at : at + 4], struct.unpack(">I", icns[at + 4 : at + 8])[0]
    if length < 8 or at + length > len(icns):
        wrong.append(f"element {kind!r} runs past the file")
        break
    data, at = icns[at + 8 : at + length], at + length
    width, height = struct.unpack(">II", data[16:24]) if len(data) >= 24 else (0, 0)
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        wrong.append(f"element {kind!r} is no PNG (it starts {data[:8].hex()})")
    elif kind not in SIZES:
        wrong.append(f"element {kind!r} is none of the PNG elements")
    elif (width, height) != (SIZES[kind],) * 2:
        wrong.append(f"element {kind!r} is {width}x{height} px, not {SIZES[kind]}")
    else:
        found.add(kind)
missing = sorted(k.decode() for k in set(SIZES) - found)
if missing:
    wrong.append(f"no element {', '.join(missing)}")
for line in wrong:
    print("macos_image:", line, file=sys.stderr)
sys.exit(1 if wrong else 0)
PYTHON

diff -r "$source_dir/app" "$app/Resources/app" >/dev/null || fail "Contents/Resources/app differs from app/"
echo "macos_image: $image holds a universal Velandrix.app for macOS 12.0 and later, sealed ad hoc"
