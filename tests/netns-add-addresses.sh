#!/bin/sh
# Adds COUNT consecutive IPv4 addresses from FIRST to loopback, for as many
# simulated devices (orvane-devicesim --count COUNT --first-address FIRST).
# Only inside the private namespace of tests/netns-run.sh, where nothing can
# leave the machine.
#
#   tests/netns-add-addresses.sh FIRST COUNT
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 FIRST COUNT" >&2
    exit 2
fi
if [ "${ORVANE_NETNS_INSIDE:-}" != "1" ] || [ "$(ip -o link show | cut -d: -f2 | tr -d " ")" != "lo" ]; then
    echo "$0: only inside tests/netns-run.sh (a namespace with loopback alone)" >&2
    exit 2
fi
case "$2" in
'' | *[!0-9]*)
    echo "$0: COUNT must be a number" >&2
    exit 2
    ;;
esac

# Each address is one "addr add" line of one batch: a thousand take
# milliseconds, where a thousand ip runs take seconds.
echo "$1 $2" | awk '
{
    n = split($1, octet, ".")
    if (n != 4) { print "not an IPv4 address: " $1 > "/dev/stderr"; exit 2 }
    start = ((octet[1] * 256 + octet[2]) * 256 + octet[3]) * 256 + octet[4]
    if ($2 < 1 || start + $2 - 1 > 4294967295) {
        print "COUNT addresses from " $1 " do not fit" > "/dev/stderr"; exit 2
    }
    for (i = 0; i < $2; i++) {
        a = start + i
        printf "address add %d.%d.%d.%d/32 dev lo\n", int(a / 16777216) % 256,
            int(a / 65536) % 256, int(a / 256) % 256, a % 256
    }
}' >"${TMPDIR:-/tmp}/orvane-addresses.$$" || { rm -f "${TMPDIR:-/tmp}/orvane-addresses.$$"; exit 2; }
ip -batch "${TMPDIR:-/tmp}/orvane-addresses.$$"
rm -f "${TMPDIR:-/tmp}/orvane-addresses.$$"
