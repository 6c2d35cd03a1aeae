#!/bin/sh
# Starts Orvane in a working directory of its own for this user, where it
# keeps its remembered passwords, the device log and playlist copies, so that
# none of them lands in the directory it happens to be started from.
set -eu

# The program lies in the private directory of the installed tree, whichever
# prefix that was installed to. Resolved before the change of directory, as
# this may have been started by a relative path.
program="$(dirname "$(readlink -f "$0")")/../lib/orvane/bin/orvane"

# Help and version only print: they need no working directory, so none is
# made for them.
for arg in "$@"; do
    case "$arg" in
        --) break ;;
        -h | --help | --help-all | -v | --version) exec "$program" "$@" ;;
    esac
done

case "${XDG_DATA_HOME:-}" in
    /*) data="$XDG_DATA_HOME" ;;
    *) data="${HOME:?HOME is not set}/.local/share" ;;
esac
dir="$data/orvane"
if [ ! -d "$dir" ]; then
    mkdir -p "$data"
    mkdir -m 0700 "$dir"
fi
cd "$dir"
exec "$program" "$@"
