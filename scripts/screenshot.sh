#!/bin/sh
# Builds the program, its screenshot driver and the simulated device, then,
# inside a private network namespace (the window creates the device link's
# sockets and connects to the simulated device), runs the window under a
# virtual X server and writes docs/screenshot-*.png.
#
#   scripts/screenshot.sh [build folder]   (default: ORVANE_BUILD_DIR, else
#                                           build-screenshot)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
build=${1:-${ORVANE_BUILD_DIR:-"$root/build-screenshot"}}

if [ "${ORVANE_SHOT_INSIDE:-}" != "1" ]; then
    cmake -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target orvane shellshot orvane-devicesim -j4
    mkdir -p "$root/docs"
    build=$(cd "$build" && pwd)
    ORVANE_SHOT_INSIDE=1 exec "$root/tests/netns-run.sh" "$root/scripts/screenshot.sh" "$build"
fi

# Inside the namespace from here on.
# The program keeps its small files in the working directory: use a scratch one.
work=$(mktemp -d)
# A simulated 4G device in net mode, found by the search, for the settings page.
password=13572468
"$build/bin/orvane-devicesim" --address 192.168.2.1 --mode net --name ORV_57M_4G \
    --password "$password" >"$work/device.log" 2>&1 &
sim=$!
# shellcheck disable=SC2317 # called by the trap
stop() {
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT

wait_for_device "$work/device.log" "$sim"

cd "$work"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/shellshot" "$root/docs" "$password"
