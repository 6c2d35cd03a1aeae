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
    cmake --build "$build" --target orvane orvane-cli shellshot orvane-devicesim -j"$(build_jobs)"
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
# A fleet for the Displays page: six displays on loopback addresses, one
# password for all, listed in a scratch inventory.
XDG_DATA_HOME="$work/data"
XDG_CACHE_HOME="$work/cache"
ORVANE_PASSWORD=24681357
ORVANE_SHOT_FLEET="$work/fleet.txt"
export XDG_DATA_HOME XDG_CACHE_HOME ORVANE_PASSWORD ORVANE_SHOT_FLEET
fleet=""
: >"$ORVANE_SHOT_FLEET"
n=1
for entry in "63K site=lobby" "63K site=lobby floor=1" "120K site=hall" \
    "120K site=hall floor=2" "57M site=shop" "86M site=shop floor=1"; do
    model=${entry%% *}
    "$build/bin/orvane-devicesim" --address "127.0.1.$n" --mode net --name "ORV_${model}_$n" \
        --password "$ORVANE_PASSWORD" >"$work/fleet$n.log" 2>&1 &
    fleet="$fleet $!"
    echo "127.0.1.$n model=$entry" >>"$ORVANE_SHOT_FLEET"
    n=$((n + 1))
done
# shellcheck disable=SC2317 # called by the trap
stop() {
    for pid in $sim $fleet; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT

wait_for_device "$work/device.log" "$sim"
n=1
for pid in $fleet; do
    wait_for_device "$work/fleet$n.log" "$pid"
    n=$((n + 1))
done

cd "$work"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/shellshot" "$root/docs" "$password"
