# shellcheck shell=bash
# Sourced by the end-to-end tests that open real app windows (bash): a test user
# for Chromium, private namespaces, a display of their own, and waiting for the
# windows. The sourcing script sets test_name first.

# Chromium runs as this user; the demo page gives its window this title.
test_user=velandrix-e2e
title='Velandrix Notes'

fail() {
    echo "$test_name: FAIL: $*" >&2
    [[ -s ${work:-/nonexistent}/launcher.err ]] && echo "launcher's stderr: $(cat "$work/launcher.err")" >&2
    exit 1
}

note() { echo "$test_name: $* (at ${SECONDS}s)"; }

# Each argument is tool:package.
need_root_and_tools() {
    if [[ $(id -u) != 0 ]]; then
        echo "$test_name: skipped: needs root to make the namespaces and the test user" >&2
        exit 77
    fi
    local tool package
    for tool in "$@"; do
        package=${tool#*:}
        tool=${tool%%:*}
        command -v "$tool" >/dev/null || fail "$tool is not installed (apt-get install $package)"
    done
}

# Chromium refuses to run as root without --no-sandbox, which the launcher never
# passes, so the window belongs to a user of its own. Two tests may make it at
# once: the one whose useradd loses finds the user there all the same.
ensure_test_user() {
    id "$test_user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$test_user" ||
        id "$test_user" >/dev/null 2>&1 ||
        fail "could not create the user $test_user"
}

# Runs this script again with the given arguments, inside the namespaces, with
# IN_PRIVATE_NETWORK=1 and WORK_DIR set, and ends with its status.
# The namespaces are made as root, not through in_private_network.sh: inside its
# user namespace every process is root, and the browser must not be. The process
# namespace takes every browser process down with the test. unshare holds INT and
# TERM back until its child ends, so this script ends the namespaces itself.
# The work directory is made and removed out here, where a signal still lets it go.
run_in_private_namespaces() {
    local status=0
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"
    IN_PRIVATE_NETWORK=1 WORK_DIR=$work \
        unshare --net --pid --fork --kill-child --mount-proc "$script" "$@" &
    namespaces_pid=$!
    trap 'kill -KILL "$namespaces_pid" 2>/dev/null; wait "$namespaces_pid" 2>/dev/null || true; exit 130' INT TERM
    wait "$namespaces_pid" || status=$?
    exit "$status"
}

cleanup() {
    local pid
    for pid in ${launcher_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null; done
    return 0
}

# Xvfb keeps its lock file and socket in a /tmp of its own, so it never meets, or
# clears as stale, a display of the machine outside; clients reach it through the
# abstract socket, which belongs to this network namespace.
start_display() {
    export DISPLAY=:99
    unshare --mount sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"' sh \
        Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        xdpyinfo >/dev/null 2>&1 && return
        sleep 0.1
    done
    fail "Xvfb did not start: $(tail -5 "$work/xvfb.log")"
}

# A command prefix rather than a function, so that a job started with it in the
# background is the launcher itself and $! is the launcher's process id.
as_test_user=()
prepare_test_user_session() {
    install -d -o "$test_user" -g "$test_user" "$work/home"
    as_test_user=(setpriv --reuid="$test_user" --regid="$test_user" --init-groups
        env -i HOME="$work/home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin)
}

# An app-mode window is titled by the page alone; a tabbed window would add " - Chromium".
app_windows() {
    xdotool search --onlyvisible --name "^$title\$" 2>/dev/null
}

wait_for_windows() {
    local count=$1 deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        (($(app_windows | wc -l) >= count)) && return
        sleep 0.5
    done
    fail "expected $count app window(s) titled '$title' within 60 s, found $(app_windows | wc -l)" \
        "($(pgrep -c -u "$test_user" chromium) Chromium processes of $test_user running)"
}
