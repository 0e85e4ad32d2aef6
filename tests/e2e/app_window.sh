#!/bin/bash
# The real application window: as an unprivileged user under Xvfb, the bundle
# opens a sandboxed Chromium app window on its demo page; a second start hands
# over to the running launcher, ends with status 0 and adds a second window;
# once the browser is gone the launcher ends by itself, with status 0, when its
# idle limit has passed. Takes about two and a half minutes. Needs root: it makes
# the namespaces and the test user, then drops to that user. Leaves
# app_window.png, a screenshot, in the working directory.
# Usage: tests/e2e/app_window.sh <bundle executable>
set -euo pipefail

script=$(readlink -f "$0")
launcher=$(readlink -f "${1:?usage: $0 <bundle executable>}")
screenshot=$PWD/app_window.png
test_name=app_window
# Bounds in seconds after the browser stops. Its pages' last ping came at most one
# ping period (30 s) before that; the launcher may end only after 120 s of silence,
# and must end at its first 30-second check past that.
earliest_end=90
latest_end=150

source "$(dirname "$script")/desktop_session.sh"

check_prerequisites() {
    need_root_and_tools chromium:chromium Xvfb:xvfb xdotool:xdotool xdpyinfo:x11-utils import:imagemagick
    [[ -x $launcher ]] || fail "no launcher at $launcher"
}

check_test_user_can_run() {
    setpriv --reuid="$test_user" --regid="$test_user" --init-groups test -x "$launcher" ||
        fail "$test_user cannot run $launcher (a directory on its path is not searchable)"
}

# Seccomp mode 2 in every renderer shows Chromium runs under its own sandbox.
check_sandboxed() {
    local renderers pid
    renderers=$(pgrep -u "$test_user" -f -- '--type=renderer') || fail "no Chromium renderer is running"
    for pid in $renderers; do
        grep -q '^Seccomp:[[:space:]]*2$' "/proc/$pid/status" ||
            fail "Chromium renderer $pid runs without its seccomp sandbox"
    done
}

take_screenshot() {
    # The page's first ping and its answer land within moments of the window.
    sleep 2
    import -window root "$screenshot" || fail "could not take a screenshot"
    note "screenshot: $screenshot"
}

start_second_launcher() {
    local status=0
    "${as_test_user[@]}" timeout 30 "$launcher" >"$work/second.out" 2>"$work/second.err" || status=$?
    ((status == 0)) || fail "the second start ended with status $status: $(cat "$work/second.err")"
}

launcher_running() {
    local state
    state=$(ps -o stat= -p "$launcher_pid") && [[ $state != *Z* ]]
}

# The launcher started the browser, so the browser's main process is its child;
# asked to stop, the browser takes its helper processes with it.
stop_browser() {
    local -a browser left
    local tries
    mapfile -t browser < <(pgrep -P "$launcher_pid")
    ((${#browser[@]} > 0)) || fail "the launcher has no browser child process"
    kill "${browser[@]}"
    for ((tries = 0; tries < 100; tries++)); do
        mapfile -t left < <(pgrep -u "$test_user" chromium)
        ((${#left[@]} == 0)) && return
        sleep 0.1
    done
    kill -KILL "${left[@]}" 2>/dev/null || true
}

# Milliseconds, finer than $SECONDS, whose whole seconds could eat the margin of the upper bound.
now_ms() {
    local microseconds=${EPOCHREALTIME//[^0-9]/}
    echo $((microseconds / 1000))
}

wait_for_launcher_end() {
    local stopped waited status=0
    stopped=$(now_ms)
    while launcher_running; do
        (($(now_ms) - stopped <= latest_end * 1000)) ||
            fail "the launcher still runs ${latest_end} s after the browser stopped"
        sleep 0.5
    done
    waited=$((($(now_ms) - stopped) / 1000))
    wait "$launcher_pid" || status=$?
    launcher_pid=
    ((waited >= earliest_end)) ||
        fail "the launcher ended ${waited} s after the browser stopped, before its idle limit could pass"
    ((status == 0)) || fail "the launcher ended with status $status"
    note "the launcher ended with status 0, ${waited} s after the browser stopped"
}

check_prerequisites
if [[ ${IN_PRIVATE_NETWORK:-} != 1 ]]; then
    ensure_test_user
    check_test_user_can_run
    run_in_private_namespaces "$launcher"
fi
trap cleanup EXIT
trap 'exit 130' INT TERM
ip link set lo up
work=$WORK_DIR
rm -f "$screenshot"

start_display
prepare_test_user_session
"${as_test_user[@]}" "$launcher" >"$work/launcher.out" 2>"$work/launcher.err" &
launcher_pid=$!
wait_for_windows 1
note "the app window is open"
check_sandboxed
take_screenshot
start_second_launcher
wait_for_windows 2
note "the second start opened a second window"
launcher_running || fail "the first launcher ended while its windows were open"
stop_browser
note "the browser is stopped; waiting for the launcher to end by itself"
wait_for_launcher_end
echo "app_window: passed"
