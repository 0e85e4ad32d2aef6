#!/bin/sh
# Checks a built bundle as the launcher will use it: the executable in
# Contents/MacOS, the web files of app/ in Contents/Resources/app, and, in test
# mode in a private network, the start page served from that copy.
# Usage: tests/bundle_layout.sh <Velandrix.app>
set -eu
bundle=${1:?usage: $0 <Velandrix.app>}
source_dir=$(dirname "$0")/..

fail() {
    echo "bundle_layout: FAIL: $*" >&2
    exit 1
}

[ -x "$bundle/Contents/MacOS/Velandrix" ] || fail "no executable at $bundle/Contents/MacOS/Velandrix"
diff -r "$source_dir/app" "$bundle/Contents/Resources/app" >/dev/null ||
    fail "$bundle/Contents/Resources/app differs from app/"
served=$("$source_dir/tests/in_private_network.sh" sh -c '
    VELANDRIX_TEST_NO_BROWSER=1 "$1" >/dev/null &
    for attempt in $(seq 100); do
        curl -sf http://127.0.0.1:8765/start.html && break
        sleep 0.1
    done
    kill $!' sh "$bundle/Contents/MacOS/Velandrix") || true
[ "$served" = "$(cat "$source_dir/app/start.html")" ] || fail "the launcher did not serve the bundle's start page"
echo "bundle_layout: $bundle is complete and serves its start page"
