#!/bin/sh
# Installs what is missing, builds, and starts Orvane alone, for a real
# device on this computer's own network.
set -eu
# Remembered passwords ("password.txt") stay in the directory this is run from.
here="$(pwd)"
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
bin="$(pwd)/build/bin"
cd "$here"
exec "$bin/orvane" "$@"
