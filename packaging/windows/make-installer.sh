#!/bin/sh
# Makes the Windows setup from the launcher's folder as the zip lays it out
# (bin/Velandrix.exe beside Resources/app): lists every file of the folder for
# installer.nsi, both to install and to remove again, and runs makensis. When a
# certificate is given, the setup and the uninstaller that it writes are signed
# (sign.sh, the password from VELANDRIX_SIGN_PASSWORD): the uninstaller as
# makensis makes it, before it goes into the setup.
# Any failure ends it with one line on standard error and no setup.
# Usage: make-installer.sh <folder> <version> <icon.ico> <setup.exe> [<cert.pfx> [<time-stamp URL>]]
set -eu
fail() {
    echo "package: $*" >&2
    exit 1
}
[ $# -ge 4 ] || fail "usage: $0 <folder> <version> <icon.ico> <setup.exe> [<cert.pfx> [<time-stamp URL>]]"
folder=$(cd "$1" && pwd)
version=$2
icon=$(realpath "$3")
setup=$4
cert=${5:-}
timestamp=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$folder/bin/Velandrix.exe" ] || fail "$folder/bin/Velandrix.exe is missing"
command -v makensis >/dev/null || fail "makensis is not installed"
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

# NSIS strings are double-quoted: a dollar sign is written twice, and a name
# with a quote or a line break is refused rather than escaped.
case $(find "$folder" -name '*"*' -o -name '*
*') in
"") ;;
*) fail "a file name in $folder holds a quote or a line break" ;;
esac
nsis_text() {
    printf '%s' "$1" | sed 's/\$/$$/g'
}
installed() { # <path inside the folder>: the installed file's name as NSIS writes it
    printf '$INSTDIR%s' "$(nsis_text "$1" | tr / '\\')"
}
(
    cd "$folder"
    find . -type d | sort | while IFS= read -r dir; do
        files=$(find "$dir" -maxdepth 1 -type f | sort)
        [ -n "$files" ] || continue
        printf 'SetOutPath "%s"\n' "$(installed "${dir#.}")"
        printf '%s\n' "$files" | while IFS= read -r file; do
            printf 'File "%s"\n' "$(nsis_text "$folder/${file#./}")"
        done
    done >"$lists/files.nsh"
    find . -type f | sort | while IFS= read -r file; do
        printf 'Delete "%s"\n' "$(installed "${file#.}")"
    done >"$lists/unfiles.nsh"
    find . -mindepth 1 -depth -type d | while IFS= read -r dir; do
        printf 'RMDir "%s"\n' "$(installed "${dir#.}")"
    done >>"$lists/unfiles.nsh"
)
size_kb=$(find "$folder" -type f -printf '%s\n' | awk '{ bytes += $1 } END { printf "%d", (bytes + 1023) / 1024 }')

set -- -V2 -DVERSION="$version" -DPUBLISHER="Velandrix developers" -DICON="$icon" \
    -DOUTFILE="$(realpath -m "$setup.part")" -DFILES="$lists/files.nsh" -DUNFILES="$lists/unfiles.nsh" \
    -DSIZE_KB="$size_kb" ${cert:+"-DSIGN=sh \"$here/sign.sh\" \"$(realpath "$cert")\" \"$timestamp\""}
rm -f "$setup.part"
# A failure to sign the uninstaller is told in sign.sh's own line.
output=$(makensis "$@" "$here/installer.nsi" 2>&1) || {
    why=$(printf '%s\n' "$output" | sed -n 's/^package: //p' | head -n 1)
    fail "${why:-makensis could not make the setup: $(printf '%s\n' "$output" | grep -v '^$' | tail -n 1)}"
}
[ -z "$cert" ] || "$here/sign.sh" "$cert" "$timestamp" "$setup.part" || {
    rm -f "$setup.part"
    exit 1
}
mv "$setup.part" "$setup"
