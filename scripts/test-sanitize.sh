#!/bin/sh
# Builds everything with AddressSanitizer and UBSan into build-asan/ and runs
# the whole suite there; any memory error, leak or undefined behaviour fails
# its test. Arguments go to ctest.
set -eu
cd "$(dirname "$0")/.."
# The sanitizer runtimes of this toolchain cannot place their shadow memory
# under the wider address randomisation of some newer kernels; run without it
# there when allowed.
launch=""
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] &&
    setarch "$(uname -m)" -R true 2>/dev/null; then
    launch="setarch $(uname -m) -R"
fi
scripts/install-deps.sh
build="build-asan"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON
cmake --build "$build" -j"$(nproc)"
cd "$build"
$launch ctest --output-on-failure -j"$(nproc)" "$@"
