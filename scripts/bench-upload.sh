#!/bin/sh
# Builds the upload benchmark and runs it in a private network namespace.
#
#   scripts/bench-upload.sh [size-MiB ...]      (default: 64 512)
#
# ORVANE_BUILD_DIR chooses the build directory (default: build).
# ORVANE_BENCH_RATE limits loopback inside the namespace to a line rate
# (as tc writes it, for example 1gbit), so that both sides meet a network.
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="$(build_dir)"
if [ "${ORVANE_NETNS_INSIDE:-}" != "1" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target orvane-bench-upload -j"$(build_jobs)"
    exec tests/netns-run.sh "$0" "$@"
fi
if [ -n "${ORVANE_BENCH_RATE:-}" ]; then
    tc qdisc add dev lo root tbf rate "$ORVANE_BENCH_RATE" burst 1mbit latency 20ms
    echo "loopback limited to $ORVANE_BENCH_RATE"
fi
exec "$build/bin/orvane-bench-upload" "$@"
