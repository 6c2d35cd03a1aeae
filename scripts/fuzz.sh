#!/bin/sh
# Builds the fuzz targets with clang into build-fuzz/ (the normal build
# directory's name with -fuzz) and runs each of them, all at once, for
# SECONDS (default 25) from its seeds in tests/fuzz/corpus. A crash,
# sanitizer report or broken property fails the run; the input that caused
# it is left in build-fuzz/fuzz/work/<target>/. ORVANE_PREBUILT=1 skips the
# build (scripts/test.sh builds it while the normal suite runs).
#
#   scripts/fuzz.sh [SECONDS] [ctest args...]
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
launch=$(sanitizer_launcher)
seconds="${1:-25}"
[ $# -gt 0 ] && shift
if [ "${ORVANE_PREBUILT:-0}" != "1" ]; then
    install_deps_once
    build_fuzz "$seconds"
fi
cd "$(fuzz_build_dir)"
# Every target at once, however many cores: each runs for a fixed time.
targets=$(ctest -N "$@" | sed -n 's/^Total Tests: //p')
[ "${targets:-0}" -gt 0 ] || targets=1
$launch ctest --output-on-failure -j"$targets" "$@"
