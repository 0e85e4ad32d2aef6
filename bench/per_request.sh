# shellcheck shell=bash
# What the scripts that count per request share: the nginx they compare with,
# a scratch site to serve, and the run in a private network namespace, so that
# the fixed port range meets nobody else. Sourced after `script` holds the
# script's own path, from the repository's top.

# shellcheck source=bench/nginx_conf.sh
. bench/nginx_conf.sh

# Sets `work`, a scratch folder removed at exit, with a start page and 1k.bin in
# work/site, and brings up the namespace's loopback.
make_scratch_site() {
    work=$(mktemp -d)
    chmod 755 "$work"
    trap 'pkill -P $$ 2>/dev/null; rm -rf "$work"' EXIT
    ip link set lo up
    mkdir "$work/site"
    echo start > "$work/site/start.html"
    head -c 1024 /dev/urandom > "$work/site/1k.bin"
}

# Runs `inside` with the launchers in the namespace, re-running the script there;
# without launchers, the release build's.
run_in_private_network() { # launcher executables...
    [ $# -gt 0 ] || set -- build/release/Velandrix.app/Contents/MacOS/Velandrix
    if [ "${IN_PRIVATE_NETWORK:-}" = 1 ]; then
        inside "$@"
        return
    fi
    local launchers=() launcher
    for launcher in "$@"; do launchers+=("$(readlink -f "$launcher")"); done
    IN_PRIVATE_NETWORK=1 exec unshare -n "$script" "${launchers[@]}"
}
