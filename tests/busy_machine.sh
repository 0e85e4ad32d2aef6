#!/bin/sh
# Runs the quick suite (every test but the ones that wait minutes) several times
# in a row, as many tests at once as the machine has cores, beside one busy
# process per core: a test that passes only on a quiet machine fails here. Not
# part of the test command; run it after a change to a test that waits or times.
#
#     tests/busy_machine.sh [runs] [ctest arguments...]
#
# BUSY_PRESET names the build (release unless set; debug and tsan are the slow
# ones), BUSY_JOBS how many tests run at once (as many as the cores unless set:
# the test command runs 4). Under taskset -c 0,1 it is the two-core machine CI
# runs on. Needs that preset built (cmake --preset release && cmake --build
# --preset release). Each run's output is kept in build/busy_machine/; the exit
# status is 0 only when every run passed.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10}
if [ $# -gt 0 ]; then shift; fi
cores=$(nproc)
preset=${BUSY_PRESET:-release}
jobs=${BUSY_JOBS:-$cores}
logs=build/busy_machine
mkdir -p "$logs"

busy=""
stopBusy() {
    for pid in $busy; do kill "$pid" 2>/dev/null || true; done
}
trap stopBusy EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$cores"); do
    sh -c 'while :; do :; done' &
    busy="$busy $!"
done

passed=0
for run in $(seq "$runs"); do
    log="$logs/run_$run.log"
    load=$(cut -d' ' -f1 /proc/loadavg)
    if ctest --preset "$preset" -LE slow -j"$jobs" "$@" >"$log" 2>&1; then
        passed=$((passed + 1))
        result=passed
    else
        result="FAILED: $(grep -E '\((Failed|Timeout|SEGFAULT|Subprocess aborted)\)' "$log" |
            sed -E 's/.*: ([^ ]+) .*\((.*)\).*/\1 (\2)/' | tr '\n' ' ')"
    fi
    echo "run $run of $runs (load $load at its start, $(grep -o 'Total Test time (real) = *[0-9.]* sec' "$log" |
        grep -o '[0-9.]* sec')): $result"
done
echo "$passed of $runs runs passed beside $cores busy processes"
[ "$passed" -eq "$runs" ]
