#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The services among tarnwell-cli's units, as configured for installation: systemd-analyze security
# rates each at an exposure of 3.0 or less, and each has a start timeout (a drive that hangs in a
# command must not hold its timer for ever). An unhardened service fails the same check, so that a
# change of the rating's scale or of its options cannot pass everything unseen.
# Usage: unit_security_test.sh UNIT_DIR CLI_TEST_LIB
set -u
dir=$1
. "$2"
# The threshold is on systemd's internal scale, ten times the exposure it prints.
rate() {
    systemd-analyze security --offline=yes --threshold=30 "$1" >"$tmp/out" 2>&1
}

found=0
for unit in "$dir"/*.service; do
    [ -f "$unit" ] || continue
    found=$((found + 1))
    if rate "$unit"; then
        tail -n 1 "$tmp/out"
    else
        grep '✗\|→' "$tmp/out"
        fail "$(basename "$unit") is rated above 3.0"
    fi
    timeout=$(sed -n 's/^TimeoutStartSec=//p' "$unit" | tail -n 1)
    case $timeout in
    "" | 0 | infinity) fail "$(basename "$unit") has no start timeout" ;;
    esac
done
[ "$found" -gt 0 ] || fail "no service in $dir"

printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$tmp/bare.service"
! rate "$tmp/bare.service" || fail "an unhardened service passes: $(tail -n 1 "$tmp/out")"

[ "$failures" -eq 0 ]
