#!/bin/sh
# The tree's format and shell checks, as CI runs them: every C++ file as
# .clang-format has it, every shell script clean under shellcheck.
set -eu
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck -x
