#!/bin/sh
# Tries Orvane without a display device: installs what is missing, builds,
# then runs a simulated device and Orvane together in one private network
# namespace, so that search and connection never leave this machine while
# the window still opens on your desktop. Stops the device when Orvane exits.
#
#   scripts/run.sh [simulator options]     e.g. --mode normal, --fault late
#                                          (build/bin/orvane-devicesim --help)
#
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
# shellcheck disable=SC2317 # called by the trap
stop() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
    if [ -n "$tailer" ]; then kill "$tailer" 2>/dev/null || true; fi
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    rm -f "$log"
    rm -rf "$workdir"
}
trap stop EXIT
trap 'exit 130' INT TERM

wait_for_device "$log" "$sim"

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
