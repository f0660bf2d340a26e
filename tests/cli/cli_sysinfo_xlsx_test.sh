#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli sysinfo --xlsx FILE: the program's system-information workbook, written whatever the
# host queries return (dmidecode needs root), checked against the JSON output of the same run;
# the failures leave no file.
# Usage: cli_sysinfo_xlsx_test.sh CLI CHECKER
set -u
cli="$1"
checker="$2"
. "$(dirname "$0")/cli_test_lib.sh"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

mkdir "$tmp/books"
"$cli" --json sysinfo --xlsx "$tmp/books/host.xlsx" >"$tmp/json.out" 2>"$tmp/json.err"
code=$?
[ "$code" = 0 ] || [ "$code" = 4 ] || fail "sysinfo --json --xlsx: exit $code"
/usr/bin/python3 "$checker" "$tmp/json.out" "$tmp/books/host.xlsx" || fail "workbook checks"

"$cli" sysinfo --xlsx "$tmp/books/text.xlsx" >"$tmp/text.out" 2>"$tmp/text.err"
grep -q "Workbook written to $tmp/books/text.xlsx" "$tmp/text.out" || fail "text output names the workbook"
# The text speaks in words; the JSON keys are for scripts.
for label in "Operating system:" "Host name:" "User name:" "Serial number:" "Release date:"; do
    grep -q "^  $label" "$tmp/text.out" || fail "sysinfo text lacks \"$label\": $(cat "$tmp/text.out")"
done
! grep -Eq '^ +(hostName|userName|releaseDate|os):' "$tmp/text.out" || fail "sysinfo text shows JSON keys"

expect 1 no-name "$cli" sysinfo --xlsx
expect 1 other-argument "$cli" sysinfo 1
expect 4 unwritable "$cli" sysinfo --xlsx /proc/tarnwell-cli-sysinfo.xlsx
grep -q "cannot write /proc/tarnwell-cli-sysinfo.xlsx" "$tmp/unwritable.err" || fail "the failed save is explained"
leftovers=$(ls -A "$tmp/books" | grep -v -x -e host.xlsx -e text.xlsx)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tarnwell-cli sysinfo workbook checks passed"
