#!/bin/sh
# Runs a command in a new network namespace whose only interface is loopback.
exec unshare --user --map-root-user --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
