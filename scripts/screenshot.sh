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

tries=0
until grep -qx ready "$work/device.log"; do
    if ! kill -0 "$sim" 2>/dev/null || [ "$tries" -ge 100 ]; then
        echo "The simulated device did not start:" >&2
        cat "$work/device.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done

cd "$work"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/shellshot" "$root/docs" "$password"
