#!/bin/sh
# Runs a command in a fresh private network namespace where only loopback
# exists: lo up and multicast-capable, the multicast range routed to lo, and
# the devices' default hotspot addresses local. Nothing sent inside can leave
# this machine.
#
#   tests/netns-run.sh <command> [args...]
set -eu

if [ "${ORVANE_NETNS_INSIDE:-}" != "1" ]; then
    if [ "$(id -u)" = "0" ]; then
        ORVANE_NETNS_INSIDE=1 exec unshare --net -- "$0" "$@"
    else
        ORVANE_NETNS_INSIDE=1 exec unshare --user --map-root-user --net -- "$0" "$@"
    fi
fi

ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo
for addr in 192.168.2.1 192.168.0.1 192.168.43.1; do
    ip addr add "$addr/32" dev lo
done

export ORVANE_NETNS_INSIDE=1
exec "$@"
