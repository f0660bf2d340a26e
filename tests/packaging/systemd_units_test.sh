#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The weekly self-test's service and timer as systemd reads them: systemd-analyze verify finds no
# fault in either (the service running this build's tarnwell-cli), the timer starts that service,
# and the service runs the short test of every drive.
# Usage: systemd_units_test.sh SOURCE_DIR TARNWELL_CLI
set -eu
src=$1
cli=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "systemd units: $*" >&2
    exit 1
}

# The shared sandbox block goes where the unit names it, without its comment lines.
grep -v '^#' "$src/packaging/systemd/hardening.conf" >"$tmp/hardening"
sed -e "s|@TARNWELL_CLI_PATH@|$cli|g" -e "/^@TARNWELL_UNIT_HARDENING@\$/{r $tmp/hardening" -e "d}" \
    "$src/packaging/systemd/tarnwell-selftest.service.in" >"$tmp/tarnwell-selftest.service"
cp "$src/packaging/systemd/tarnwell-selftest.timer" "$tmp/"
grep -q '@TARNWELL_' "$tmp/tarnwell-selftest.service" && fail "a placeholder is left in the service"
grep -qx "ExecStart=$cli selftest all short" "$tmp/tarnwell-selftest.service" ||
    fail "the service does not start the short test of every drive"
grep -qx 'OnCalendar=weekly' "$tmp/tarnwell-selftest.timer" || fail "the timer is not weekly"
grep -qx 'WantedBy=timers.target' "$tmp/tarnwell-selftest.timer" || fail "the timer cannot be enabled"
cd "$tmp"
# Without a running systemd the check reads the units as they are; man pages are not looked up.
out=$(systemd-analyze verify --man=no ./tarnwell-selftest.timer ./tarnwell-selftest.service 2>&1) ||
    fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify says: $out"
echo "systemd units: verified"
