#!/bin/bash
# The bundle's demo page in headless Chromium: the launcher, in test mode, serves
# the bundle's own web files; the page must render, reach the launcher with its
# ping, and load its chime through range requests. Leaves headless_page.png, a
# screenshot, in the working directory.
# Usage: tests/e2e/headless_page.sh <bundle executable>
set -euo pipefail

script=$(readlink -f "$0")
launcher=$(readlink -f "${1:?usage: $0 <bundle executable>}")
app_dir=$(readlink -m "$(dirname "$launcher")/../Resources/app")
screenshot=$PWD/headless_page.png

fail() {
    echo "headless_page: FAIL: $*" >&2
    exit 1
}

check_prerequisites() {
    [[ -x $launcher ]] || fail "no launcher at $launcher"
    command -v chromium >/dev/null || fail "chromium is not installed (apt-get install chromium)"
    command -v curl >/dev/null || fail "curl is not installed (apt-get install curl)"
    command -v jq >/dev/null || fail "jq is not installed (apt-get install jq)"
    [[ -f $app_dir/chime.wav ]] ||
        fail "the bundle has no chime.wav in $app_dir: it was built before app/ gained it; rebuild the bundle"
}

# Its own network (the fixed port range meets nothing else) and its own process
# namespace (whatever Chromium leaves behind dies with this script).
enter_private_namespaces() {
    IN_PRIVATE_NETWORK=1 exec "$(dirname "$script")/../in_private_network.sh" \
        unshare --pid --fork --kill-child --mount-proc "$script" "$launcher"
}

cleanup() {
    [[ -n ${launcher_pid:-} ]] && kill "$launcher_pid" 2>/dev/null
    [[ -n ${work:-} ]] && rm -rf "$work"
    return 0
}

start_launcher() {
    VELANDRIX_TEST_NO_BROWSER=1 "$launcher" >"$work/launcher.out" 2>"$work/launcher.err" &
    launcher_pid=$!
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        start_url=$(grep -m1 '^http://' "$work/launcher.out" || true)
        [[ -n $start_url ]] && return
        kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended at start: $(cat "$work/launcher.err")"
        sleep 0.1
    done
    fail "the launcher printed no start URL within 10 s"
}

# A byte range of the chime must come back as 206 with exactly those bytes.
check_range_reply() {
    local url=${start_url%/start.html}/chime.wav size status
    size=$(stat -c %s "$app_dir/chime.wav")
    status=$(curl -sS --max-time 10 -H 'Range: bytes=0-99' -D "$work/range.headers" \
        -o "$work/range.body" -w '%{http_code}' "$url") || fail "curl could not fetch $url"
    [[ $status == 206 ]] || fail "Range: bytes=0-99 on chime.wav answered $status, not 206"
    tr -d '\r' <"$work/range.headers" | grep -qix "content-range: bytes 0-99/$size" ||
        fail "chime.wav's range reply lacks Content-Range: bytes 0-99/$size"
    cmp -s <(head -c 100 "$app_dir/chime.wav") "$work/range.body" ||
        fail "chime.wav's range reply does not hold the file's first 100 bytes"
}

# Virtual time lets the page's scripts, its ping and the chime's loading finish
# before the DOM is dumped, without a fixed sleep.
render_page() {
    local profile=$work/profile
    mkdir "$profile"
    HOME=$work timeout 60 chromium --headless --no-sandbox --disable-gpu \
        --disable-background-networking --disable-component-update --disable-sync \
        --no-first-run --user-data-dir="$profile" --virtual-time-budget=5000 \
        --window-size=1000,700 --screenshot="$screenshot" \
        --log-net-log="$work/netlog.json" --dump-dom "$start_url" \
        >"$work/dom.html" 2>"$work/chromium.log" ||
        fail "headless Chromium failed; its last words: $(grep -v ALSA "$work/chromium.log" | tail -5)"
}

check_dom() {
    local -a expected=(
        "the page title" '<title>Velandrix Notes</title>'
        "the heading" '<h1>Velandrix Notes</h1>'
        "a ping answered by the launcher" 'id="status" class="status ok"[^>]*>Launcher answered'
        "the chime's audio element" '<audio id="chime" src="chime.wav"'
        "the chime loaded and seekable" 'id="media-status"[^>]*>Chime loaded \([0-9.]+ s, seekable\)'
    )
    local i
    for ((i = 0; i < ${#expected[@]}; i += 2)); do
        grep -qE "${expected[i + 1]}" "$work/dom.html" ||
            fail "the rendered page lacks ${expected[i]} (/${expected[i + 1]}/); its DOM: $(cat "$work/dom.html")"
    done
}

# The page's "seekable" would also follow from an Accept-Ranges header alone, even
# one the server does not live up to; Chromium's network log shows the replies its
# media loader really got.
check_chromium_ranges() {
    local replies
    replies=$(jq -c '.constants.logEventTypes as $type
        | [.events[] | select(.type == $type.HTTP_TRANSACTION_SEND_REQUEST_HEADERS)
            | select(.params.line | startswith("GET /chime.wav "))
            | select(any(.params.headers[]; test("^range: bytes="; "i")))
            | .source.id] as $ranged
        | [.events[] | select(.type == $type.HTTP_TRANSACTION_READ_RESPONSE_HEADERS)
            | select(.source.id as $id | $ranged | index($id)) | .params.headers[0]]' \
        "$work/netlog.json") || fail "Chromium's network log is unreadable"
    [[ $replies != '[]' ]] || fail "Chromium sent no range request for chime.wav"
    jq -e 'all(.[]; startswith("HTTP/1.1 206"))' <<<"$replies" >/dev/null ||
        fail "Chromium's range requests for chime.wav were answered $replies, not 206"
}

# A launcher built with sanitizers reports there what the browser's traffic stirred up.
check_launcher_healthy() {
    kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended while serving: $(cat "$work/launcher.err")"
    ! grep -qE 'Sanitizer|runtime error:' "$work/launcher.err" ||
        fail "the launcher reported errors while serving: $(cat "$work/launcher.err")"
}

check_screenshot() {
    [[ $(head -c 8 "$screenshot" 2>/dev/null | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
        fail "Chromium saved no PNG screenshot at $screenshot"
    echo "headless_page: screenshot: $screenshot"
}

check_prerequisites
[[ ${IN_PRIVATE_NETWORK:-} == 1 ]] || enter_private_namespaces
trap cleanup EXIT
trap 'exit 130' INT TERM
work=$(mktemp -d)
rm -f "$screenshot"
start_launcher
check_range_reply
render_page
check_dom
check_chromium_ranges
check_launcher_healthy
check_screenshot
echo "headless_page: passed"
