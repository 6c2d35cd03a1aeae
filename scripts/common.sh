# shellcheck shell=sh
# Shell functions and settings the scripts share; sourced by them, not run.

# Compiler-cache hits across clones need paths relative to the tree.
CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
export CCACHE_BASEDIR

# Ninja runs the whole tree's compile jobs from one queue, where make keeps
# them per folder; a build folder keeps the generator it was first made with.
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
    CMAKE_GENERATOR=Ninja
    export CMAKE_GENERATOR
fi

# The build directories: the normal one (ORVANE_BUILD_DIR, default build/)
# and the sanitizer and fuzz ones named after it.
build_dir() { echo "${ORVANE_BUILD_DIR:-build}"; }
asan_build_dir() { echo "$(build_dir)-asan"; }
fuzz_build_dir() { echo "$(build_dir)-fuzz"; }

# How many compile jobs run at once (ORVANE_JOBS; default one per core).
build_jobs() { echo "${ORVANE_JOBS:-$(nproc)}"; }

# How many tests ctest runs at once: twice the cores, as the suites mostly
# wait on sockets and timers (ORVANE_TEST_JOBS chooses another number).
test_jobs() { echo "${ORVANE_TEST_JOBS:-$(($(nproc) * 2))}"; }

# Installs what is missing, once per run: a script started by another that
# has done it skips it.
install_deps_once() {
    if [ "${ORVANE_DEPS_CHECKED:-0}" != "1" ]; then
        scripts/install-deps.sh
        ORVANE_DEPS_CHECKED=1
        export ORVANE_DEPS_CHECKED
    fi
}

# Configures and builds the sanitizer tree.
build_sanitize() {
    cmake -S . -B "$(asan_build_dir)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON
    cmake --build "$(asan_build_dir)" -j"$(build_jobs)"
}

# Configures and builds the fuzz targets with clang; $1 is how long ctest
# runs each.
build_fuzz() {
    CC=clang CXX=clang++ cmake -S . -B "$(fuzz_build_dir)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVANE_FUZZ=ON -DORVANE_FUZZ_SECONDS="$1"
    cmake --build "$(fuzz_build_dir)" -j"$(build_jobs)"
}

# enter_bench_namespace "$0" "$@": the first step of a benchmark script.
# Outside a namespace it builds orvane-cli and the simulated device and
# starts the script again, with its arguments, in a private network
# namespace of its own; inside that namespace it returns.
enter_bench_namespace() {
    [ "${ORVANE_NETNS_INSIDE:-}" = "1" ] && return 0
    cmake -S . -B "$(build_dir)" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$(build_dir)" --target orvane-cli orvane-devicesim -j"$(build_jobs)" >/dev/null
    exec tests/netns-run.sh "$@"
}

# Prints the prefix that runs a sanitized program. The sanitizer runtimes of
# this toolchain cannot place their shadow memory under the wider address
# randomisation of some newer kernels; run without it there when allowed.
sanitizer_launcher() {
    if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] &&
        setarch "$(uname -m)" -R true 2>/dev/null; then
        echo "setarch $(uname -m) -R"
    fi
}

# wait_for_device LOG PID: returns once the simulated device running as PID
# has written "ready" to LOG; ends the script with the log if it exits or
# has not started within 10 seconds.
wait_for_device() {
    tries=0
    until grep -qx ready "$1"; do
        if ! kill -0 "$2" 2>/dev/null || [ "$tries" -ge 100 ]; then
            echo "The simulated device did not start:" >&2
            cat "$1" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
}

# require_display SCRIPT: ends the script before any work when no desktop
# session is there for the window.
require_display() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "$1: no display (DISPLAY and WAYLAND_DISPLAY are not set): run it in a" >&2
        echo "desktop session, over ssh -X, or under a virtual one: xvfb-run -a scripts/$1" >&2
        exit 1
    fi
}
