#!/bin/sh
# Builds the program and its screenshot driver, runs the window under a
# virtual X server inside a private network namespace (the window creates the
# device link's sockets) and writes docs/screenshot-*.png.
#
#   scripts/screenshot.sh [build folder]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-screenshot"}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target orvane shellshot -j4

mkdir -p "$root/docs"
# The program keeps its small files in the working directory: use a scratch one.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/tests/netns-run.sh" xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/bin/shellshot" "$root/docs"
