# shellcheck shell=sh
# Shell functions the scripts share; sourced by them, not run.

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
