#!/bin/sh
# Installs what is missing, builds, and runs every test: the normal suite,
# then the same suite under AddressSanitizer and UBSan, then every fuzz
# target for a bounded time. The sanitizer and fuzz trees build while the
# normal suite runs (which mostly waits on sockets). Tests that open sockets
# each run in a private network namespace of their own.
#
#   scripts/test.sh [ctest args...] [--sanitize ctest args...] [--fuzz [SECONDS] ctest args...]
#   ORVANE_QUICK=1 scripts/test.sh [ctest args...]   the normal suite only
#
# Arguments before --sanitize go to the normal suite's ctest, those after it
# to the sanitizer suite's, those after --fuzz to scripts/fuzz.sh.
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh

# Single-quotes one argument for eval.
quoted() {
    printf "'%s' " "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
normal=""
sanitize=""
fuzz=""
stage=normal
for arg in "$@"; do
    case "$arg" in
        --sanitize) stage=sanitize; continue ;;
        --fuzz) stage=fuzz; continue ;;
    esac
    case "$stage" in
        normal) normal="$normal$(quoted "$arg")" ;;
        sanitize) sanitize="$sanitize$(quoted "$arg")" ;;
        fuzz) fuzz="$fuzz$(quoted "$arg")" ;;
    esac
done
eval "set -- $fuzz"
seconds=25
case "${1:-}" in
    '' | *[!0-9]*) ;;
    *) seconds="$1"; shift ;;
esac
fuzz="$seconds $(for arg in "$@"; do quoted "$arg"; done)"

started=$(date +%s)
times=""
# Notes how long the stage named $1 took since the last note.
lap() {
    now=$(date +%s)
    times="$times  $1: $((now - started)) s
"
    started=$now
}

install_deps_once
build="$(build_dir)"
scripts/build.sh
lap "normal build"
if [ "${ORVANE_QUICK:-0}" = "1" ]; then
    eval "set -- $normal"
    (cd "$build" && ctest --output-on-failure -j"$(test_jobs)" "$@")
    exit 0
fi

side_log="$build/side-builds.log"
echo "Building $(asan_build_dir)/ and $(fuzz_build_dir)/ alongside (log: $side_log)"
# At a lower priority: the suite's time-outs should not feel the compiler.
# shellcheck disable=SC2016 # $1 is the inner shell's
nice -n 10 sh -c '. scripts/common.sh && build_sanitize && build_fuzz "$1"' sh "$seconds" \
    >"$side_log" 2>&1 &
side=$!
suite=0
eval "set -- $normal"
(cd "$build" && ctest --output-on-failure -j"$(test_jobs)" "$@") || suite=$?
lap "normal suite (sanitizer and fuzz builds alongside)"
if ! wait "$side"; then
    tail -n 60 "$side_log" >&2
    echo "The sanitizer or fuzz build failed (whole log: $side_log)" >&2
    exit 1
fi
lap "rest of the sanitizer and fuzz builds"
[ "$suite" -eq 0 ] || exit "$suite"

eval "set -- $sanitize"
ORVANE_PREBUILT=1 scripts/test-sanitize.sh "$@"
lap "sanitizer suite"
eval "set -- $fuzz"
ORVANE_PREBUILT=1 scripts/fuzz.sh "$@"
lap "fuzzing"
printf 'Stage times:\n%s' "$times"
