#!/bin/sh
# Installs the Debian package on this machine with apt, runs the installed programs from where they
# are installed (tarnwell-cli on the demo lab, Tarnwell under the offscreen platform) and removes the
# package again, also when a check fails. Needs root; refuses when tarnwell is installed already, so
# that it never removes a package it did not install.
# Usage: installed_package_test.sh DEB MAKE_LAB
set -u
deb=$(realpath "$1")
make_lab=$(realpath "$2")
if dpkg-query -W -f='${Status}' tarnwell 2>/dev/null | grep -q "install ok installed"; then
    echo "installed package test: tarnwell is installed on this machine already; remove it first" >&2
    exit 1
fi
tmp=$(mktemp -d)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
cleanup() {
    DEBIAN_FRONTEND=noninteractive apt-get purge -y tarnwell >"$tmp/purge.log" 2>&1 || cat "$tmp/purge.log"
    rm -rf "$tmp"
}
trap cleanup EXIT

if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1; then
    cat "$tmp/apt.log"
    exit 1
fi
echo "installed $(dpkg-query -W -f='${Package} ${Version}, ${Installed-Size} KiB' tarnwell)"

cd /
lab=$("$make_lab" "$tmp/lab" | tail -n 1)
command -v tarnwell-cli | grep -qx /usr/bin/tarnwell-cli || fail "tarnwell-cli is not /usr/bin/tarnwell-cli"
# It reads the S.M.A.R.T. configurations in /usr/share/tarnwell: the lab's SATA and NVMe drives
# are rated (the demo lab's last drive answers no probe: exit status 1).
tarnwell-cli --lab "$lab" list >"$tmp/list.out" 2>"$tmp/list.err"
code=$?
sed 's/^/  /' "$tmp/list.out"
[ "$code" = 1 ] || fail "tarnwell-cli --lab list ended with $code: $(cat "$tmp/list.err")"
[ "$(grep -c ' well ' "$tmp/list.out")" = 3 ] && ! grep -q 'S.M.A.R.T. analysis failed' "$tmp/list.out" ||
    fail "tarnwell-cli list did not rate the lab's drives"
tarnwell-cli --help >/dev/null || fail "tarnwell-cli --help"
/usr/libexec/tarnwell/diskspd --help >/dev/null || fail "diskspd --help"
man -w tarnwell-cli >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man does not find tarnwell-cli(1)"

# The program, started from / : it finds its data in /usr/share/tarnwell (its fonts are registered),
# paints the lab's drives, and keeps running for a few seconds.
TARNWELL_LAB="$lab" QT_QPA_PLATFORM=offscreen TARNWELL_STARTUP_PROBE=1 timeout 60 /usr/bin/Tarnwell \
    >"$tmp/probe.out" 2>"$tmp/probe.err" || fail "Tarnwell (probe) ended with $?: $(cat "$tmp/probe.err")"
grep -q 'first-paint disks=[1-9]' "$tmp/probe.out" || fail "Tarnwell did not paint the lab's drives"
grep -q 'Noto Sans CJK' "$tmp/probe.err" || fail "Tarnwell did not register its fonts: $(cat "$tmp/probe.err")"
! grep -q 'no data folder' "$tmp/probe.err" || fail "Tarnwell found no data folder"
TARNWELL_LAB="$lab" QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/Tarnwell >/dev/null 2>"$tmp/run.err"
code=$?
[ "$code" = 124 ] || fail "Tarnwell ended with $code within 5 seconds: $(cat "$tmp/run.err")"

cleanup
trap - EXIT
if dpkg-query -W -f='${Status}' tarnwell 2>/dev/null | grep -q "installed"; then
    fail "tarnwell is still installed"
fi
for path in /usr/bin/Tarnwell /usr/share/tarnwell /usr/libexec/tarnwell; do
    [ ! -e "$path" ] || fail "$path is left after the package was removed"
done
[ "$failures" -eq 0 ] || exit 1
echo "installed package: all checks passed, package removed"
