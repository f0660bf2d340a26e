#!/bin/sh
# tarnwell-cli smart N --xlsx FILE on a fresh demo lab: the workbook of a SATA and an NVMe drive
# read back with openpyxl against the JSON table, and the failures (exit codes, no file left).
# Usage: cli_smart_xlsx_test.sh CLI MAKE_LAB CHECKER
set -u
cli="$1"
make_lab="$2"
checker="$3"
. "$(dirname "$0")/cli_test_lib.sh"

lab=$("$make_lab" "$tmp/lab") || { echo "make-lab failed"; exit 1; }

mkdir "$tmp/books"
expect 0 sata-json "$cli" --json --lab "$lab" smart 1 --xlsx "$tmp/books/sata.xlsx"
expect 0 nvme-json "$cli" --json --lab "$lab" smart --xlsx "$tmp/books/nvme.xlsx" 2
expect 0 sata-text "$cli" --lab "$lab" smart 1 --xlsx "$tmp/books/sata-text.xlsx"
grep -q "Workbook written to $tmp/books/sata-text.xlsx" "$tmp/sata-text.out" || fail "text output names the workbook"

/usr/bin/python3 "$checker" "$tmp" || fail "workbook checks"

# Failures: nothing written, an earlier file kept.
expect 2 no-name "$cli" --lab "$lab" smart 1 --xlsx
expect 2 two-names "$cli" --lab "$lab" smart 1 --xlsx "$tmp/a.xlsx" --xlsx "$tmp/b.xlsx"
expect 1 unwritable "$cli" --lab "$lab" smart 1 --xlsx /proc/tarnwell-cli-smart.xlsx
grep -q "cannot write /proc/tarnwell-cli-smart.xlsx" "$tmp/unwritable.err" || fail "the failed save is explained"
echo "earlier" >"$tmp/books/usb.xlsx"
expect 1 usb "$cli" --lab "$lab" smart 3 --xlsx "$tmp/books/usb.xlsx"
[ "$(cat "$tmp/books/usb.xlsx")" = "earlier" ] || fail "a drive without S.M.A.R.T. data leaves the earlier file"
expect 1 no-drive "$cli" --lab "$lab" smart 17 --xlsx "$tmp/books/none.xlsx"
[ ! -e "$tmp/books/none.xlsx" ] || fail "no workbook for a missing drive"
leftovers=$(ls -A "$tmp/books" | grep -v -x -e sata.xlsx -e nvme.xlsx -e sata-text.xlsx -e usb.xlsx)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tarnwell-cli workbook checks passed"
