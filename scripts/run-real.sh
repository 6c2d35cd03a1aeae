#!/bin/sh
# Installs what is missing, builds, and starts Orvane alone, for a real
# device on this computer's own network. It runs as installed (staged into
# build/stage), so it keeps its files where an installed Orvane does:
# remembered passwords, the device log and playlist copies in
# ${XDG_DATA_HOME:-~/.local/share}/orvane.
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh
require_display run-real.sh
scripts/install-deps.sh
build="${ORVANE_BUILD_DIR:-build}"
scripts/build.sh orvane orvane-cli orvane_docs
cmake --install "$build" --prefix "$build/stage" >/dev/null
exec "$build/stage/bin/orvane" "$@"
