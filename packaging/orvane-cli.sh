#!/bin/sh
# Starts orvane-cli from the private directory of the installed tree, where
# the transcode script lies beside it. It stays in the directory it was
# started from, so that files are named as the user sees them; it finds the
# remembered passwords in the window's data directory itself.
set -eu
exec "$(dirname "$(readlink -f "$0")")/../lib/orvane/bin/orvane-cli" "$@"
