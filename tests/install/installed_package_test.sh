#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages (tarnwell, tarnwell-cli, the library and its -dev package) on this
# machine with apt, runs the installed programs from where they are installed (tarnwell-cli on the
# demo lab, Tarnwell under the offscreen platform), checks the split and the files beside the
# programs, and removes the packages again, also when a check fails. Needs root; refuses when one of
# them is installed already, so that it never removes a package it did not install.
# Usage: installed_package_test.sh MAKE_LAB DEB...   (the -dbgsym packages are left out)
set -u
here=$(cd "$(dirname "$0")" && pwd)
units_source=$here/../../packaging/systemd
make_lab=$(realpath "$1")
shift
debs=""
packages=""
for deb in "$@"; do
    case $deb in *-dbgsym_*) continue ;; esac
    debs="$debs $(realpath "$deb")"
    packages="$packages $(dpkg-deb -f "$deb" Package)"
done
for p in tarnwell tarnwell-cli libostraapi-w0 libostraapi-w-dev; do
    case " $packages " in
    *" $p "*) ;;
    *)
        echo "installed package test: no package $p among:$packages" >&2
        exit 1
        ;;
    esac
done
tmp=$(mktemp -d)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The packages dpkg holds in any state but "not installed".
present() {
    for p in $packages; do
        case $(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null) in
        "" | "un"*) ;;
        *) echo "$p" ;;
        esac
    done
}
cleanup() {
    left=$(present)
    # shellcheck disable=SC2086
    [ -z "$left" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y $left >"$tmp/purge.log" 2>&1 || cat "$tmp/purge.log"
    rm -rf "$tmp"
}
if [ -n "$(present)" ]; then
    echo "installed package test: $(present | tr '\n' ' ')is on this machine already; purge it first" >&2
    rm -rf "$tmp"
    exit 1
fi
trap cleanup EXIT

# The packages' own files, before anything is installed: no run path the working directory can reach.
for deb in $debs; do
    dpkg-deb -x "$deb" "$tmp/unpacked" || fail "dpkg-deb -x $deb"
done
python3 "$here/check_run_paths.py" "$tmp/unpacked" >"$tmp/run_paths.out" ||
    fail "run paths of the packages' files: $(cat "$tmp/run_paths.out")"
deb_of() {
    for deb in $debs; do
        [ "$(dpkg-deb -f "$deb" Package)" != "$1" ] || echo "$deb"
    done
}
# No maintainer script of ours runs ldconfig: dpkg's trigger does (the library package would
# otherwise stay half-removed in "rc" state).
for deb in $debs; do
    rm -rf "$tmp/control" && dpkg-deb -e "$deb" "$tmp/control"
    ! grep -l ldconfig "$tmp/control"/p* 2>/dev/null || fail "$deb: a maintainer script calls ldconfig"
done
# tarnwell-cli serves a machine without a desktop: nothing of Qt, no fonts, neither in the package
# nor among everything its dependencies pull in (our own packages' dependencies included).
cli_deb=$(deb_of tarnwell-cli)
lib_deb=$(deb_of libostraapi-w0)
! dpkg-deb -c "$cli_deb" | grep -Ei 'qt5?|/fonts?/|\.ttf|\.ttc|\.qm$' || fail "tarnwell-cli ships Qt or font files"
deps=$(dpkg-deb -f "$cli_deb" Depends Pre-Depends Recommends; dpkg-deb -f "$lib_deb" Depends Pre-Depends)
# shellcheck disable=SC2046
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $(echo "$deps" | sed 's/^[A-Za-z-]*://; s/([^)]*)//g; s/|/,/g' | tr ',' '\n' |
        sed 's/ //g; s/:any$//' | grep -v '^libostraapi-w0$' | sort -u) 2>/dev/null |
    grep -v '^ ' | sort -u >"$tmp/closure"
[ -s "$tmp/closure" ] || fail "apt-cache gave no dependencies of tarnwell-cli"
! grep -Ei '^(libqt|qt|fonts-)' "$tmp/closure" || fail "installing tarnwell-cli pulls in Qt or fonts"

# shellcheck disable=SC2086
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $debs >"$tmp/apt.log" 2>&1; then
    cat "$tmp/apt.log"
    exit 1
fi
# shellcheck disable=SC2086
dpkg-query -W -f='installed ${Package} ${Version}, ${Installed-Size} KiB\n' $packages

cd /
lab=$("$make_lab" "$tmp/lab" | tail -n 1)
command -v tarnwell-cli | grep -qx /usr/bin/tarnwell-cli || fail "tarnwell-cli is not /usr/bin/tarnwell-cli"
# It reads the S.M.A.R.T. configurations in /usr/share/tarnwell: the lab's SATA and NVMe drives
# and the USB drives are rated (the demo lab's last drive answers no probe: exit status 1).
tarnwell-cli --lab "$lab" list >"$tmp/list.out" 2>"$tmp/list.err"
code=$?
sed 's/^/  /' "$tmp/list.out"
[ "$code" = 4 ] || fail "tarnwell-cli --lab list ended with $code: $(cat "$tmp/list.err")"
[ "$(grep -c ' well ' "$tmp/list.out")" = 5 ] && ! grep -q 'S.M.A.R.T. analysis failed' "$tmp/list.out" ||
    fail "tarnwell-cli list did not rate the lab's drives"
tarnwell-cli --help >/dev/null || fail "tarnwell-cli --help"
# It links the installed shared library and the system's C++ runtime, no copies of its own.
ldd /usr/bin/tarnwell-cli >"$tmp/ldd.out"
grep -q 'libostraAPI_w\.so\.0 => /.*lib/.*/libostraAPI_w\.so\.0' "$tmp/ldd.out" &&
    grep -q 'libstdc++\.so\.6 => /' "$tmp/ldd.out" || fail "tarnwell-cli does not link the shared libraries: $(cat "$tmp/ldd.out")"
[ -f /usr/share/bash-completion/completions/tarnwell-cli ] || fail "no bash completion for tarnwell-cli"
# The workbooks: the writer module from the library folder, loaded only for the save; the package
# depends on libxlsxwriter for it.
module=$(dpkg -L tarnwell-cli | grep '/tarnwell/tarnwell-xlsx\.so$')
[ -f "$module" ] && case "$module" in /usr/lib/*) true ;; *) false ;; esac || fail "tarnwell-cli ships no writer module under /usr/lib: $module"
tarnwell-cli --lab "$lab" smart 1 --xlsx "$tmp/smart.xlsx" >/dev/null 2>"$tmp/xlsx.err" && [ -s "$tmp/smart.xlsx" ] ||
    fail "installed tarnwell-cli writes no workbook: $(cat "$tmp/xlsx.err")"
! ldd /usr/bin/tarnwell-cli | grep -q libxlsxwriter || fail "installed tarnwell-cli loads libxlsxwriter at start"
dpkg-query -W -f='${Depends}' tarnwell-cli | grep -q 'libxlsxwriter' ||
    fail "tarnwell-cli does not depend on libxlsxwriter: $(dpkg-query -W -f='${Depends}' tarnwell-cli)"
/usr/libexec/tarnwell/diskspd --help >/dev/null || fail "diskspd --help"
dpkg -L tarnwell-cli | grep -q '^/usr/libexec/tarnwell/diskspd$' || fail "the benchmark child is not in tarnwell-cli"
# Every manual page names a command on the path.
for page in $(dpkg -L tarnwell tarnwell-cli | grep '^/usr/share/man/man1/.*\.1\.gz$'); do
    name=$(basename "$page" .1.gz)
    command -v "$name" >/dev/null || fail "manual page $page names no command on the path"
done
if command -v man >/dev/null; then
    for name in tarnwell-cli Tarnwell tarnwell-pkexec; do
        man -w "$name" >/dev/null 2>&1 || fail "man does not find $name(1)"
    done
fi
# The help documents: in the documentation folder, not compressed, opened through the links in the
# program's data folder.
for pdf in /usr/share/tarnwell/*.pdf; do
    [ -L "$pdf" ] && [ "$(readlink -e "$pdf")" = "/usr/share/doc/tarnwell/$(basename "$pdf")" ] ||
        fail "$pdf does not lead to /usr/share/doc/tarnwell"
done
[ "$(ls /usr/share/doc/tarnwell/*.pdf | wc -l)" = 3 ] || fail "help documents: $(ls /usr/share/doc/tarnwell)"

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

# The split: the library alone in its package, named after its SONAME; the program on top of the
# command line; the exact dependencies.
version=$(dpkg-query -W -f='${Version}' tarnwell)
dpkg-query -W -f='${Depends}' tarnwell | grep -q "tarnwell-cli (= $version)" ||
    fail "tarnwell does not depend on tarnwell-cli (= $version): $(dpkg-query -W -f='${Depends}' tarnwell)"
dpkg-query -W -f='${Depends}' tarnwell-cli | grep -q "libostraapi-w0 (= $version)" ||
    fail "tarnwell-cli does not depend on libostraapi-w0 (= $version): $(dpkg-query -W -f='${Depends}' tarnwell-cli)"
dpkg -L tarnwell | grep -q '^/usr/bin/tarnwell-cli$' && fail "tarnwell holds tarnwell-cli"
dpkg -L tarnwell-cli | grep -q '^/usr/bin/Tarnwell$' && fail "tarnwell-cli holds the program"
dpkg-query -W -f='${Depends}' libostraapi-w-dev | grep -q "libostraapi-w0 (= $version)" ||
    fail "libostraapi-w-dev does not depend on libostraapi-w0 (= $version)"
dpkg -L libostraapi-w0 | grep '/lib' | grep -v '/usr/share/' | grep -v '^/usr/lib$' >"$tmp/lib.files"
grep -q 'libostraAPI_w\.so\.0$' "$tmp/lib.files" && ! grep -q 'libostraAPI_w\.so$' "$tmp/lib.files" ||
    fail "libostraapi-w0 holds: $(cat "$tmp/lib.files")"
for f in /usr/include/ostraAPI.h ostraAPI_w.pc 'libostraAPI_w\.so$'; do
    dpkg -L libostraapi-w-dev | grep -q "$f" || fail "libostraapi-w-dev has no $f"
done
! dpkg -L tarnwell tarnwell-cli | grep -q 'libostraAPI_w\|ostraAPI\.h' || fail "tarnwell or tarnwell-cli holds library files"
# Building against the installed -dev package.
printf '#include <ostraAPI.h>\nint main(void) { return PELORN_GetResult() == -2 ? 0 : 1; }\n' >"$tmp/consumer.c"
# shellcheck disable=SC2046
cc -o "$tmp/consumer" "$tmp/consumer.c" $(pkg-config --cflags --libs ostraAPI_w) && "$tmp/consumer" ||
    fail "a program built with pkg-config ostraAPI_w does not build or run"

# Drive health for Prometheus: every unit of packaging/systemd installed with tarnwell-cli, the timers
# neither enabled nor started, the rules beside the docs, and the metrics of the lab.
for f in /usr/share/doc/tarnwell-cli/prometheus/tarnwell.rules.yml /usr/share/metainfo/org.tarnwell.Tarnwell.metainfo.xml \
    /usr/share/doc/libostraapi-w0/copyright /usr/share/doc/libostraapi-w-dev/copyright \
    /usr/share/doc/tarnwell-cli/copyright /usr/share/doc/tarnwell/copyright; do
    [ -f "$f" ] || fail "$f is not installed"
done
for source in "$units_source"/*.service* "$units_source"/*.timer*; do
    unit=$(basename "$source" .in)
    dpkg -L tarnwell-cli | grep -qx "/lib/systemd/system/$unit" || fail "tarnwell-cli does not ship $unit"
    ! grep -q '@[A-Z_]*@' "/lib/systemd/system/$unit" || fail "$unit is not configured: $(grep '@[A-Z_]*@' "/lib/systemd/system/$unit")"
done
for timer in $(dpkg -L tarnwell-cli | grep '^/lib/systemd/system/.*\.timer$'); do
    [ -z "$(find /etc/systemd/system -name "$(basename "$timer")" 2>/dev/null)" ] || fail "$timer is enabled"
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

# Removed (not purged), the library and its -dev package leave nothing behind, not even the "rc"
# state of a package with configuration; then everything is purged.
DEBIAN_FRONTEND=noninteractive apt-get remove -y libostraapi-w0 >"$tmp/remove.log" 2>&1 || cat "$tmp/remove.log"
for p in libostraapi-w0 libostraapi-w-dev; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)
    [ -z "$status" ] || [ "$status" = "un " ] || fail "$p is in state '$status' after removal"
done
cleanup
trap - EXIT
[ -z "$(present)" ] || fail "still known to dpkg after the purge: $(present | tr '\n' ' ')"
for path in /usr/bin/Tarnwell /usr/share/tarnwell /usr/libexec/tarnwell /usr/include/ostraAPI.h \
    /lib/systemd/system/tarnwell-metrics.timer "$module"; do
    [ ! -e "$path" ] || fail "$path is left after the packages were removed"
done
[ "$failures" -eq 0 ] || exit 1
echo "installed packages: all checks passed, packages removed"
