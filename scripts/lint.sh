#!/bin/sh
# The tree's format and shell checks, as CI runs them: every C++ file as
# .clang-format has it, every shell script clean under shellcheck; then
# clang-tidy (.clang-tidy) on the C++ sources changed in the working tree
# against HEAD, none on a clean checkout. ORVANE_TIDY=0 skips clang-tidy.
set -eu
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck -x

[ "${ORVANE_TIDY:-1}" = "1" ] || exit 0
changed=$({
    git diff --name-only --diff-filter=d HEAD -- '*.cpp'
    git ls-files --others --exclude-standard -- '*.cpp'
} | sort -u)
[ -n "$changed" ] || exit 0
# A tree of its own, configured only: clang-tidy needs each source's own
# command, which batched compiles would not give it, and the moc and uic
# output they include.
tidy="${ORVANE_BUILD_DIR:-build}-tidy"
cmake -S . -B "$tidy" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_UNITY_BUILD=OFF \
    -DCMAKE_GLOBAL_AUTOGEN_TARGET=ON \
    -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF >/dev/null
cmake --build "$tidy" --target autogen -j"${ORVANE_JOBS:-$(nproc)}" >/dev/null
echo "clang-tidy on the changed sources:"
echo "$changed"
# shellcheck disable=SC2086 # one argument per file
clang-tidy --quiet -p "$tidy" $changed
