#!/bin/sh
# Configures and builds into build/ (or ORVANE_BUILD_DIR): everything, or
# only the targets named.
#
#   scripts/build.sh [target ...]
#
# ORVANE_JOBS sets how many compile jobs run at once (default: one per core).
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="$(build_dir)"
jobs="$(build_jobs)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$jobs" --target "$@"
else
    cmake --build "$build" -j"$jobs"
fi
