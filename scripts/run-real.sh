#!/bin/sh
# Installs what is missing, builds, and starts Orvane alone, for a real
# device on this computer's own network.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/bin/orvane "$@"
