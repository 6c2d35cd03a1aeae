#!/bin/sh
# Configures and builds into build/ (or ORVANE_BUILD_DIR): everything, or
# only the targets named.
#
#   scripts/build.sh [target ...]
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="$(build_dir)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$(nproc)" --target "$@"
else
    cmake --build "$build" -j"$(nproc)"
fi
