#!/bin/sh
# Slow-client attacks against the launcher with Debian's slowhttptest: slow
# headers (slowloris), a slow body and a range attack, 20 s each: how many of
# the attacking connections the launcher still holds, and whether a normal
# request is still answered.
# Usage: bench/slow_clients.sh [path to the built launcher]
set -eu
script=$(readlink -f "$0")
cd "$(dirname "$script")/.."
launcher=${1:-build/release/Velandrix.app/Contents/MacOS/Velandrix}
. bench/common.sh
need slowhttptest curl
prepare_launcher

serve_scratch_root video.bin 4

attack() {
    name=$1
    shift
    slowhttptest "$@" -c 400 -r 100 -l 20 -i 5 -x 24 -p 3 -o "$root/$name" >"$root/$name.log" 2>&1 &
    attacker=$!
    sleep 18
    # Counted on the server's side: slowhttptest itself does not notice a close until it writes.
    open=$(ss -tn state established "( sport = :$port )" | tail -n +2 | wc -l)
    wait $attacker || true
    status=$(curl -s -o /dev/null -w '%{http_code} in %{time_total} s' --max-time 5 "$base/start.html" || echo "no answer")
    # The log is written for a terminal: drop its colour codes before reading it.
    available=$(sed 's/\x1b\[[0-9;]*m//g' "$root/$name.log" | tr '\r' '\n' | grep -a '^service available:' | tail -1 | tr -s ' ')
    echo "$name: $open of 400 connections still open after 18 s; slowhttptest's \"$available\"; a normal request afterwards: $status"
}

attack slow-headers -H -u "$base/start.html"
attack slow-body -B -u "$base/start.html" -s 8192
attack range-attack -R -u "$base/video.bin" -a 10 -b 3000
echo "launcher still running: $(kill -0 $pid 2>/dev/null && echo yes || echo no); peak RSS $(awk '/VmHWM/ {print $2}' /proc/$pid/status) KiB"
