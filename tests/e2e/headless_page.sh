#!/bin/bash
# The bundle's demo page in headless Chromium: the launcher, in test mode, serves
# the bundle's own web files; the page must render, reach the launcher with its
# ping, and load its chime through range requests. Then the page's own notices:
# on a port other than 8765 (another program holds 8765) it says where its notes
# are and pings at once when shown again, and when its pings fail it says that
# Velandrix has stopped. Leaves headless_page.png, a screenshot, in the working
# directory.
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
    command -v python3 >/dev/null || fail "python3 is not installed (apt-get install python3)"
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
    [[ -n ${holder_pid:-} ]] && kill "$holder_pid" 2>/dev/null
    [[ -n ${work:-} ]] && rm -rf "$work"
    return 0
}

# Starts the launcher in test mode, with its arguments, and waits for its start URL.
# The output file is emptied here, before the launcher starts: the shell forked for
# the launcher truncates it only when it gets to run, and until then the file
# still holds the previous launcher's URL.
start_launcher() {
    : >"$work/launcher.out"
    VELANDRIX_TEST_NO_BROWSER=1 "$launcher" "$@" >"$work/launcher.out" 2>"$work/launcher.err" &
    launcher_pid=$!
    local tries
    for ((tries = 0; tries < 300; tries++)); do
        start_url=$(grep -m1 '^http://' "$work/launcher.out" || true)
        [[ -n $start_url ]] && return
        kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended at start: $(cat "$work/launcher.err")"
        sleep 0.1
    done
    fail "the launcher printed no start URL within 30 s"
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
# Usage: render_page <url> <DOM file> [more Chromium switches]
render_page() {
    local url=$1 dom=$2 profile
    shift 2
    profile=$(mktemp -d "$work/profile.XXXX")
    HOME=$work timeout 60 chromium --headless --no-sandbox --disable-gpu \
        --disable-background-networking --disable-component-update --disable-sync \
        --no-first-run --user-data-dir="$profile" --virtual-time-budget=5000 \
        --window-size=1000,700 "$@" --dump-dom "$url" \
        >"$dom" 2>"$work/chromium.log" ||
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
    expect_in_page "$work/dom.html" "${expected[@]}"
    ! grep -qE 'kept per port|has stopped' "$work/dom.html" ||
        fail "the page served on port 8765 by a running launcher shows a notice; its DOM: $(cat "$work/dom.html")"
}

# Usage: expect_in_page <DOM file> (<what> <extended regular expression>)...
expect_in_page() {
    local dom=$1
    shift
    while (($# > 0)); do
        grep -qE "$2" "$dom" || fail "the rendered page lacks $1 (/$2/); its DOM: $(cat "$dom")"
        shift 2
    done
}

# Another program takes port 8765: a plain file server of the demo's files,
# which answers the launcher's probe and the page's pings with 404.
hold_home_port() {
    kill "$launcher_pid"
    wait "$launcher_pid" 2>/dev/null || true
    launcher_pid=""
    python3 -m http.server --bind 127.0.0.1 --directory "$app_dir" 8765 >"$work/holder.log" 2>&1 &
    holder_pid=$!
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        curl -fsS -o /dev/null "http://localhost:8765/start.html" 2>/dev/null && return
        sleep 0.1
    done
    fail "the stand-in program could not serve on port 8765: $(cat "$work/holder.log")"
}

# A copy of the demo whose page, once loaded, is told that it was shown again and
# then notes how many pings that brought (its periodic ping is 30 s away).
make_observed_copy() {
    cp -R "$app_dir" "$work/observed"
    cat >"$work/observed/observe.js" <<'SCRIPT'
"use strict";
let pings = 0;
const realFetch = window.fetch;
window.fetch = (resource, options) => {
  if (String(resource).includes("/__velandrix_ping")) pings++;
  return realFetch(resource, options);
};
window.addEventListener("load", () => setTimeout(() => {
  const before = pings;
  document.dispatchEvent(new Event("visibilitychange"));
  setTimeout(() => {
    document.body.insertAdjacentHTML("beforeend", '<p id="pings-when-shown">' + (pings - before) + "</p>");
  }, 1000);
}, 1000));
SCRIPT
    sed -i 's|<script src="app.js">|<script src="observe.js"></script>&|' "$work/observed/start.html"
}

# On port 8766 the page says where its notes are, and pings as soon as it is shown again.
check_other_port() {
    start_launcher "$work/observed"
    [[ $start_url == http://localhost:8766/start.html ]] ||
        fail "with port 8765 held, the launcher serves at $start_url, not on port 8766"
    render_page "$start_url" "$work/other-port.html"
    expect_in_page "$work/other-port.html" \
        "the note that notes are kept per port" 'id="port-note"[^>]*>Notes are kept per port: Velandrix runs on port 8766 because another program holds port 8765 now. The notes saved while it ran on port 8765 come back when it runs there again.<' \
        "a ping answered on port 8766" 'id="status" class="status ok"' \
        "one ping at once when the page is shown again" 'id="pings-when-shown">1<'
}

# A page whose pings fail, as when the launcher has ended, says so and how to get the notes back.
check_stopped() {
    render_page "http://localhost:8765/start.html" "$work/stopped.html"
    expect_in_page "$work/stopped.html" \
        "the line that Velandrix has stopped" 'id="status" class="status lost"[^>]*>Velandrix has stopped. Start it again to reopen your notes.<'
    ! grep -q 'kept per port' "$work/stopped.html" ||
        fail "the page served on port 8765 shows the note about ports; its DOM: $(cat "$work/stopped.html")"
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
render_page "$start_url" "$work/dom.html" --screenshot="$screenshot" --log-net-log="$work/netlog.json"
check_dom
check_chromium_ranges
check_launcher_healthy
check_screenshot
hold_home_port
make_observed_copy
check_other_port
check_launcher_healthy
check_stopped
echo "headless_page: passed"
