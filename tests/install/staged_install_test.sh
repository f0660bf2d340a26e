#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a DESTDIR staging folder: the installed layout (programs, library with its
# SONAME, header and pkg-config file, data, manuals, desktop integration), a C program built against
# the staged library through pkg-config, and the staged programs finding their data folder and the
# benchmark child and the workbook writer module from where they are installed.
# Usage: staged_install_test.sh BUILD_DIR PREFIX LIBDIR FAKE_DISKSPD MAKE_LAB CLI_TEST_LIB
build=$1
prefix=$2
libdir=$3
fake=$4
make_lab=$5
. "$6"

stage="$tmp/stage"
DESTDIR="$stage" cmake --install "$build" >"$tmp/install.log" 2>&1 || {
    cat "$tmp/install.log"
    exit 1
}
root="$stage$prefix"

# What must be installed, and how: x executable, f plain file (not executable), l link.
while read -r kind path; do
    [ -n "$kind" ] || continue
    p="$root/$path"
    case $kind in
    x) [ -f "$p" ] && [ -x "$p" ] || fail "not an executable: $path" ;;
    f) [ -f "$p" ] && [ ! -L "$p" ] && [ ! -x "$p" ] || fail "not a plain, non-executable file: $path" ;;
    l) [ -L "$p" ] || fail "not a link: $path" ;;
    esac
done <<EOF_LAYOUT
x bin/Tarnwell
x bin/tarnwell-cli
x bin/tarnwell-pkexec
x libexec/tarnwell/diskspd
f $libdir/libostraAPI_w.so.0.1.0
l $libdir/libostraAPI_w.so.0
l $libdir/libostraAPI_w.so
f $libdir/pkgconfig/ostraAPI_w.pc
f $libdir/tarnwell/tarnwell-xlsx.so
f include/ostraAPI.h
f share/tarnwell/smart_config.json
f share/tarnwell/smart_nvme_config.json
f share/tarnwell/translations/lang_Chinese.qm
f share/tarnwell/translations/lang_Korean.qm
f share/tarnwell/translations/lang_English.qm
f share/doc/tarnwell/固态硬盘FAQ_中文.pdf
f share/doc/tarnwell/固态硬盘FAQ_韩文.pdf
f share/doc/tarnwell/固态硬盘FAQ_英文.pdf
l share/tarnwell/固态硬盘FAQ_中文.pdf
l share/tarnwell/固态硬盘FAQ_韩文.pdf
l share/tarnwell/固态硬盘FAQ_英文.pdf
l share/tarnwell/Font/SourceHanSansCN-Regular.ttf
l share/tarnwell/Font/SourceHanSansCN-Bold.ttf
f share/applications/tarnwell.desktop
f share/applications/tarnwell-admin.desktop
f share/polkit-1/actions/org.tarnwell.tarnwell.policy
f share/icons/hicolor/64x64/apps/tarnwell.png
f share/icons/hicolor/scalable/apps/tarnwell.svg
f share/man/man1/tarnwell-cli.1.gz
f share/bash-completion/completions/tarnwell-cli
f share/man/man1/Tarnwell.1.gz
l share/man/man1/tarnwell-pkexec.1.gz
f share/doc/tarnwell-cli/prometheus/tarnwell.rules.yml
f share/metainfo/org.tarnwell.Tarnwell.metainfo.xml
EOF_LAYOUT

# The metrics service and timer run the installed tarnwell-cli; /usr's units go to /lib (Debian 12).
units="$root/lib/systemd/system"
[ "$prefix" != /usr ] || units="$stage/lib/systemd/system"
for unit in tarnwell-metrics.service tarnwell-metrics.timer tarnwell-selftest.service tarnwell-selftest.timer; do
    [ -f "$units/$unit" ] || fail "no $unit in $units"
done
grep -qx "ExecStart=$prefix/bin/tarnwell-cli metrics --out /var/lib/prometheus/node-exporter/tarnwell.prom" \
    "$units/tarnwell-metrics.service" || fail "tarnwell-metrics.service does not run $prefix/bin/tarnwell-cli"
grep -qx "ExecStartPre=-$prefix/bin/tarnwell-cli record --db /var/lib/tarnwell/history.db" \
    "$units/tarnwell-metrics.service" || fail "tarnwell-metrics.service does not record the drive history"
grep -qx "StateDirectory=tarnwell" "$units/tarnwell-metrics.service" || fail "tarnwell-metrics.service has no state folder"
grep -qx "ExecStart=$prefix/bin/tarnwell-cli selftest all short" "$units/tarnwell-selftest.service" ||
    fail "tarnwell-selftest.service does not run $prefix/bin/tarnwell-cli"

# Nothing else in the command path (no test programs, no build helpers), no program among the data.
[ "$(ls "$root/bin" | tr '\n' ' ')" = "Tarnwell tarnwell-cli tarnwell-pkexec " ] ||
    fail "bin holds: $(ls "$root/bin" | tr '\n' ' ')"
[ ! -e "$root/share/tarnwell/diskspd" ] || fail "the benchmark child among the data files"
python3 "$(dirname "$0")/check_run_paths.py" "$stage" >"$tmp/run_paths.out" ||
    fail "run paths of the staged files: $(cat "$tmp/run_paths.out")"
readelf -d "$root/$libdir/libostraAPI_w.so.0.1.0" | grep -q 'SONAME.*\[libostraAPI_w.so.0\]' ||
    fail "the library's SONAME is not libostraAPI_w.so.0"

# The program opens its help documents where its data is: relative links to the documentation.
for pdf in "$root"/share/tarnwell/*.pdf; do
    target=$(readlink "$pdf")
    [ "$target" = "../doc/tarnwell/$(basename "$pdf")" ] && [ -f "$root/share/doc/tarnwell/$(basename "$pdf")" ] ||
        fail "help document link $pdf leads to $target"
done

# The font links are relative and reach Noto Sans CJK from the final place of the data folder.
for weight in Regular Bold; do
    target=$(readlink "$root/share/tarnwell/Font/SourceHanSansCN-$weight.ttf")
    case $target in
    /*) fail "font link $weight is absolute: $target" ;;
    esac
    resolved=$(cd / && realpath -m "$prefix/share/tarnwell/Font/$target")
    [ "$resolved" = "/usr/share/fonts/opentype/noto/NotoSansCJK-$weight.ttc" ] && [ -f "$resolved" ] ||
        fail "font link $weight leads to $resolved"
done

# Desktop entries name the commands and the themed icon; the polkit action the installed program.
for entry in tarnwell tarnwell-admin; do
    desktop-file-validate --no-hints "$root/share/applications/$entry.desktop" || fail "$entry.desktop is not valid"
done
grep -qx 'Exec=Tarnwell' "$root/share/applications/tarnwell.desktop" || fail "tarnwell.desktop: Exec"
grep -qx 'Exec=tarnwell-pkexec' "$root/share/applications/tarnwell-admin.desktop" || fail "tarnwell-admin.desktop: Exec"
grep -qx 'Icon=tarnwell' "$root/share/applications/tarnwell.desktop" || fail "tarnwell.desktop: Icon"
grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$prefix/bin/Tarnwell</annotate>" \
    "$root/share/polkit-1/actions/org.tarnwell.tarnwell.policy" || fail "polkit action: exec.path"
grep -q '<allow_active>auth_admin</allow_active>' "$root/share/polkit-1/actions/org.tarnwell.tarnwell.policy" ||
    fail "polkit action: not auth_admin"

lab=$("$make_lab" "$tmp/lab" | tail -n 1)
export LD_LIBRARY_PATH="$root/$libdir"
unset TARNWELL_DISKSPD TARNWELL_LAB TARNWELL_XLSX_MODULE

# A C program built against the staged library through its pkg-config file.
cat >"$tmp/consumer.c" <<'EOF_C'
#include <ostraAPI.h>
#include <stdio.h>
int main(void)
{
    static DiskInfo disks[64];
    int count = 64;
    if (ostra_get_alldiskinfo(&count, disks) != ST_OK) {
        return 1;
    }
    printf("%d\n", count);
    return 0;
}
EOF_C
flags=$(PKG_CONFIG_SYSROOT_DIR="$stage" PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig" \
    pkg-config --cflags --libs ostraAPI_w) || fail "pkg-config does not know ostraAPI_w"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Werror -o "$tmp/consumer" "$tmp/consumer.c" $flags || fail "the C program does not build: $flags"
expect 0 consumer env TARNWELL_LAB="$lab" "$tmp/consumer"
[ "$(cat "$tmp/consumer.out")" -gt 0 ] 2>/dev/null || fail "the C program saw no lab drive: $(cat "$tmp/consumer.out")"

# The staged tarnwell-cli on the lab, and its benchmark with the installed child (here the stand-in).
# Run from elsewhere, it reads the S.M.A.R.T. configurations of the staged data folder: the lab's
# SATA, NVMe and USB drives are rated (the demo lab's last drive answers no probe: exit status 1).
cd "$tmp" || exit 1
expect 4 list "$root/bin/tarnwell-cli" --lab "$lab" list
[ "$(grep -c ' well ' "$tmp/list.out")" = 5 ] && ! grep -q 'S.M.A.R.T. analysis failed' "$tmp/list.out" ||
    fail "tarnwell-cli list did not rate the drives: $(cat "$tmp/list.out")"
# Its workbooks are written by the staged writer module, found from the program's own folder.
expect 0 xlsx "$root/bin/tarnwell-cli" --lab "$lab" smart 1 --xlsx "$tmp/smart.xlsx"
[ -s "$tmp/smart.xlsx" ] || fail "the staged tarnwell-cli wrote no workbook: $(cat "$tmp/xlsx.err")"
cp "$fake" "$root/libexec/tarnwell/diskspd"
mkdir -p "$tmp/bench/mnt/v1"
printf '{ "systemDisk": 0, "drives": [ { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": 500107862016, "volumes": [ { "name": "sda1", "mountDir": "mnt/v1", "totalBytes": 500000000000, "freeBytes": 300000000000 } ] } ] }\n' >"$tmp/bench/lab.json"
echo '4000000 0.001' >"$tmp/script"
expect 0 bench env FAKE_DISKSPD_LOG="$tmp/runs.log" FAKE_DISKSPD_SCRIPT="$tmp/script" "$root/bin/tarnwell-cli" --lab "$tmp/bench/lab.json" bench 0 --runs 1
[ "$(wc -l <"$tmp/runs.log" 2>/dev/null)" = 4 ] || fail "bench did not start the installed child four times"

# The staged program finds its data folder and paints the lab's drives. (Its font links lead out of
# the staging folder, to where they will be once installed: the installed package's test sees them.)
expect 0 program env QT_QPA_PLATFORM=offscreen TARNWELL_STARTUP_PROBE=1 TARNWELL_LAB="$lab" \
    timeout 60 "$root/bin/Tarnwell"
grep -q 'first-paint disks=[1-9]' "$tmp/program.out" || fail "Tarnwell did not paint: $(cat "$tmp/program.out")"
! grep -q 'no data folder' "$tmp/program.err" || fail "Tarnwell found no data folder"

[ "$failures" -eq 0 ] || exit 1
echo "staged install: all checks passed"
