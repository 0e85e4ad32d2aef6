#!/bin/sh
# Peak resident memory of the launcher while 8 clients read 64 KiB ranges at
# different offsets of a 512 MiB file and one client streams the whole file.
# Usage: bench/bounded_memory.sh [path to the built launcher]
set -eu
script=$(readlink -f "$0")
cd "$(dirname "$script")/.."
launcher=${1:-build/release/Velandrix.app/Contents/MacOS/Velandrix}
. bench/common.sh
need curl
prepare_launcher

serve_scratch_root big.bin 512

curl -s -o /dev/null "$base/big.bin" &
clients=$!
for client in 1 2 3 4 5 6 7 8; do
    (
        i=0
        while [ $i -lt 200 ]; do
            offset=$(( (client * 7919 + i * 104729) % 8192 * 65536 ))
            curl -s -o /dev/null -H "Range: bytes=$offset-$((offset + 65535))" "$base/big.bin"
            i=$((i + 1))
        done
    ) &
    clients="$clients $!"
done
for client in $clients; do wait "$client"; done
peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
echo "peak RSS during 8 range readers and 1 full stream of a 512 MiB file: $((peak / 1024)) MiB ($peak KiB)"
