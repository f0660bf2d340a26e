#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# --version and --help answer on a terminal without any window system: no X or Wayland display and
# no platform chosen. Usage: no_display_test.sh TARNWELL VERSION
set -u
program=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# run NAME ARGS: exit status, standard output and error of the program without a display
run() {
    name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$program" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
    status=$?
    [ "$status" -eq 0 ] || fail "$name: exit $status: $(head -5 "$tmp/$name.err")"
}

for arg in --version -v; do
    run "version$arg" "$arg"
    grep -qx "Tarnwell $version" "$tmp/version$arg.out" || fail "$arg: $(cat "$tmp/version$arg.out")"
done
for arg in --help -h; do
    run "help$arg" "$arg"
    for word in "Usage:" "--all-tools" "--verbose" "--version"; do
        grep -q -e "$word" "$tmp/help$arg.out" || fail "$arg: no $word in: $(cat "$tmp/help$arg.out")"
    done
done
# Other options still go on to the window, which cannot start without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$program" --verbose >/dev/null 2>&1 &&
    fail "--verbose started without a display"
[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
