#!/bin/sh
# Builds the upload benchmark and runs it in a private network namespace.
#
#   scripts/bench-upload.sh [size-MiB ...]      (default: 64 512)
#
# ORVANE_BUILD_DIR chooses the build directory (default: build).
set -eu
cd "$(dirname "$0")/.."
build="${ORVANE_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target orvane-bench-upload -j"${ORVANE_JOBS:-$(nproc)}"
exec tests/netns-run.sh "$build/bin/orvane-bench-upload" "$@"
