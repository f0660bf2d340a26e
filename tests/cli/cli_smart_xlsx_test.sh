#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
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
expect 0 sata-korean env LANG=ko_KR.UTF-8 LC_ALL= "$cli" --lab "$lab" smart 1 --xlsx "$tmp/books/sata-korean.xlsx"
grep -q "Workbook written to $tmp/books/sata-text.xlsx" "$tmp/sata-text.out" || fail "text output names the workbook"

# A drive whose raw identify data has bytes that are not UTF-8 (FFh, 9Bh) in its model and serial:
# the workbook is still one a reader opens, with U+FFFD in their place.
mkdir "$tmp/bad-id"
/usr/bin/python3 - "$tmp/bad-id" <<'EOF'
import struct
import sys

identify = bytearray(512)


def ata_string(word, words, text):
    """An identify string: space padded, the two bytes of every word swapped."""
    text = text.ljust(2 * words, b" ")
    for i in range(words):
        identify[2 * (word + i)] = text[2 * i + 1]
        identify[2 * (word + i) + 1] = text[2 * i]


ata_string(10, 10, b"SN\xff\x9bX1")
ata_string(23, 4, b"FW1")
ata_string(27, 20, b"Model \xff\x9b bad")
struct.pack_into("<H", identify, 2 * 49, 0x0300)  # LBA and DMA
struct.pack_into("<I", identify, 2 * 60, 2048)  # sectors
struct.pack_into("<H", identify, 2 * 82, 1)  # S.M.A.R.T. supported
struct.pack_into("<H", identify, 2 * 85, 1)  # and enabled
with open(sys.argv[1] + "/d.identify", "wb") as f:
    f.write(identify)
with open(sys.argv[1] + "/lab.json", "w") as f:
    f.write('{"drives":[{"number":0,"bus":"sata","image":"d.img","sizeBytes":1048576,"identify":"d.identify"}]}')
EOF
expect 0 bad-identify "$cli" --lab "$tmp/bad-id/lab.json" smart 0 --xlsx "$tmp/books/bad-identify.xlsx"

/usr/bin/python3 "$checker" "$tmp" || fail "workbook checks"

# Failures: nothing written, an earlier file kept.
expect 1 no-name "$cli" --lab "$lab" smart 1 --xlsx
expect 1 two-names "$cli" --lab "$lab" smart 1 --xlsx "$tmp/a.xlsx" --xlsx "$tmp/b.xlsx"
expect 4 unwritable "$cli" --lab "$lab" smart 1 --xlsx /proc/tarnwell-cli-smart.xlsx
grep -q "cannot write /proc/tarnwell-cli-smart.xlsx" "$tmp/unwritable.err" || fail "the failed save is explained"
echo "earlier" >"$tmp/books/unknown.xlsx"
expect 4 unknown "$cli" --lab "$lab" smart 5 --xlsx "$tmp/books/unknown.xlsx"
[ "$(cat "$tmp/books/unknown.xlsx")" = "earlier" ] || fail "a drive without S.M.A.R.T. data leaves the earlier file"
expect 2 no-drive "$cli" --lab "$lab" smart 17 --xlsx "$tmp/books/none.xlsx"
[ ! -e "$tmp/books/none.xlsx" ] || fail "no workbook for a missing drive"
# What is at the path and is not a regular file is never replaced by the workbook.
mkfifo "$tmp/books/fifo"
expect 4 fifo "$cli" --lab "$lab" smart 1 --xlsx "$tmp/books/fifo"
[ -p "$tmp/books/fifo" ] || fail "a FIFO at the path was replaced"
grep -q "not a regular file" "$tmp/fifo.err" || fail "FIFO: $(cat "$tmp/fifo.err")"
if mknod "$tmp/books/null" c 1 3 2>/dev/null; then
    expect 4 node "$cli" --lab "$lab" smart 1 --xlsx "$tmp/books/null"
    [ -c "$tmp/books/null" ] || fail "a device node at the path was replaced"
    rm -f "$tmp/books/null"
fi
# Names up to the file system's 255 bytes are written.
long=$(printf '%0250d' 0).xlsx
expect 0 long "$cli" --lab "$lab" smart 1 --xlsx "$tmp/books/$long"
[ -f "$tmp/books/$long" ] || fail "a 255-byte name"
rm -f "$tmp/books/$long" "$tmp/books/fifo"
# A save that fails inside libxlsxwriter (the file size limit) gives one message, not its own lines.
# The table goes elsewhere: the limit is for the workbook.
expect 4 limit sh -c 'trap "" XFSZ; ulimit -f 2; exec "$@" >/dev/null' sh "$cli" --lab "$lab" smart 1 --xlsx "$tmp/books/limit.xlsx"
[ "$(wc -l <"$tmp/limit.err")" -eq 1 ] || fail "a failed save: not one message: $(cat "$tmp/limit.err")"
grep -q "ERROR" "$tmp/limit.err" && fail "a failed save: libxlsxwriter's lines: $(cat "$tmp/limit.err")"
# Without a loadable workbook writer module (none there, not a library, a library that is not the
# module) the save says which module failed and why, and writes nothing.
printf 'not a library' >"$tmp/not-a-module.so"
for module in "$tmp/no-such-module.so" "$tmp/not-a-module.so" "$(dirname "$cli")/libostraAPI_w.so.0"; do
    expect 4 no-module env TARNWELL_XLSX_MODULE="$module" "$cli" --lab "$lab" smart 1 --xlsx "$tmp/books/unknown.xlsx"
    grep -q "the workbook writer $module could not be loaded: ." "$tmp/no-module.err" ||
        fail "$module: the missing module is not explained: $(cat "$tmp/no-module.err")"
    [ "$(cat "$tmp/books/unknown.xlsx")" = "earlier" ] || fail "$module: the earlier file was replaced"
done
leftovers=$(ls -A "$tmp/books" | grep -v -x -e sata.xlsx -e nvme.xlsx -e sata-text.xlsx -e sata-korean.xlsx -e unknown.xlsx \
    -e bad-identify.xlsx)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tarnwell-cli workbook checks passed"
