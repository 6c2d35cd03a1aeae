#!/bin/sh
# Builds everything with AddressSanitizer and UBSan into build-asan/ and runs
# the whole suite there; any memory error, leak or undefined behaviour fails
# its test. Arguments go to ctest.
set -eu
cd "$(dirname "$0")/.."
# Compiler-cache hits across clones need paths relative to the tree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
# shellcheck source=scripts/common.sh
. scripts/common.sh
launch=$(sanitizer_launcher)
scripts/install-deps.sh
build="build-asan"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON
cmake --build "$build" -j"$(nproc)"
cd "$build"
$launch ctest --output-on-failure -j"$(nproc)" "$@"
