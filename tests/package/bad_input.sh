#!/bin/sh
# Bad input to the packaging: a missing icon source, a missing tool or an icon
# that cannot be rendered each end the icon step with one line on standard error
# and a non-zero status; scripts/package stops on a missing icon before it builds
# anything, so no package is made.
# Usage: bad_input.sh <source dir>
set -eu
source_dir=$(readlink -f "$1")
render=$source_dir/packaging/render-icons.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "bad_input: FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs a command; it must end non-zero with one line on stderr that holds $expected.
expect_failure() {
    case_name=$1
    expected=$2
    shift 2
    status=0
    "$@" >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" -eq 0 ]; then
        fail "$case_name: ended with status 0"
    elif [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q -- "$expected" "$work/err"; then
        fail "$case_name: expected one line naming '$expected' on stderr, got: $(cat "$work/err")"
    fi
}

# PATHs with the shell's tools but neither rsvg-convert nor python3 (which writes
# the .icns), and with rsvg-convert alone.
mkdir "$work/bin"
for tool in sh rm mkdir cp; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
mkdir "$work/bin-rsvg"
cp -P "$work/bin/"* "$work/bin-rsvg/"
ln -s "$(command -v rsvg-convert)" "$work/bin-rsvg/rsvg-convert"
printf 'not an image\n' >"$work/broken.svg"

expect_failure "missing icon source" "$work/none.svg is missing" \
    sh "$render" "$work/none.svg" "$work/icons" 16
expect_failure "rsvg-convert not installed" "rsvg-convert is not installed" \
    env PATH="$work/bin" sh "$render" "$source_dir/app/icon.svg" "$work/icons" 16
expect_failure "python3 not installed" "python3 is not installed" \
    env PATH="$work/bin-rsvg" sh "$render" "$source_dir/app/icon.svg" "$work/icons" --icns "$work/V.icns" 16
expect_failure ".icns without the sizes it takes" "could not write $work/V.icns" \
    sh "$render" "$source_dir/app/icon.svg" "$work/icons" --icns "$work/V.icns" 16
expect_failure "icon that cannot be rendered" "could not render $work/broken.svg" \
    sh "$render" "$work/broken.svg" "$work/icons" 16

# A copy of the tree without its icon; the check comes before any build step.
mkdir "$work/tree"
cp -R "$source_dir/scripts" "$source_dir/app" "$work/tree/"
rm "$work/tree/app/icon.svg"
expect_failure "scripts/package without an icon" "app/icon.svg is missing" "$work/tree/scripts/package"
[ ! -e "$work/tree/build" ] || fail "scripts/package without an icon built in $work/tree/build"

[ "$failures" -eq 0 ] || exit 1
echo "bad_input: passed"
