#!/bin/sh
# Builds the fuzz targets with clang into build-fuzz/ and runs each of them,
# all at once, for SECONDS (default 25) from its seeds in tests/fuzz/corpus.
# A crash, sanitizer report or broken property fails the run; the input that
# caused it is left in build-fuzz/fuzz/work/<target>/.
#
#   scripts/fuzz.sh [SECONDS] [ctest args...]
set -eu
cd "$(dirname "$0")/.."
# Compiler-cache hits across clones need paths relative to the tree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
# shellcheck source=scripts/common.sh
. scripts/common.sh
launch=$(sanitizer_launcher)
seconds="${1:-25}"
[ $# -gt 0 ] && shift
scripts/install-deps.sh
build="build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_FUZZ=ON -DORVANE_FUZZ_SECONDS="$seconds"
cmake --build "$build" -j"$(nproc)"
cd "$build"
$launch ctest --output-on-failure -j"$(nproc)" "$@"
