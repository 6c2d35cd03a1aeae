#!/bin/sh
# Builds everything with AddressSanitizer and UBSan into build-asan/ (the
# normal build directory's name with -asan) and runs the whole suite there;
# any memory error, leak or undefined behaviour fails its test. Arguments go
# to ctest. ORVANE_PREBUILT=1 skips the build (scripts/test.sh builds it while
# the normal suite runs).
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
launch=$(sanitizer_launcher)
if [ "${ORVANE_PREBUILT:-0}" != "1" ]; then
    install_deps_once
    build_sanitize
fi
cd "$(asan_build_dir)"
$launch ctest --output-on-failure -j"$(test_jobs)" "$@"
