#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's terminal: a run prints nothing on standard error and only its own lines on standard
# output; --verbose, or QT_LOGGING_RULES naming the category, brings the diagnostic lines back.
# Usage: quiet_terminal_test.sh TARNWELL MAKE_LAB
set -u
program=$1
make_lab=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

lab=$("$make_lab" "$tmp/lab") || { echo "make-lab failed"; exit 1; }
mkdir -m 700 "$tmp/runtime"
export TARNWELL_LAB="$lab" TARNWELL_STARTUP_PROBE=1 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/runtime"
unset QT_LOGGING_RULES
# Leaks are the other program tests' business; a report here would only hide what this test is about.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# run NAME [ARGS]: the program's standard output and error in $tmp/NAME.out and $tmp/NAME.err
run() {
    name=$1
    shift
    timeout 60 "$program" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" || fail "$name: exit $?"
    grep -q "^first-paint disks=" "$tmp/$name.out" || fail "$name: no first-paint line: $(cat "$tmp/$name.out")"
    grep -q "^refresh-ms " "$tmp/$name.out" || fail "$name: no refresh-ms line"
}

run quiet
[ -s "$tmp/quiet.err" ] && fail "quiet: standard error not empty: $(head -5 "$tmp/quiet.err")"
# The device library's progress lines do not reach standard output either.
# probe_only NAME: standard output holds the start-up probe's lines and nothing else.
probe_only() {
    ! grep -qvE '^(first-paint|all-read|refresh-ms|stall-ms) ' "$tmp/$1.out"
}
probe_only quiet || fail "quiet: other lines on standard output: $(grep -vE '^(first-paint|all-read|refresh-ms|stall-ms) ' "$tmp/quiet.out" | head -5)"

run verbose --verbose
grep -q "FileName = .*, Function = .*, Line = " "$tmp/verbose.err" || fail "verbose: no trace line"
grep -q "smartinfo->remainLife:" "$tmp/verbose.err" || fail "verbose: no library progress line"
probe_only verbose || fail "verbose: library lines on standard output"

QT_LOGGING_RULES="tarnwell.debug=true" run rules
grep -q "FileName = .*, Function = .*, Line = " "$tmp/rules.err" || fail "QT_LOGGING_RULES: no trace line"

# A rule turning the category off has the last word over --verbose.
QT_LOGGING_RULES="tarnwell.debug=false" run ruled_off --verbose
grep -q "FileName = " "$tmp/ruled_off.err" && fail "QT_LOGGING_RULES=false with --verbose: trace lines shown"

[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
