#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# TARNWELL_LAB chooses the lab in a plain process; in a set-user-ID process (secure execution) the
# caller's environment must not switch the library to a lab, so the probe reports the native one.
# Usage: secure_environment_test.sh PROBE
set -u
probe=$1
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: needs root and the user nobody to make a set-user-ID copy"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "$probe" "$dir/probe"
chown nobody "$dir/probe"
chmod 4755 "$dir/probe"

failures=0
check() { # name expected actual
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1: expected '$2', got '$3'"
        failures=$((failures + 1))
    fi
}
plain=$(TARNWELL_LAB="$dir/lab.json" "$probe")
check "a plain process takes TARNWELL_LAB" lab "$plain"
setuid=$(TARNWELL_LAB="$dir/lab.json" "$dir/probe")
check "a set-user-ID process ignores TARNWELL_LAB" native "$setuid"
unset_lab=$(env -u TARNWELL_LAB "$probe")
check "without TARNWELL_LAB the native backend" native "$unset_lab"
[ "$failures" = 0 ]
