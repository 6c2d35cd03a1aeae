#!/bin/sh
# orvane-cli against many simulated devices (one simulator process serving
# them all, inside a private network namespace): a search, the status of
# every device, a deploy of one file, and the same deploy again, which must
# find nothing to do. For each device count and each --jobs it prints wall
# time, CPU of the whole run, peak memory of orvane-cli and of its largest
# worker, the exit status and the devices that failed.
#
#   bench/bench-fleet.sh [count ...]          (default: 100 500 1000)
#
# ORVANE_BENCH_JOBS      the --jobs values (default: "16 32 64")
# ORVANE_BENCH_MB        size of the deployed file in MB (default: 20)
# ORVANE_BUILD_DIR       the build directory (default: build)
# ORVANE_BENCH_CPUS      cores orvane-cli and its workers are held to, as
#                        taskset takes them ("0-3" stands for a 4-core host;
#                        default: all); the simulated devices run on the rest
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
build="$(build_dir)"
enter_bench_namespace "$0" "$@"

counts=${*:-100 500 1000}
jobs_list=${ORVANE_BENCH_JOBS:-16 32 64}
megabytes=${ORVANE_BENCH_MB:-20}
# The range set aside for benchmarks; it exists only inside this namespace.
first=198.18.0.1
bin="$(cd "$build/bin" && pwd)"
measure="$(pwd)/bench/fleetmeasure.py"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench-fleet.XXXXXX")
sim=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# orvane-cli as run: held to ORVANE_BENCH_CPUS by a script that becomes it
# (exec keeps the process the figures are taken of).
cli="$bin/orvane-cli"
sim_pin=""
cpus=${ORVANE_BENCH_CPUS:-}
if [ -n "$cpus" ]; then
    cli="$scratch/orvane-cli"
    printf '#!/bin/sh\nexec taskset -c %s "%s" "$@"\n' "$cpus" "$bin/orvane-cli" >"$cli"
    chmod +x "$cli"
    # The devices are not the host's work: they get the other cores.
    rest=$(python3 -c 'import os, sys
held = set()
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    held.update(range(int(a), int(b or a) + 1))
print(",".join(str(c) for c in sorted(os.sched_getaffinity(0) - held)))' "$cpus")
    [ -n "$rest" ] && sim_pin="taskset -c $rest"
fi

most=0
for count in $counts; do [ "$count" -gt "$most" ] && most=$count; done
tests/netns-add-addresses.sh "$first" "$most"

head -c "$((megabytes * 1000 * 1000))" /dev/urandom >"$scratch/content.bin"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_CACHE_HOME="$scratch/home/cache"
export ORVANE_PASSWORD=12345678
mkdir -p "$HOME"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
    "load before: $(cut -d' ' -f1-3 /proc/loadavg)${cpus:+, orvane-cli held to cores $cpus}"
echo "deployed file: $megabytes MB (sent as it is, no conversion)"

# Waits for the simulator's "ready" line (a thousand devices take a while).
wait_ready() {
    tries=0
    until grep -qx ready "$1"; do
        if ! kill -0 "$2" 2>/dev/null || [ "$tries" -ge 600 ]; then
            echo "The simulated devices did not start:" >&2
            tail -5 "$1" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
}

# run NAME OUTPUT command...: one line of figures, and the failed devices.
run() {
    name=$1
    out=$2
    shift 2
    figures=$("$measure" "$out" -- "$@")
    failed=$(grep -c '"ok":false' "$out" || true)
    printf '  %-14s %s  failed %s\n' "$name" "$figures" "$failed"
}

for count in $counts; do
    echo "$first $count" | awk '{
        split($1, o, "."); s = ((o[1] * 256 + o[2]) * 256 + o[3]) * 256 + o[4]
        for (i = 0; i < $2; i++) { a = s + i
            printf "%d.%d.%d.%d\n", int(a / 16777216) % 256, int(a / 65536) % 256,
                int(a / 256) % 256, a % 256 } }' >"$scratch/devices.txt"
    for jobs in $jobs_list; do
        echo "$count devices, --jobs $jobs"
        rm -rf "$scratch/sim" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
        mkdir -p "$scratch/sim"
        # shellcheck disable=SC2086 # sim_pin: a command and its arguments, or nothing
        $sim_pin "$bin/orvane-devicesim" --count "$count" --first-address "$first" --mode net \
            --name ORV_63K --password "$ORVANE_PASSWORD" --keep-hashes-only \
            --data-dir "$scratch/sim" >"$scratch/sim.log" 2>&1 &
        sim=$!
        wait_ready "$scratch/sim.log" "$sim"

        figures=$("$measure" "$scratch/search.out" -- "$cli" search)
        found=$(grep -c 'ORV_63K_' "$scratch/search.out" || true)
        printf '  %-14s %s  found %s of %s\n' search "$figures" "$found" "$count"

        run status "$scratch/status.out" "$cli" status --model 63K \
            --devices "$scratch/devices.txt" --jobs "$jobs" --json
        before=$(grep -c 'receiving file' "$scratch/sim.log" || true)
        run deploy "$scratch/deploy.out" "$cli" deploy bench "$scratch/content.bin" \
            --model 63K --devices "$scratch/devices.txt" --jobs "$jobs" --json
        middle=$(grep -c 'receiving file' "$scratch/sim.log" || true)
        run "deploy again" "$scratch/again.out" "$cli" deploy bench \
            "$scratch/content.bin" --model 63K --devices "$scratch/devices.txt" --jobs "$jobs" --json
        after=$(grep -c 'receiving file' "$scratch/sim.log" || true)
        echo "  files received: $((middle - before)) by the deploy, $((after - middle)) by the second"
        grep -h '"ok":false' "$scratch/status.out" "$scratch/deploy.out" "$scratch/again.out" |
            head -3 | cut -c1-300 || true

        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
        sim=""
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
