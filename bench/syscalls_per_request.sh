#!/bin/bash
# Counts the system calls each server makes per request when every request
# comes on a new connection (wrk, 32 connections, `Connection: close`, a 1 KiB
# file): one or more launcher builds and nginx, configured as in compare_nginx.sh.
# Counts come from the kernel's system-call tracepoints, so unlike CPU time they
# hardly move from run to run on a busy machine.
# Usage: bench/syscalls_per_request.sh [launcher executable ...] (as root)
set -euo pipefail

script=$(readlink -f "$0")
cd "$(dirname "$script")/.."
# shellcheck source=bench/per_request.sh
. bench/per_request.sh
calls="accept accept4 epoll_ctl epoll_wait recvfrom recvmsg sendmsg sendfile64 writev openat newfstatat read pread64 shutdown close ioctl fcntl timerfd_settime futex"

count() { # label, comma-separated thread ids, port
    local events="" n
    for call in $calls; do events="$events,syscalls:sys_enter_$call"; done
    wrk -t1 -c32 -d1s -H "Connection: close" "http://127.0.0.1:$3/1k.bin" > /dev/null
    perf stat -x, -e "${events#,}" -t "$2" -o "$work/counts" -- sleep 4 &
    wrk -t1 -c32 -d4s -H "Connection: close" "http://127.0.0.1:$3/1k.bin" > "$work/wrk"
    wait $!
    if grep -q Non-2xx "$work/wrk"; then
        echo "syscalls_per_request: $1 did not serve the file" >&2
        exit 1
    fi
    n=$(awk '/requests in/ { print $1 }' "$work/wrk")
    awk -F, -v label="$1" -v n="$n" '
        $1 + 0 > 0 { sub(/^syscalls:sys_enter_/, "", $3); sub(/u$/, "", $3)
                     per[$3] = $1 / n; total += $1 / n }
        END { printf "| %s | %.1f |", label, total
              for (c in per) printf " %s %.2f", c, per[c]; print "" }' "$work/counts"
}

inside() {
    make_scratch_site
    echo "| Server | Calls per request | By call |"
    echo "|---|--:|---|"
    for launcher in "$@"; do
        VELANDRIX_TEST_NO_BROWSER=1 "$launcher" "$work/site" > /dev/null &
        local pid=$!
        sleep 0.3
        count "$launcher" "$(ls "/proc/$pid/task" | paste -sd,)" 8765
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    done
    write_nginx_conf "$work/nginx" "$work/site" 8800 2
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
    sleep 0.5
    count nginx "$(pgrep -d, -f 'nginx: worker')" 8800
}

command -v wrk >/dev/null && command -v nginx >/dev/null && command -v perf >/dev/null ||
    apt-get install -y -qq wrk nginx-light linux-perf >/dev/null
run_in_private_network "$@"
