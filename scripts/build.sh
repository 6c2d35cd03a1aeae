#!/bin/sh
# Configures and builds into build/ (or ORVANE_BUILD_DIR): everything, or
# only the targets named.
#
#   scripts/build.sh [target ...]
#
# ORVANE_JOBS sets how many compile jobs run at once (default: one per core).
set -eu
cd "$(dirname "$0")/.."
# Compiler-cache hits across clones need paths relative to the tree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
build="${ORVANE_BUILD_DIR:-build}"
jobs="${ORVANE_JOBS:-$(nproc)}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$jobs" --target "$@"
else
    cmake --build "$build" -j"$jobs"
fi
