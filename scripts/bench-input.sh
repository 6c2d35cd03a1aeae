#!/bin/sh
# Builds the input-latency benchmark and runs it in a private network
# namespace, beside a scripted device.
#
#   scripts/bench-input.sh
#
# ORVANE_BUILD_DIR chooses the build directory (default: build).
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="$(build_dir)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target orvane-bench-input orvane-cli orvane-devicesim -j"$(build_jobs)"
bench="$(cd "$build/bin" && pwd)/orvane-bench-input"
launcher="$(pwd)/tests/netns-run.sh"
# It writes the files it uploads into its working directory.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$launcher" "$bench" "$@"
