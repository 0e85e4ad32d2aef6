#!/bin/bash
# Failures reach the desktop: away from a terminal and outside test mode, the
# launcher's start-up failure and its notice that no browser was found also go
# through notify-send to the notification service on the session bus, here a
# stand-in that records the calls, on a private bus. In test mode or from a
# terminal nothing goes there, and with no service on the bus, or a notice
# program that never ends, the launcher still ends with its two lines.
# Usage: desktop_notices.sh <bundle executable>
set -euo pipefail

script=$(readlink -f "$0")
here=$(dirname "$script")
launcher=$(readlink -f "${1:?usage: $0 <bundle executable>}")

fail() {
    echo "desktop_notices: FAIL: $*" >&2
    exit 1
}

check_prerequisites() {
    [[ -x $launcher ]] || fail "no launcher at $launcher"
    local tool
    for tool in notify-send:libnotify-bin dbus-run-session:dbus script:bsdutils jq:jq; do
        command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is not installed (apt-get install ${tool#*:})"
    done
    /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || fail "python3-dbus is not installed (apt-get install python3-dbus)"
}

# A process namespace of its own, where pgrep sees only what this test started,
# a network and a mount namespace of its own for the launcher that serves, and a
# session bus of its own with no service that the bus could start.
enter_private_session() {
    if [[ ${IN_PRIVATE_SESSION:-} != 1 ]]; then
        IN_PRIVATE_SESSION=1 exec unshare --user --map-root-user --net --mount --pid --fork --kill-child \
            --mount-proc "$script" "$launcher"
    fi
    ip link set lo up
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cat >"$work/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    WORK_DIR=$work dbus-run-session --config-file="$work/bus.conf" -- "$script" "$launcher"
    exit
}

# A bundle without its web files: the launcher cannot start.
make_broken_bundle() {
    mkdir -p "$work/Velandrix.app/Contents/MacOS"
    cp "$launcher" "$work/Velandrix.app/Contents/MacOS/Velandrix"
    broken=$work/Velandrix.app/Contents/MacOS/Velandrix
}

# Usage: expect_start_failure <case> <status> <output>
expect_start_failure() {
    local name=$1 status=$2 output=$3
    [[ $status == 1 ]] || fail "$name: the launcher ended with status $status, not 1"
    [[ $(sed -n 1p <<<"$output") == "Velandrix could not start:" && $(wc -l <<<"$output") == 2 ]] ||
        fail "$name: the launcher did not write its two lines; it wrote: $output"
}

# Usage: run_broken <case> [environment assignments]
run_broken() {
    local name=$1 status=0
    shift
    env "$@" "$broken" >/dev/null 2>"$work/err" || status=$?
    expect_start_failure "$name" "$status" "$(cat "$work/err")"
}

# Every notify-send started so far has delivered its call or given up.
wait_for_notices_to_settle() {
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        pgrep -x notify-send >/dev/null || return 0
        sleep 0.1
    done
    fail "notify-send still runs after 10 s"
}

# A notice program that never ends: the launcher ends while it still runs. The
# 10 s given to the launcher's end only keep a launcher that waits for the
# program from holding the test up; a start-up failure ends it at once.
check_notice_never_waited_for() {
    cat >"$work/stuck-notice" <<SCRIPT
#!/bin/sh
echo \$\$ >"$work/stuck.partial" && mv "$work/stuck.partial" "$work/stuck.pid"
exec sleep infinity
SCRIPT
    chmod +x "$work/stuck-notice"
    mount --bind "$work/stuck-notice" /usr/bin/notify-send
    local status=0 tries=0
    timeout 10 "$broken" >/dev/null 2>"$work/err" || status=$?
    [[ $status != 124 ]] || fail "the launcher waited for its notice program to end"
    expect_start_failure "a notice program that never ends" "$status" "$(cat "$work/err")"
    while [[ ! -s $work/stuck.pid ]] && ((tries++ < 100)); do sleep 0.1; done
    [[ -s $work/stuck.pid ]] || fail "the launcher did not start its notice program"
    kill "$(cat "$work/stuck.pid")" || fail "the notice program ended before it was told to"
    umount /usr/bin/notify-send
}

start_service() {
    "$here/notification_service.py" "$work/calls" 2>"$work/service.err" &
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        [[ -e $work/calls.ready ]] && return
        sleep 0.1
    done
    fail "the stand-in notification service did not start: $(cat "$work/service.err")"
}

expect_no_calls() {
    wait_for_notices_to_settle
    [[ ! -s $work/calls ]] || fail "$1: the notification service was called: $(cat "$work/calls")"
}

check_without_service() {
    run_broken "no notification service on the bus"
    wait_for_notices_to_settle
}

check_test_mode() {
    run_broken "test mode" VELANDRIX_TEST_NO_BROWSER=1
    expect_no_calls "test mode"
}

# script(1) gives the launcher a terminal as its standard streams. The terminal
# stays open until any notify-send has finished, which its hang-up would kill.
check_terminal() {
    local status=0 output
    output=$(script -qec "'$broken'; status=\$?; while pgrep -x notify-send >/dev/null; do sleep 0.1; done; exit \$status" \
        /dev/null | tr -d '\r') || status=$?
    expect_start_failure "started from a terminal" "$status" "$output"
    expect_no_calls "started from a terminal"
}

check_notice() {
    run_broken "started from the desktop"
    local tries=0
    while [[ ! -s $work/calls ]] && ((tries++ < 100)); do sleep 0.1; done
    [[ -s $work/calls ]] || fail "no notification reached the service within 10 s"
    wait_for_notices_to_settle
    local expected
    expected=$(jq -cn --arg body "$(sed -n 2p "$work/err")" '{app_name: "Velandrix", app_icon: "velandrix",
        summary: "Velandrix could not start:", body: $body, urgency: 2, desktop_entry: "app.velandrix.launcher"}')
    [[ $(wc -l <"$work/calls") == 1 ]] && jq -e --argjson want "$expected" '. == $want' "$work/calls" >/dev/null ||
        fail "the service was called with $(cat "$work/calls"), expected exactly $expected"
}

# The browsers and the default browser's opener exist but cannot be run.
hide_browsers() {
    local program
    for program in /usr/bin/google-chrome-stable /usr/bin/google-chrome /usr/bin/microsoft-edge-stable \
        /usr/bin/microsoft-edge /usr/bin/chromium /usr/bin/chromium-browser /snap/bin/chromium \
        /var/lib/flatpak/exports/bin/com.google.Chrome /var/lib/flatpak/exports/bin/com.microsoft.Edge \
        /var/lib/flatpak/exports/bin/org.chromium.Chromium /usr/bin/xdg-open; do
        [[ ! -e $program ]] || mount --bind /dev/null "$program" || fail "could not hide $program"
    done
}

# With no browser the launcher serves on, and its notice reaches the desktop.
check_fallback_notice() {
    mkdir -p "$work/home"
    HOME=$work/home "$launcher" >/dev/null 2>"$work/fallback.err" &
    local launcher_pid=$! tries=0
    while [[ $(wc -l <"$work/calls") -lt 2 ]] && ((tries++ < 100)); do sleep 0.1; done
    wait_for_notices_to_settle
    kill "$launcher_pid"
    local expected
    expected=$(jq -cn '{app_name: "Velandrix", app_icon: "velandrix",
        summary: "Velandrix could not open a Chromium application window:",
        body: "Google Chrome, Microsoft Edge, or Chromium was not found", urgency: 1,
        desktop_entry: "app.velandrix.launcher"}')
    [[ $(wc -l <"$work/calls") == 2 ]] && sed -n 2p "$work/calls" | jq -e --argjson want "$expected" '. == $want' >/dev/null ||
        fail "with no browser, the service was called with $(sed 1d "$work/calls"), expected exactly $expected"
    grep -q "^Velandrix could not open a Chromium application window: " "$work/fallback.err" ||
        fail "with no browser, the launcher wrote no notice on standard error: $(cat "$work/fallback.err")"
}

check_prerequisites
[[ ${WORK_DIR:-} ]] || enter_private_session
work=$WORK_DIR
make_broken_bundle
hide_browsers
check_without_service
check_notice_never_waited_for
start_service
check_test_mode
check_terminal
check_notice
check_fallback_notice
echo "desktop_notices: passed"
