#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages (tarnwell, the library and its -dev package) on this machine with apt,
# runs the installed programs from where they are installed (tarnwell-cli on the demo lab, Tarnwell
# under the offscreen platform), checks the split and the files beside the programs, and removes the
# packages again, also when a check fails. Needs root; refuses when one of them is installed
# already, so that it never removes a package it did not install.
# Usage: installed_package_test.sh MAKE_LAB DEB...
set -u
here=$(cd "$(dirname "$0")" && pwd)
make_lab=$(realpath "$1")
shift
debs=""
packages=""
for deb in "$@"; do
    debs="$debs $(realpath "$deb")"
    packages="$packages $(dpkg-deb -f "$deb" Package)"
done
for p in tarnwell libostraapi-w0 libostraapi-w-dev; do
    case " $packages " in
    *" $p "*) ;;
    *)
        echo "installed package test: no package $p among:$packages" >&2
        exit 1
        ;;
    esac
done
for p in $packages; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        echo "installed package test: $p is installed on this machine already; remove it first" >&2
        exit 1
    fi
done
tmp=$(mktemp -d)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
cleanup() {
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get purge -y $packages >"$tmp/purge.log" 2>&1 || cat "$tmp/purge.log"
    rm -rf "$tmp"
}
trap cleanup EXIT

# The packages' own files, before anything is installed: no run path the working directory can reach.
for deb in $debs; do
    dpkg-deb -x "$deb" "$tmp/unpacked" || fail "dpkg-deb -x $deb"
done
python3 "$here/check_run_paths.py" "$tmp/unpacked" >"$tmp/run_paths.out" ||
    fail "run paths of the packages' files: $(cat "$tmp/run_paths.out")"

# shellcheck disable=SC2086
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $debs >"$tmp/apt.log" 2>&1; then
    cat "$tmp/apt.log"
    exit 1
fi
echo "installed $(dpkg-query -W -f='${Package} ${Version}, ${Installed-Size} KiB' tarnwell)"

cd /
lab=$("$make_lab" "$tmp/lab" | tail -n 1)
command -v tarnwell-cli | grep -qx /usr/bin/tarnwell-cli || fail "tarnwell-cli is not /usr/bin/tarnwell-cli"
# It reads the S.M.A.R.T. configurations in /usr/share/tarnwell: the lab's SATA and NVMe drives
# and the USB drives are rated (the demo lab's last drive answers no probe: exit status 1).
tarnwell-cli --lab "$lab" list >"$tmp/list.out" 2>"$tmp/list.err"
code=$?
sed 's/^/  /' "$tmp/list.out"
[ "$code" = 1 ] || fail "tarnwell-cli --lab list ended with $code: $(cat "$tmp/list.err")"
[ "$(grep -c ' well ' "$tmp/list.out")" = 5 ] && ! grep -q 'S.M.A.R.T. analysis failed' "$tmp/list.out" ||
    fail "tarnwell-cli list did not rate the lab's drives"
tarnwell-cli --help >/dev/null || fail "tarnwell-cli --help"
# The workbooks: the writer module from the library folder, loaded only for the save; the package
# depends on libxlsxwriter for it.
module=$(dpkg -L tarnwell | grep '/tarnwell/tarnwell-xlsx\.so$')
[ -f "$module" ] && case "$module" in /usr/lib/*) true ;; *) false ;; esac || fail "tarnwell ships no writer module under /usr/lib: $module"
tarnwell-cli --lab "$lab" smart 1 --xlsx "$tmp/smart.xlsx" >/dev/null 2>"$tmp/xlsx.err" && [ -s "$tmp/smart.xlsx" ] ||
    fail "installed tarnwell-cli writes no workbook: $(cat "$tmp/xlsx.err")"
! ldd /usr/bin/tarnwell-cli | grep -q libxlsxwriter || fail "installed tarnwell-cli loads libxlsxwriter at start"
dpkg-query -W -f='${Depends}' tarnwell | grep -q 'libxlsxwriter' ||
    fail "tarnwell does not depend on libxlsxwriter: $(dpkg-query -W -f='${Depends}' tarnwell)"
/usr/libexec/tarnwell/diskspd --help >/dev/null || fail "diskspd --help"
man -w tarnwell-cli >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man does not find tarnwell-cli(1)"

# The program, started from / : it finds its data in /usr/share/tarnwell (its fonts are registered),
# paints the lab's drives, and keeps running for a few seconds (--verbose: its diagnostic lines on
# standard error, which name the fonts).
TARNWELL_LAB="$lab" QT_QPA_PLATFORM=offscreen TARNWELL_STARTUP_PROBE=1 timeout 60 /usr/bin/Tarnwell --verbose \
    >"$tmp/probe.out" 2>"$tmp/probe.err" || fail "Tarnwell (probe) ended with $?: $(cat "$tmp/probe.err")"
grep -q 'first-paint disks=[1-9]' "$tmp/probe.out" || fail "Tarnwell did not paint the lab's drives"
grep -q 'Noto Sans CJK' "$tmp/probe.err" || fail "Tarnwell did not register its fonts: $(cat "$tmp/probe.err")"
! grep -q 'no data folder' "$tmp/probe.err" || fail "Tarnwell found no data folder"
TARNWELL_LAB="$lab" QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/Tarnwell >/dev/null 2>"$tmp/run.err"
code=$?
[ "$code" = 124 ] || fail "Tarnwell ended with $code within 5 seconds: $(cat "$tmp/run.err")"

# The split: the library alone in its package, named after its SONAME; the exact dependencies.
version=$(dpkg-query -W -f='${Version}' tarnwell)
dpkg-query -W -f='${Depends}' tarnwell | grep -q "libostraapi-w0 (= $version)" ||
    fail "tarnwell does not depend on libostraapi-w0 (= $version): $(dpkg-query -W -f='${Depends}' tarnwell)"
dpkg-query -W -f='${Depends}' libostraapi-w-dev | grep -q "libostraapi-w0 (= $version)" ||
    fail "libostraapi-w-dev does not depend on libostraapi-w0 (= $version)"
dpkg -L libostraapi-w0 | grep '/lib' | grep -v '/usr/share/' | grep -v '^/usr/lib$' >"$tmp/lib.files"
grep -q 'libostraAPI_w\.so\.0$' "$tmp/lib.files" && ! grep -q 'libostraAPI_w\.so$' "$tmp/lib.files" ||
    fail "libostraapi-w0 holds: $(cat "$tmp/lib.files")"
for f in /usr/include/ostraAPI.h ostraAPI_w.pc 'libostraAPI_w\.so$'; do
    dpkg -L libostraapi-w-dev | grep -q "$f" || fail "libostraapi-w-dev has no $f"
done
! dpkg -L tarnwell | grep -q 'libostraAPI_w\|ostraAPI\.h' || fail "tarnwell holds library files"
# Building against the installed -dev package.
printf '#include <ostraAPI.h>\nint main(void) { return PELORN_GetResult() == -2 ? 0 : 1; }\n' >"$tmp/consumer.c"
# shellcheck disable=SC2046
cc -o "$tmp/consumer" "$tmp/consumer.c" $(pkg-config --cflags --libs ostraAPI_w) && "$tmp/consumer" ||
    fail "a program built with pkg-config ostraAPI_w does not build or run"

# Drive health for Prometheus: the units installed but not enabled, the rules beside the docs, and
# the metrics of the lab.
for f in /lib/systemd/system/tarnwell-metrics.service /lib/systemd/system/tarnwell-metrics.timer \
    /usr/share/doc/tarnwell/prometheus/tarnwell.rules.yml /usr/share/metainfo/org.tarnwell.Tarnwell.metainfo.xml \
    /usr/share/doc/libostraapi-w0/copyright /usr/share/doc/libostraapi-w-dev/copyright; do
    [ -f "$f" ] || fail "$f is not installed"
done
grep -q '^ExecStart=/usr/bin/tarnwell-cli metrics --out /var/lib/prometheus/node-exporter/tarnwell.prom$' \
    /lib/systemd/system/tarnwell-metrics.service || fail "tarnwell-metrics.service does not run the installed tarnwell-cli"
[ ! -e /etc/systemd/system/timers.target.wants/tarnwell-metrics.timer ] || fail "tarnwell-metrics.timer is enabled"
for f in /lib/systemd/system/tarnwell-selftest.service /lib/systemd/system/tarnwell-selftest.timer; do
    [ -f "$f" ] || fail "$f is not installed"
done
grep -q '^ExecStart=/usr/bin/tarnwell-cli selftest all short$' /lib/systemd/system/tarnwell-selftest.service ||
    fail "tarnwell-selftest.service does not run the installed tarnwell-cli"
[ ! -e /etc/systemd/system/timers.target.wants/tarnwell-selftest.timer ] || fail "tarnwell-selftest.timer is enabled"
tarnwell-cli --lab "$lab" metrics --out "$tmp/tarnwell.prom" && grep -q '^tarnwell_drive_health{.*state="well"} 1' "$tmp/tarnwell.prom" ||
    fail "tarnwell-cli metrics on the lab"

cleanup
trap - EXIT
for p in $packages; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
        fail "$p is still installed"
    fi
done
for path in /usr/bin/Tarnwell /usr/share/tarnwell /usr/libexec/tarnwell /usr/include/ostraAPI.h \
    /lib/systemd/system/tarnwell-metrics.timer "$module"; do
    [ ! -e "$path" ] || fail "$path is left after the packages were removed"
done
[ "$failures" -eq 0 ] || exit 1
echo "installed packages: all checks passed, packages removed"
