#!/bin/sh
# Installs what is missing, builds, and runs every test: the normal suite
# (arguments go to its ctest), then the same suite under AddressSanitizer and
# UBSan, then every fuzz target for a bounded time. Tests that open sockets
# each run in a private network namespace of their own.
#
#   scripts/test.sh [ctest args...]
#   ORVANE_QUICK=1 scripts/test.sh [ctest args...]   the normal suite only
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${ORVANE_BUILD_DIR:-build}"
scripts/build.sh
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@")
[ "${ORVANE_QUICK:-0}" = "1" ] && exit 0
scripts/test-sanitize.sh
scripts/fuzz.sh
