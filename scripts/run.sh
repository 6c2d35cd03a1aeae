#!/bin/sh
# Tries Orvane without a display device: installs what is missing, builds,
# then runs a simulated device and Orvane together in one private network
# namespace, so that search and connection never leave this machine while
# the window still opens on your desktop. Stops the device when Orvane exits.
#
#   scripts/run.sh [simulator options]     e.g. --mode normal, --fault late
#                                          (build/bin/orvane-devicesim --help)
#
# A small fleet of simulated displays comes with it (ORVANE_FLEET=0 leaves it
# out), listed in a scratch inventory, so that the Displays page is full.
# The terminal shows the device's lines; Orvane's own output (its debug lines
# and ffmpeg's) goes to a log file named at the start, or to the terminal as
# well with ORVANE_VERBOSE=1. ORVANE_JOBS sets the build's job count.
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="${ORVANE_BUILD_DIR:-build}"

if [ "${ORVANE_SIM_INSIDE:-}" != "1" ]; then
    require_display run.sh
    scripts/install-deps.sh
    if [ -z "${ORVANE_BUILD_DIR:-}" ]; then
        # Only what runs here: not the tests and tools.
        scripts/build.sh orvane orvane-cli orvane-devicesim
    fi
    # An X display ":N" is reached through an abstract socket first, and
    # abstract sockets belong to the network namespace; "unix:N" takes the
    # socket file in /tmp/.X11-unix, which every namespace can reach.
    case "${DISPLAY:-}" in
        :*) DISPLAY="unix${DISPLAY}"; export DISPLAY ;;
    esac
    ORVANE_SIM_INSIDE=1 exec tests/netns-run.sh "$0" "$@"
fi

# Inside the namespace from here on.
mode=net
address=""
name=ORV_57M_4G
password=""
prev=""
for arg in "$@"; do
    case "$prev" in
        --mode) mode="$arg" ;;
        --address) address="$arg" ;;
        --name) name="$arg" ;;
        --password) password="$arg" ;;
    esac
    case "$arg" in
        --mode=*) mode="${arg#--mode=}" ;;
        --address=*) address="${arg#--address=}" ;;
        --name=*) name="${arg#--name=}" ;;
        --password=*) password="${arg#--password=}" ;;
    esac
    prev="$arg"
done

# In normal mode the client goes to the chosen model's own hotspot address;
# 192.168.43.1 is the one of model 57M_4G.
extra=""
if [ -z "$address" ]; then
    if [ "$mode" = "normal" ]; then address=192.168.43.1; else address=192.168.2.1; fi
    extra="--address $address"
fi

log="$(mktemp "${TMPDIR:-/tmp}/orvane-sim-log.XXXXXX")"
# Kept after the run, for reading what went wrong.
applog="$(mktemp "${TMPDIR:-/tmp}/orvane-run.XXXXXX.log")"
# Orvane keeps remembered passwords and playlist copies in its working
# directory; for a session with the simulated device that is a scratch one.
workdir="$(mktemp -d "${TMPDIR:-/tmp}/orvane-sim-work.XXXXXX")"
bin="$(cd "$build/bin" && pwd)"
# shellcheck disable=SC2086
"$build/bin/orvane-devicesim" $extra "$@" >"$log" 2>&1 &
sim=$!
tailer=""
app=""
fleet=""
# shellcheck disable=SC2317 # called by the trap
stop() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
    if [ -n "$tailer" ]; then kill "$tailer" 2>/dev/null || true; fi
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    for pid in $fleet; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -f "$log"
    rm -rf "$workdir"
}
trap stop EXIT
trap 'exit 130' INT TERM

wait_for_device "$log" "$sim"

# The fleet: displays on loopback addresses of this namespace, one password
# for all (orvane-cli, which the Displays page runs, takes it from
# ORVANE_PASSWORD), their inventory and journal in a scratch data directory.
XDG_DATA_HOME="$workdir/data"
XDG_CACHE_HOME="$workdir/cache"
export XDG_DATA_HOME XDG_CACHE_HOME
fleet_password=24681357
if [ "${ORVANE_FLEET:-1}" != "0" ]; then
    : >"$workdir/fleet.txt"
    n=1
    for entry in "63K site=lobby" "63K site=lobby floor=1" "120K site=hall" \
        "120K site=hall floor=2" "57M site=shop" "86M site=shop floor=1"; do
        fleet_model=${entry%% *}
        fleet_address="127.0.1.$n"
        "$build/bin/orvane-devicesim" --address "$fleet_address" --mode net \
            --name "ORV_${fleet_model}_$n" --password "$fleet_password" \
            >"$workdir/fleet$n.log" 2>&1 &
        fleet="$fleet $!"
        echo "$fleet_address model=$entry" >>"$workdir/fleet.txt"
        n=$((n + 1))
    done
    n=1
    for pid in $fleet; do
        wait_for_device "$workdir/fleet$n.log" "$pid"
        n=$((n + 1))
    done
    "$build/bin/orvane-cli" inventory import "$workdir/fleet.txt" >/dev/null
    # Their names, as they answer a search (the file holds none); the device
    # for the other pages answers too and is left out of the fleet.
    "$build/bin/orvane-cli" search --add >/dev/null 2>&1 || true
    "$build/bin/orvane-cli" inventory remove "$address" >/dev/null 2>&1 || true
    ORVANE_PASSWORD=$fleet_password
    export ORVANE_PASSWORD
fi

case "$address" in
    192.168.2.1) models="27R, 44K, 44R, 63K, 63M or 63V" ;;
    192.168.0.1) models="120K or 120R" ;;
    192.168.43.1) models="57M, 57M_4G, 86M or 120M" ;;
    *) models="" ;;
esac

echo "================================================================"
echo " Simulated device \"$name\" at $address ($mode mode)"
if [ "$mode" = "net" ]; then
    if [ -z "$password" ]; then
        password="$(sed -n 's/^password: //p' "$log")"
    fi
    echo " In Orvane choose net mode and press Search, pick \"$name\","
    echo " and type the password when asked:  $password"
    echo " (or enter the address $address by hand and pick the model in that name:"
    echo " the model decides which settings Orvane shows)."
else
    if [ -n "$models" ]; then
        echo " In Orvane choose normal mode and one of the models $models."
    else
        echo " Normal mode reaches only 192.168.2.1, 192.168.0.1 or 192.168.43.1;"
        echo " restart with one of these as --address."
    fi
fi
echo " Firmware updates: \"Add\" a file whose name contains HV_orb; the file"
echo " dialog lists only one named exactly HV_orb, so type any other such name."
if [ -n "$fleet" ]; then
    echo " The Displays page lists a fleet of six more simulated displays"
    echo " (127.0.1.1 to 127.0.1.6, tagged by site; password $fleet_password)."
fi
echo " The device's log follows, prefixed with [device]. Orvane's own output"
if [ "${ORVANE_VERBOSE:-}" = "1" ]; then
    echo " (debug lines, ffmpeg) is shown too and kept in $applog"
else
    echo " (debug lines, ffmpeg) is in $applog"
    echo " (ORVANE_VERBOSE=1 shows it here too)."
fi
echo "================================================================"

# The banner already showed the start-up lines, password included.
shown=$(wc -l <"$log")
tail --pid="$sim" -n +"$((shown + 1))" -f "$log" | sed -u 's/^/[device] /' &
tailer=$!

(cd "$workdir" && exec "$bin/orvane") >"$applog" 2>&1 &
app=$!
if [ "${ORVANE_VERBOSE:-}" = "1" ]; then
    tail --pid="$app" -n +1 -f "$applog" &
fi
status=0
wait "$app" || status=$?
app=""
echo "Orvane ended (status $status); its output is in $applog"
exit "$status"
