#!/bin/sh
# Deploys 3 pictures and 2 videos with orvane-cli to 8 simulated devices of
# one model (each on a loopback address of its own, inside a private
# network namespace), twice, from an empty cache. Prints, for the first
# run, the conversions made (the entries the content cache gained) and the
# wall time; for the second, the bytes the devices received and the wall
# time.
#
#   scripts/bench-fleet-deploy.sh [devices]     (default: 8)
#
# ORVANE_BUILD_DIR chooses the build directory (default: build).
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="$(build_dir)"
enter_bench_namespace "$0" "$@"

count=${1:-8}
bin="$(cd "$build/bin" && pwd)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench-fleet.XXXXXX")
pids=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

media="$scratch/media"
mkdir -p "$media"
for i in 1 2 3; do
    ffmpeg -v error -y -f lavfi -i "testsrc=size=640x480,hue=h=$((i * 90))" -frames:v 1 \
        "$media/picture$i.png"
done
for i in 1 2; do
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=$((i * 4))" \
        -f lavfi -i "sine=frequency=$((i * 300)):duration=$((i * 4))" -c:v libx264 -c:a aac \
        -shortest "$media/video$i.mp4"
done

devices=""
i=1
while [ "$i" -le "$count" ]; do
    address="127.0.0.$((i + 1))"
    mkdir -p "$scratch/device$i"
    "$bin/orvane-devicesim" --address "$address" --mode net --name "ORV_63K_$i" \
        --password 12345678 --data-dir "$scratch/device$i" >"$scratch/device$i.log" 2>&1 &
    pids="$pids $!"
    wait_for_device "$scratch/device$i.log" "$!"
    devices="$devices --device $address"
    i=$((i + 1))
done

export ORVANE_PASSWORD=12345678 HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" \
    XDG_DATA_HOME="$scratch/data"
# Bytes of content the devices have received so far, from their logs.
received() {
    cat "$scratch"/device*.log | sed -n 's/^receiving file name=.* size=\([0-9]*\)$/\1/p' |
        awk '{ sum += $1 } END { print sum + 0 }'
}

deploy() {
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    "$bin/orvane-cli" deploy bench "$media/picture1.png" "$media/picture2.png" \
        "$media/picture3.png" "$media/video1.mp4:2" "$media/video2.mp4" $devices \
        --model 63K --jobs "$count" >"$scratch/out" || { cat "$scratch/out" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

echo "deploy of 3 pictures and 2 videos to $count devices of one model"
first=$(deploy)
conversions=$(find "$scratch/cache/orvane/content" -maxdepth 1 -name '*.mp4' | wc -l)
before=$(received)
echo "first run:  $conversions conversions (goal: 5), $before bytes received, $first s"
second=$(deploy)
echo "second run: $(($(received) - before)) bytes received (goal: 0), $second s"
