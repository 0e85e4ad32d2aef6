#!/bin/bash
# Counts the instructions each server runs in user space per request (valgrind's
# callgrind, every thread), for one or more launcher builds and nginx with one
# worker configured as in compare_nginx.sh: wrk with 8 connections on a 1 KiB
# file, each request on a new connection (`Connection: close`) and all on kept
# connections. Unlike CPU time, the counts hardly move with the machine's load,
# so small changes of the code show; the kernel's share is what
# syscalls_per_request.sh counts.
# Usage: bench/instructions_per_request.sh [launcher executable ...]
set -euo pipefail

script=$(readlink -f "$0")
cd "$(dirname "$script")/.."
# shellcheck source=bench/per_request.sh
. bench/per_request.sh

# Starts the server under callgrind, loads it, then counts a second load alone.
count() { # label, server command...
    local label=$1 header pid total n
    shift
    valgrind --tool=callgrind --callgrind-out-file="$work/out.%p" "$@" > /dev/null 2>&1 &
    pid=$!
    sleep 3
    for header in "Connection: close" "Connection: keep-alive"; do
        wrk -t1 -c8 -d1s -H "$header" "http://127.0.0.1:8765/1k.bin" > /dev/null
        callgrind_control -z "$pid" > /dev/null 2>&1
        n=$(wrk -t1 -c8 -d4s -H "$header" "http://127.0.0.1:8765/1k.bin" |
            awk '/requests in/ { print $1 }')
        callgrind_control -d "$pid" > /dev/null 2>&1
        total=$(grep -h '^totals:' "$work"/out."$pid".* | awk '{ print $2 }' | tail -n 1)
        rm -f "$work"/out."$pid".*
        printf '| %s | %s | %d |\n' "$label" "$header" $((total / n))
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

inside() {
    make_scratch_site
    echo "| Server | Load | Instructions per request |"
    echo "|---|---|--:|"
    for launcher in "$@"; do
        VELANDRIX_TEST_NO_BROWSER=1 count "$launcher" "$launcher" "$work/site"
    done
    write_nginx_conf "$work/nginx" "$work/site" 8765 1
    count nginx nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g "daemon off; master_process off;"
}

command -v wrk >/dev/null && command -v nginx >/dev/null && command -v valgrind >/dev/null ||
    apt-get install -y -qq wrk nginx-light valgrind >/dev/null
run_in_private_network "$@"
