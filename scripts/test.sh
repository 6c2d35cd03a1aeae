#!/bin/sh
# Installs what is missing, builds, and runs every test. Tests that open
# sockets each run in a private network namespace of their own.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
