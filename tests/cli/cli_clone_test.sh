#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli clone on lab drives whose images are partitioned with Debian's own tools: a GPT disk
# cloned onto a larger and onto a smaller drive passes `sgdisk -v` with every copied byte equal; an
# MBR system disk cloned in system mode keeps the entries up to the system partition (`sfdisk -d`);
# without --yes it is refused (exit 2) and nothing is written; a refusal gives the page's message.
# Usage: cli_clone_test.sh TARNWELL_CLI CLI_TEST_LIB SGDISK SFDISK
cli=$1
. "$2"
sgdisk=$3
sfdisk=$4
MiB=1048576

# drive 0: the MBR system disk (system partition 2); 1: a GPT disk; 2 larger, 3 smaller than it
cat >"$tmp/lab.json" <<JSON
{ "systemDisk": 0, "systemPartition": 2, "drives": [
  { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": $((128 * MiB)) },
  { "number": 1, "bus": "sata", "image": "d1.img", "sizeBytes": $((256 * MiB)) },
  { "number": 2, "bus": "nvme", "image": "d2.img", "sizeBytes": $((512 * MiB)) },
  { "number": 3, "bus": "sata", "image": "d3.img", "sizeBytes": $((192 * MiB)) } ] }
JSON
for n in 0 1 2 3; do
    size=$(sed -n "s/.*\"d$n.img\", \"sizeBytes\": \([0-9]*\).*/\1/p" "$tmp/lab.json")
    truncate -s "$size" "$tmp/d$n.img"
done
"$sgdisk" -o -n 1:2048:+32M -n 2:0:+64M -n 3:0:+40M "$tmp/d1.img" >/dev/null || fail "sgdisk could not partition"
# Data in the partitions and beyond the last one (which is not copied).
dd if=/dev/urandom of="$tmp/d1.img" bs=1M seek=1 count=200 conv=notrunc 2>/dev/null
"$sgdisk" -e "$tmp/d1.img" >/dev/null 2>&1 # the random data overwrote nothing of the table; keep it valid
last=$("$sgdisk" -i 3 "$tmp/d1.img" | sed -n 's/^Last sector: \([0-9]*\).*/\1/p')
[ -n "$last" ] || fail "no last sector of partition 3"

export LANG=C.UTF-8

# Without --yes a command that destroys a drive is refused as a usage error (exit 2) that says what
# would be destroyed and that --yes is needed, and writes nothing: clone (plain and JSON) as erase.
# name|arguments|what standard error names
while IFS='|' read -r name args destroyed; do
    # shellcheck disable=SC2086
    expect 1 "$name" "$cli" --lab "$tmp/lab.json" $args
    grep -q "$destroyed" "$tmp/$name.err" && grep -q "add --yes to go ahead" "$tmp/$name.err" ||
        fail "$name without --yes: $(cat "$tmp/$name.err")"
    cmp -s -n $((4 * MiB)) "$tmp/d2.img" /dev/zero || fail "$name without --yes wrote to drive 2"
done <<EOF_REFUSED
dry|clone --source 1 --target 2 --mode whole|destroy the partition table and everything on drive 2
dry-json|--json clone --source 1 --target 2 --mode whole|destroy the partition table and everything on drive 2
erase-dry|erase 2|destroy every byte on
EOF_REFUSED
[ ! -s "$tmp/dry.out" ] || fail "clone without --yes printed on standard output: $(cat "$tmp/dry.out")"
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); sys.exit(d["result"] != "dry-run")' "$tmp/dry-json.out" ||
    fail "clone --json without --yes: $(cat "$tmp/dry-json.out")"

for target in 2 3; do
    expect 0 "gpt$target" "$cli" --lab "$tmp/lab.json" clone --source 1 --target $target --mode whole --yes
    grep -q "^cloned 100%" "$tmp/gpt$target.out" || fail "clone onto $target: no progress lines"
    # Its own words: the window's advice to unplug the disk is not what a command line does.
    tail -n 1 "$tmp/gpt$target.out" | grep -q "^cloned .*: the target holds the copy" &&
        ! grep -qi "unplug" "$tmp/gpt$target.out" || fail "clone onto $target ends with: $(tail -n 1 "$tmp/gpt$target.out")"
    "$sgdisk" -v "$tmp/d$target.img" >"$tmp/verify$target" 2>&1
    grep -q "No problems found" "$tmp/verify$target" || fail "sgdisk -v on drive $target: $(cat "$tmp/verify$target")"
    copied=$(((last - 2048 + 1) * 512))
    cmp -s -i $((2048 * 512)) -n $copied "$tmp/d1.img" "$tmp/d$target.img" ||
        fail "clone onto $target: the copied range differs"
    "$sgdisk" -p "$tmp/d$target.img" | grep -c "^ *[123] " | grep -qx 3 || fail "clone onto $target: not 3 partitions"
done

# MBR system disk in system mode: entries 1 and 2 stay, entry 3 goes.
printf 'label: dos\nlabel-id: 0x1234abcd\nstart=2048, size=20480\nstart=22528, size=40960\nstart=63488, size=20480\n' |
    "$sfdisk" "$tmp/d0.img" >/dev/null 2>&1 || fail "sfdisk could not partition"
dd if=/dev/urandom of="$tmp/d0.img" bs=1M seek=1 count=40 conv=notrunc 2>/dev/null
expect 0 mbr "$cli" --lab "$tmp/lab.json" clone --source 0 --target 3 --mode system --yes
"$sfdisk" -d "$tmp/d3.img" >"$tmp/mbr.dump" 2>&1
grep -q "label-id: 0x1234abcd" "$tmp/mbr.dump" || fail "system clone: disk identifier lost: $(cat "$tmp/mbr.dump")"
[ "$(grep -c 'start=' "$tmp/mbr.dump")" = 2 ] || fail "system clone: expected entries 1 and 2: $(cat "$tmp/mbr.dump")"
grep -q "start= *22528, size= *40960" "$tmp/mbr.dump" || fail "system clone: entry 2 changed: $(cat "$tmp/mbr.dump")"
cmp -s -i $((2048 * 512)) -n $(((63487 - 2048 + 1) * 512)) "$tmp/d0.img" "$tmp/d3.img" ||
    fail "system clone: the copied range differs"

# Refusals carry the page's message, here in English.
expect 4 same "$cli" --lab "$tmp/lab.json" clone --source 1 --target 1 --mode whole --yes
grep -q "The source and the target must be different disks" "$tmp/same.err" || fail "same disk: $(cat "$tmp/same.err")"
expect 4 notsys "$cli" --lab "$tmp/lab.json" clone --source 1 --target 2 --mode system --yes
grep -q "not the system disk" "$tmp/notsys.err" || fail "system mode from drive 1: $(cat "$tmp/notsys.err")"
expect 1 usage "$cli" --lab "$tmp/lab.json" clone --source 1 --target 2 --mode sideways

[ "$failures" -eq 0 ]
