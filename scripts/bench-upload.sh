#!/bin/sh
# Builds the upload benchmark and runs it in a private network namespace.
#
#   scripts/bench-upload.sh [size-MiB ...]      (default: 64 512)
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target orvane-bench-upload -j"$(nproc)"
exec tests/netns-run.sh build/bin/orvane-bench-upload "$@"
