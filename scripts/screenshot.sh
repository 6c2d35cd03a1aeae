#!/bin/sh
# Builds the program and its screenshot driver, runs the window under a
# virtual X server inside a private network namespace (the window creates the
# device link's sockets) beside a simulated device at 192.168.2.1, and writes
# docs/screenshot-*.png.
#
#   scripts/screenshot.sh [build folder]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-screenshot"}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target orvane shellshot orvane-devicesim -j4

mkdir -p "$root/docs"
# The program keeps its small files in the working directory: use a scratch one.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Inside the namespace: the simulated device first (its demo content), then
# the window; the device stops when the screenshots are done.
"$root/tests/netns-run.sh" sh -c '
    build=$1 docs=$2
    "$build/bin/orvane-devicesim" --address 192.168.2.1 --mode normal --name ORV_63K \
        >sim.log 2>&1 &
    sim=$!
    trap "kill $sim 2>/dev/null; wait $sim 2>/dev/null" EXIT
    tries=0
    until grep -qx ready sim.log; do
        if ! kill -0 "$sim" 2>/dev/null || [ "$tries" -ge 100 ]; then
            echo "The simulated device did not start:" >&2
            cat sim.log >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/shellshot" "$docs"
' screenshot "$build" "$root/docs"
