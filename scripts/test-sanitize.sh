#!/bin/sh
# Builds everything with AddressSanitizer and UBSan into build-asan/ and runs
# the whole suite there; any memory error, leak or undefined behaviour fails
# its test. Arguments go to ctest.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
cd build-asan
ctest --output-on-failure -j"$(nproc)" "$@"
