#!/bin/bash
# Puts the launcher and nginx, configured alike, under the same wrk loads in
# turn, adds the launcher's memory, size, start-up and hand-over figures and
# writes everything to bench/results.md (and a ratio chart to bench/results.png
# when gnuplot is present).
# Usage: bench/compare_nginx.sh [path to the built launcher]
# ROUNDS (runs per server and case) and DURATION (seconds per run) may be set.
set -euo pipefail

script=$(readlink -f "$0")
cd "$(dirname "$script")/.."
# shellcheck source=bench/nginx_conf.sh
. bench/nginx_conf.sh
launcher=${1:-build/release/Velandrix.app/Contents/MacOS/Velandrix}
rounds=${ROUNDS:-5}
duration=${DURATION:-5}
launches=20
# One wrk thread leaves the most CPU to the server on a small machine; the same
# for both servers is what matters.
wrk_threads=${WRK_THREADS:-1}
# Outside the launcher's range 8765–8785, so nginx never looks like a running launcher.
nginx_port=8800
first_port=8765

# Short label | path | connections | extra request header
cases=(
    "1 KiB|/1k.bin|32|"
    "100 KiB|/100k.bin|32|"
    "10 MiB|/10m.bin|8|"
    "2 ranges|/1m.bin|32|Range: bytes=0-99,500000-500099"
    "1 KiB, no keep-alive|/1k.bin|32|Connection: close"
)

fail() {
    echo "compare_nginx: $*" >&2
    exit 1
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The serving threads of the running launcher (one per CPU it may run on, at
# least two and at most four): its main thread and those named "serving". As
# many as nginx gets workers.
serving_threads() {
    echo $(($(grep -lx serving /proc/"$launcher_pid"/task/*/comm | wc -l) + 1))
}

port_accepts() {
    : 2>/dev/null 3<>"/dev/tcp/127.0.0.1/$1"
}

# ---------------------------------------------------------------- outside the namespace

install_tools() {
    local missing=()
    command -v wrk >/dev/null || missing+=(wrk)
    command -v nginx >/dev/null || missing+=(nginx-light)
    command -v curl >/dev/null || missing+=(curl)
    command -v strip >/dev/null || missing+=(binutils)
    command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
    [ ${#missing[@]} -eq 0 ] && return
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_launcher() {
    cmake --preset release >/dev/null
    [ -x "$launcher" ] || cmake --build --preset release >/dev/null
    cmake --build --preset release --target launch_timer >/dev/null
}

bounded_memory_figure() {
    bench/bounded_memory.sh "$launcher" | tail -n 1
}

row_field() { # case index, server, field
    awk -F '\t' -v c="$1" -v s="$2" -v f="$3" '$1 == c && $2 == s { print $f }' "$work/runs"
}

results_table() {
    local i label ours theirs
    echo "| Case | Launcher req/s | nginx req/s | Launcher / nginx |"
    echo "|---|--:|--:|--:|"
    : > "$work/ratios"
    for i in "${!cases[@]}"; do
        IFS='|' read -r label _ <<< "${cases[$i]}"
        ours=$(row_field "$i" launcher 4 | median)
        theirs=$(row_field "$i" nginx 4 | median)
        printf '"%s" %s\n' "$label" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')" >> "$work/ratios"
        awk -v l="$label" -v c="$(case_detail "$i")" -v a="$ours" -v b="$theirs" \
            'BEGIN { printf "| %s (%s) | %.0f | %.0f | %.2f |\n", l, c, a, b, a / b }'
    done
}

case_detail() {
    local label path connections header
    IFS='|' read -r label path connections header <<< "${cases[$1]}"
    echo "$path, $connections connections${header:+, \`$header\`}"
}

whole_list() {
    awk '{ printf "%s%.0f", (NR > 1 ? ", " : ""), $1 }'
}

# A table with a row for each case: header, alignment row, and the function that
# gives a case's cells after its label.
per_case_table() {
    local i label
    echo "$1"
    echo "$2"
    for i in "${!cases[@]}"; do
        IFS='|' read -r label _ <<< "${cases[$i]}"
        echo "| $label | $("$3" "$i") |"
    done
}

cpu_cells() { # case index
    local ours theirs
    ours=$(row_field "$1" launcher 8 | median)
    theirs=$(row_field "$1" nginx 8 | median)
    echo "$(row_field "$1" launcher 7 | median) | $(row_field "$1" nginx 7 | median)" \
        "| $ours | $theirs | $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
}

round_cells() { # case index
    echo "$(row_field "$1" launcher 4 | whole_list) | $(row_field "$1" nginx 4 | whole_list)"
}

wrk_complaints() {
    awk -F '\t' '$5 != 0 || $6 != "" { printf "- case %d, %s, round %d: %s non-2xx responses; %s\n", $1 + 1, $2, $3, $5, ($6 == "" ? "no socket errors" : $6) }' "$work/runs"
}

ms() {
    awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'
}

# The figures file, written inside the namespace, sets the launcher figures.
# shellcheck disable=SC2154
write_results() { # bounded memory line
    local complaints
    # shellcheck source=/dev/null
    . "$work/figures"
    complaints=$(wrk_complaints)
    {
        echo "# Launcher compared with nginx"
        echo
        echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(uname -m), $(nproc) of $(getconf _NPROCESSORS_ONLN) CPUs" \
            "($(awk -F ': ' '/model name/ { print $2; exit }' /proc/cpuinfo)); $(nginx -v 2>&1 | sed 's/.*: //')," \
            "$(wrk -v 2>&1 | head -n 1 | cut -d ' ' -f 1-2); load average before the run $load_before."
        echo
        echo "The launcher serves with min(4, max(2, CPUs it may use)) = $threads threads; nginx runs $threads worker processes" \
            "with sendfile, no open-file cache, no access log, no ETag and \`Cache-Control: no-store\`." \
            "wrk runs $wrk_threads thread(s) on the same CPUs as the servers." \
            "Each figure is the median of $rounds runs of $duration s, the two servers taking turns."
        echo
        results_table
        echo
        echo "CPU time per request in µs, median: of the run's CPUs (wrk, the kernel and the server" \
            "together), and of the server alone (its own code and the kernel's work on its behalf):"
        echo
        per_case_table "| Case | Run's CPUs, launcher | Run's CPUs, nginx | Launcher alone | nginx alone | Launcher / nginx alone |" \
            "|---|--:|--:|--:|--:|--:|" cpu_cells
        echo
        per_case_table "| Case | Launcher, each round | nginx, each round |" "|---|---|---|" round_cells
        echo
        if [ -n "$complaints" ]; then echo "wrk reported:"; echo "$complaints"; else echo "wrk counted no non-2xx responses and no socket errors."; fi
        echo
        echo "| Launcher figure | Value |"
        echo "|---|--:|"
        echo "| Resident memory right after start (VmRSS) | $idle_rss KiB |"
        echo "| Peak resident memory after the loads above (VmHWM) | $peak_rss KiB |"
        echo "| Stripped binary size | $((stripped_bytes / 1024)) KiB ($stripped_bytes bytes) |"
        echo "| Start until the port accepts a connection (median of $launches) | $(ms "$startup_us") |"
        echo "| Second launch handing over, start to exit (median of $launches) | $(ms "$handover_us") |"
        echo "| bench/bounded_memory.sh | $1 |"
    } > bench/results.md
}

plot_ratios() {
    command -v gnuplot >/dev/null || { echo "no gnuplot: no chart"; return; }
    gnuplot <<EOF
set terminal pngcairo size 900,420
set output "bench/results.png"
set title "Launcher requests/s relative to nginx (1 = as fast as nginx)"
set style fill solid 0.7
set boxwidth 0.6
set yrange [0:*]
set offsets 0.5, 0.5, 0.15, 0
set grid ytics
unset key
plot "$work/ratios" using 0:2:xtic(1) with boxes lc rgb "#3a6ea5", 1 with lines dt 2 lc rgb "black", \
     "$work/ratios" using 0:2:(sprintf("%.2f", \$2)) with labels offset 0,0.8
EOF
}

outside() {
    # Other work on the machine shows in the results; the load before the run says how much.
    load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
    install_tools
    build_launcher
    [ -x "$launcher" ] || fail "no launcher at $launcher"
    launcher=$(readlink -f "$launcher")
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Bounds the whole measurement even if a server or wrk stops answering.
    IN_PRIVATE_NETWORK=1 timeout 900 tests/in_private_network.sh "$script" "$launcher" "$work" \
        "$(readlink -f build/release/launch_timer)"
    echo "running bench/bounded_memory.sh"
    local memory
    memory=$(bounded_memory_figure)
    write_results "$memory"
    plot_ratios
    cat bench/results.md
}

# ---------------------------------------------------------------- inside the namespace

make_site() {
    mkdir "$site"
    echo '<!DOCTYPE html><title>bench</title>' > "$site/start.html"
    head -c 1024 /dev/urandom > "$site/1k.bin"
    head -c $((100 * 1024)) /dev/urandom > "$site/100k.bin"
    head -c $((1024 * 1024)) /dev/urandom > "$site/1m.bin"
    head -c $((10 * 1024 * 1024)) /dev/urandom > "$site/10m.bin"
}

start_launcher() {
    VELANDRIX_TEST_NO_BROWSER=1 "$launcher" "$site" > "$work/url" &
    launcher_pid=$!
    local tries=0
    until grep -q '^http' "$work/url"; do
        kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended at start"
        [ $((tries += 1)) -lt 200 ] || fail "the launcher printed no URL"
        sleep 0.025
    done
    # By address, so that wrk never tries ::1 first.
    launcher_base="http://127.0.0.1:$(sed -E 's|^http://[^:]+:([0-9]+)/.*|\1|' "$work/url")"
}

stop_launcher() {
    kill "$launcher_pid" 2>/dev/null || true
    wait "$launcher_pid" 2>/dev/null || true
    launcher_pid=
}

# Root in this namespace may not call setgroups, which nginx's workers do when
# started as root; in a nested user namespace nginx is not root and keeps its
# identity, while the kernel still sees the files' owner.
start_nginx() {
    write_nginx_conf "$work/nginx" "$site" "$nginx_port" "$threads"
    unshare --user nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
    nginx_pid=$!
    local tries=0
    until port_accepts "$nginx_port"; do
        kill -0 "$nginx_pid" 2>/dev/null || fail "nginx ended at start: $(cat "$work/nginx/error.log" 2>/dev/null)"
        [ $((tries += 1)) -lt 200 ] || fail "nginx does not accept connections"
        sleep 0.025
    done
    nginx_base="http://127.0.0.1:$nginx_port"
}

stop_nginx() {
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=
}

# A comparison only means something if both answer the same status, length
# and caching rule for every case.
check_alike() {
    local i label path connections header base answer first
    for i in "${!cases[@]}"; do
        IFS='|' read -r label path connections header <<< "${cases[$i]}"
        first=
        for base in "$launcher_base" "$nginx_base"; do
            answer=$(curl -s -D "$work/headers" -o /dev/null -w '%{http_code} %{size_download}' \
                ${header:+-H "$header"} "$base$path" || true)
            grep -qi '^cache-control: no-store' "$work/headers" || fail "$base$path: no Cache-Control: no-store"
            case $answer in 2??\ *) ;; *) fail "$base$path answered $answer" ;; esac
            # Multipart boundaries differ in length, so only the status must match there.
            [ -n "$header" ] && [ "${header%%:*}" = Range ] && answer=${answer%% *}
            [ -z "$first" ] || [ "$first" = "$answer" ] || fail "$label: launcher $first, nginx $answer"
            first=$answer
        done
        echo "  $label: both answer $answer"
    done
}

# The CPUs the run may use, as /proc/stat names them ("cpu0 cpu1 "): all of
# them, unless the run is pinned to some.
run_cpus() {
    awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status | tr ',' '\n' |
        awk -F- '{ for (i = $1; i <= ($2 == "" ? $1 : $2); i++) printf "cpu%d ", i }'
}

# Busy clock ticks of the run's CPUs so far: every process and the kernel (user,
# nice, system, interrupts), not the time the host gave to other guests.
busy_ticks() {
    awk -v cpus=" $(run_cpus)" '$1 ~ /^cpu[0-9]/ && index(cpus, " " $1 " ") { t += $2 + $3 + $4 + $7 + $8 }
        END { print t }' /proc/stat
}

# Clock ticks a server has run so far, in its own code and in the kernel for it:
# the process with all its threads, and its direct children (nginx's workers).
server_ticks() { # pid
    local pid total=0
    for pid in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        total=$((total + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
    done
    echo "$total"
}

per_request() { # ticks, wrk log
    awk -v t="$1" -v hz="$(getconf CLK_TCK)" '/ requests in / { printf "%.1f", t * 1e6 / hz / $1 }' "$2"
}

run_wrk() { # case index, server name, base URL, round, server pid
    local label path connections header log="$work/wrk.log" busy served
    IFS='|' read -r label path connections header <<< "${cases[$1]}"
    busy=$(busy_ticks)
    served=$(server_ticks "$5")
    wrk -t "$wrk_threads" -c "$connections" -d "${duration}s" --timeout 10s \
        ${header:+-H "$header"} "$3$path" > "$log"
    busy=$(($(busy_ticks) - busy))
    served=$(($(server_ticks "$5") - served))
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$4" \
        "$(awk '/^Requests\/sec/ { print $2 }' "$log")" \
        "$(awk '/Non-2xx/ { n = $NF } END { print n + 0 }' "$log")" \
        "$(grep 'Socket errors' "$log" | sed 's/^ *//')" \
        "$(per_request "$busy" "$log")" "$(per_request "$served" "$log")" >> "$work/runs"
    echo "  $label, round $4, $2: $(awk '/^Requests\/sec/ { print $2 }' "$log") req/s"
}

load_both() {
    local i round
    for i in "${!cases[@]}"; do
        for round in $(seq "$rounds"); do
            run_wrk "$i" launcher "$launcher_base" "$round" "$launcher_pid"
            run_wrk "$i" nginx "$nginx_base" "$round" "$nginx_pid"
        done
    done
}

status_kib() { # pid, field
    kill -0 "$1" 2>/dev/null || fail "process $1 has ended"
    awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"
}

cleanup_inside() {
    [ -n "${launcher_pid:-}" ] && kill "$launcher_pid" 2>/dev/null
    [ -n "${nginx_pid:-}" ] && kill "$nginx_pid" 2>/dev/null
    true
}

inside() {
    launcher=$1
    work=$2
    launch_timer=$3
    site=$work/site
    trap cleanup_inside EXIT
    make_site
    # Launches are timed first, on a fresh network: tens of thousands of closed
    # connections from the loads below would slow down every connection attempt.
    echo "timing $launches start-ups and $launches hand-overs"
    port_accepts "$first_port" && fail "port $first_port is taken before the start-ups"
    "$launch_timer" start "$launcher" "$launches" "$site" > "$work/startups" || fail "a start failed"
    echo "startup_us=$(median < "$work/startups")" >> "$work/figures"
    start_launcher
    threads=$(serving_threads)
    local rss
    rss=$(status_kib "$launcher_pid" VmRSS)
    echo "idle_rss=$rss" >> "$work/figures"
    "$launch_timer" handover "$launcher" "$launches" > "$work/handovers" || fail "a second launch failed"
    echo "handover_us=$(median < "$work/handovers")" >> "$work/figures"

    start_nginx
    echo "launcher at $launcher_base with $threads serving threads (one per CPU it may use, 2 to 4); nginx at $nginx_base with $threads workers"
    check_alike
    load_both
    rss=$(status_kib "$launcher_pid" VmHWM)
    echo "peak_rss=$rss" >> "$work/figures"
    stop_nginx
    stop_launcher

    strip -o "$work/stripped" "$launcher"
    echo "stripped_bytes=$(stat -c %s "$work/stripped")" >> "$work/figures"
    echo "threads=$threads" >> "$work/figures"
}

if [ "${IN_PRIVATE_NETWORK:-}" = 1 ]; then
    inside "$@"
else
    outside
fi
