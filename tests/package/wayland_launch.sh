#!/bin/bash
# The packaged desktop entry started in a Wayland session: a headless sway, no X
# display, as an unprivileged user; gtk-launch finds the entry by its id through
# XDG_DATA_DIRS in the unpacked package (its Exec with the root prefixed) and
# runs it, while another program holds port 8765, so the launcher serves on
# 8766. Chromium opens the app window as a Wayland client, and the window's
# app_id, as sway reports it, names an entry of the package, by its file name,
# that shows Velandrix's name and icon: that is the entry by which desktops tie
# the window to Velandrix, on any port. Needs root, like desktop_launch.sh.
# Usage: wayland_launch.sh <package.deb>
set -euo pipefail

script=$(readlink -f "$0")
deb=$(readlink -f "${1:?usage: $0 <package.deb>}")
test_name=wayland_launch
app_id=app.velandrix.launcher

source "$(dirname "$script")/../e2e/desktop_session.sh"

unpack_package() {
    dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb could not unpack $deb"
    sed -i "s|^Exec=|Exec=$work/root|" "$work/root/usr/share/applications/"*.desktop
}

# sway runs as the test user, who owns the runtime directory with its sockets.
start_sway() {
    install -d -m 700 -o "$test_user" -g "$test_user" "$work/runtime"
    session=(setpriv --reuid="$test_user" --regid="$test_user" --init-groups
        env -i HOME="$work/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/runtime"
        XDG_SESSION_TYPE=wayland WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1)
    printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x800\n' >"$work/sway.conf"
    "${session[@]}" sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    local tries socket="" display=""
    for ((tries = 0; tries < 300; tries++)); do
        socket=$(find "$work/runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -print -quit)
        display=$(find "$work/runtime" -maxdepth 1 -name 'wayland-[0-9]' -type s -print -quit)
        [[ -n $socket && -n $display ]] && break
        kill -0 "$sway_pid" 2>/dev/null || fail "sway ended at start: $(tail -5 "$work/sway.log")"
        sleep 0.1
    done
    [[ -n $socket && -n $display ]] || fail "sway did not start within 30 s: $(tail -5 "$work/sway.log")"
    session+=(SWAYSOCK="$socket" WAYLAND_DISPLAY="${display##*/}")
}

# A plain file server, which the launcher's probe does not take for a launcher.
hold_port_8765() {
    mkdir "$work/other"
    python3 -m http.server --bind 127.0.0.1 --directory "$work/other" 8765 >"$work/other.log" 2>&1 &
    holder_pid=$!
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        curl -s -o /dev/null http://127.0.0.1:8765/ && return
        sleep 0.1
    done
    fail "the stand-in program could not listen on port 8765: $(cat "$work/other.log")"
}

# The app_id of the window titled like the demo page, "" while there is none.
app_window_app_id() {
    "${session[@]}" swaymsg -t get_tree 2>/dev/null |
        jq -r --arg title "$title" '[.. | objects | select(.name? == $title) | .app_id // empty] | first // ""'
}

wait_for_app_window() {
    local deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        window_app_id=$(app_window_app_id)
        [[ -n $window_app_id ]] && return
        sleep 0.5
    done
    fail "no Wayland window titled '$title' within 60 s; sway's tree: $("${session[@]}" swaymsg -t get_tree | head -c 2000)"
}

check_window_entry() {
    local entry=$work/root/usr/share/applications/$window_app_id.desktop name icon
    [[ -f $entry ]] || fail "the app window's app_id is '$window_app_id', but the package has no entry of that name"
    name=$(sed -n 's/^Name=//p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ $name == Velandrix && $icon == velandrix ]] ||
        fail "the entry $window_app_id.desktop shows the name '$name' and the icon '$icon', not Velandrix's"
    curl -fs -o /dev/null http://localhost:8766/__velandrix_version ||
        fail "the launcher does not serve on port 8766"
    note "the window's app_id $window_app_id, on port 8766, names the package's entry with Velandrix's name and icon"
}

cleanup_session() {
    cleanup
    [[ -n ${sway_pid:-} ]] && kill "$sway_pid" 2>/dev/null
    [[ -n ${holder_pid:-} ]] && kill "$holder_pid" 2>/dev/null
    return 0
}

need_root_and_tools chromium:chromium sway:sway swaymsg:sway jq:jq curl:curl python3:python3 \
    gtk-launch:libgtk-3-bin dpkg-deb:dpkg
[[ -f $deb ]] || fail "no package at $deb"
if [[ ${IN_PRIVATE_NETWORK:-} != 1 ]]; then
    ensure_test_user
    run_in_private_namespaces "$deb"
fi
trap cleanup_session EXIT
trap 'exit 130' INT TERM
ip link set lo up
work=$WORK_DIR
install -d -o "$test_user" -g "$test_user" "$work/home"

unpack_package
hold_port_8765
start_sway
"${session[@]}" XDG_DATA_DIRS="$work/root/usr/share:/usr/share" gtk-launch "$app_id" \
    >"$work/launcher.out" 2>"$work/launcher.err" || fail "gtk-launch could not start $app_id"
wait_for_app_window
check_window_entry
echo "wayland_launch: passed"
