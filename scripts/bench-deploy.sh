#!/bin/sh
# Deploys one file with orvane-cli to 1, 4 and 8 simulated devices at once
# (each on a loopback address of its own, inside a private network
# namespace) and prints the wall time of each run.
#
#   scripts/bench-deploy.sh [size-MiB [count ...]]     (default: 50  1 4 8)
#
# ORVANE_BUILD_DIR chooses the build directory (default: build).
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="$(build_dir)"
enter_bench_namespace "$0" "$@"

size=${1:-50}
[ $# -gt 0 ] && shift
counts=${*:-1 4 8}
bin="$(cd "$build/bin" && pwd)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench-deploy.XXXXXX")
pids=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Not a video or picture: sent as it is, so the link alone is measured.
head -c "$((size * 1024 * 1024))" /dev/urandom >"$scratch/content.bin"
echo "deploy of one ${size} MiB file; devices, jobs, seconds"
for count in $counts; do
    devices=""
    pids=""
    i=1
    while [ "$i" -le "$count" ]; do
        address="127.0.0.$((i + 1))"
        mkdir -p "$scratch/$count-$i"
        : >"$scratch/$count-$i.log"
        "$bin/orvane-devicesim" --address "$address" --mode net --name "ORV_63K_$i" \
            --password 12345678 --data-dir "$scratch/$count-$i" >"$scratch/$count-$i.log" 2>&1 &
        pids="$pids $!"
        wait_for_device "$scratch/$count-$i.log" "$!"
        devices="$devices --device $address"
        i=$((i + 1))
    done
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    ORVANE_PASSWORD=12345678 HOME="$scratch" "$bin/orvane-cli" deploy bench \
        "$scratch/content.bin" $devices --jobs "$count" >"$scratch/out" ||
        { cat "$scratch/out" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$count $count $(echo "$end - $start" | bc)"
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    pids=""
done
