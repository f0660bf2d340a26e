#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli clone's checks and layouts on lab drives, with Debian's partitioning tools as the
# judges: a GPT disk whose last partition fills it clones onto a drive of the same size; a hybrid
# MBR stays valid (`sgdisk -v`) and keeps only the entries of copied partitions; an MBR disk's boot
# gap is copied; a partition past the source's end is refused before the first write; two drives
# on one image are one disk; a drive that one process clones onto is refused to a second process,
# and to an erase, and onto the first one's source; an erase of a drive whose volumes are in use is
# refused like a clone; a source with a mounted file system is cloned frozen or live, as asked.
# Usage: cli_clone_plan_test.sh TARNWELL_CLI CLI_TEST_LIB SGDISK SFDISK
cli=$1
. "$2"
sgdisk=$3
sfdisk=$4
MiB=1048576

# 0: the source (system disk, system partition 2); 1 and 2: targets of the same size; 3: drive 2's
# image seen a second time; 4: a drive whose volume is mounted; 5: a source with a bad sector at its
# end, so that its clone holds the target for a few seconds and then fails.
mkdir "$tmp/vol"
cat >"$tmp/lab.json" <<JSON
{ "systemDisk": 0, "systemPartition": 2, "drives": [
  { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": $((64 * MiB)) },
  { "number": 1, "bus": "sata", "image": "d1.img", "sizeBytes": $((64 * MiB)) },
  { "number": 2, "bus": "nvme", "image": "d2.img", "sizeBytes": $((64 * MiB)) },
  { "number": 3, "bus": "sata", "image": "d2.img", "sizeBytes": $((64 * MiB)), "serial": "OTHER" },
  { "number": 4, "bus": "sata", "image": "d4.img", "sizeBytes": $((64 * MiB)),
    "volumes": [ { "name": "sde1", "mountDir": "vol", "totalBytes": $MiB, "freeBytes": $MiB } ] },
  { "number": 5, "bus": "sata", "image": "d5.img", "sizeBytes": $((64 * MiB)),
    "faults": { "readErrorSectors": [ 131000 ] } } ] }
JSON
for n in 0 1 2 4 5; do
    truncate -s $((64 * MiB)) "$tmp/d$n.img"
done
export LANG=C.UTF-8

clone() { # NAME SOURCE TARGET MODE
    expect 0 "$1" "$cli" --lab "$tmp/lab.json" clone --source "$2" --target "$3" --mode "$4" --yes
}
verify() { # IMAGE WHAT
    "$sgdisk" -v "$1" >"$tmp/verify" 2>&1
    grep -q "No problems found" "$tmp/verify" || fail "$2: sgdisk -v: $(cat "$tmp/verify")"
}
# mbr_starts IMAGE: the first sector of every used MBR entry, one a line
mbr_starts() {
    for k in 0 1 2 3; do
        [ "$(od -An -tu1 -j $((446 + 16 * k + 4)) -N1 "$1" | tr -d ' ')" = 0 ] ||
            od -An -tu4 -j $((446 + 16 * k + 8)) -N4 "$1" | tr -d ' '
    done
}
first_sector() { # IMAGE PARTITION
    "$sgdisk" -i "$2" "$1" | sed -n 's/^First sector: \([0-9]*\).*/\1/p'
}

# A GPT disk whose last partition fills it (sgdisk's default end, the last usable sector) clones
# onto a drive of the same size.
"$sgdisk" -o -n 1:2048:+8M -n 2:0:0 "$tmp/d0.img" >/dev/null || fail "sgdisk could not partition"
dd if=/dev/urandom of="$tmp/d0.img" bs=1M seek=1 count=62 conv=notrunc 2>/dev/null
"$sgdisk" -e "$tmp/d0.img" >/dev/null 2>&1
last=$("$sgdisk" -i 2 "$tmp/d0.img" | sed -n 's/^Last sector: \([0-9]*\).*/\1/p')
[ "$last" = $((64 * MiB / 512 - 34)) ] || fail "partition 2 should end at the last usable sector, not $last"
clone fill 0 1 whole
verify "$tmp/d1.img" "a GPT disk filled to its end"
cmp -s -i $((2048 * 512)) -n $(((last - 2048 + 1) * 512)) "$tmp/d0.img" "$tmp/d1.img" ||
    fail "a GPT disk filled to its end: the copied range differs"

# A hybrid MBR naming partitions 2 and 3: valid after a whole clone; after a system clone (up to
# partition 2) the entry of partition 3, which was not copied, is gone.
truncate -s 0 "$tmp/d0.img" && truncate -s $((64 * MiB)) "$tmp/d0.img"
"$sgdisk" -o -n 1:2048:+8M -n 2:0:+8M -n 3:0:+8M -h 2:3 "$tmp/d0.img" >/dev/null || fail "sgdisk could not make a hybrid"
verify "$tmp/d0.img" "the hybrid source"
second_start=$(first_sector "$tmp/d0.img" 2)
third_start=$(first_sector "$tmp/d0.img" 3)
mbr_starts "$tmp/d0.img" | grep -qx "$third_start" || fail "the hybrid source names no partition 3: $(mbr_starts "$tmp/d0.img")"
clone hybridwhole 0 1 whole
verify "$tmp/d1.img" "a hybrid MBR, whole disk"
[ "$(mbr_starts "$tmp/d1.img")" = "$(mbr_starts "$tmp/d0.img")" ] || fail "hybrid, whole disk: entries changed"
clone hybridsystem 0 2 system
verify "$tmp/d2.img" "a hybrid MBR, system mode"
mbr_starts "$tmp/d2.img" | grep -qx "$second_start" || fail "hybrid, system mode: partition 2's entry is gone"
mbr_starts "$tmp/d2.img" | grep -qx "$third_start" && fail "hybrid, system mode: partition 3's entry stayed"

# An MBR disk with boot code and a boot loader's core between sector 0 and the first partition.
truncate -s 0 "$tmp/d0.img" && truncate -s $((64 * MiB)) "$tmp/d0.img"
printf 'label: dos\nlabel-id: 0x5a1e0003\nstart=2048, size=20480\nstart=22528, size=20480\n' |
    "$sfdisk" "$tmp/d0.img" >/dev/null 2>&1 || fail "sfdisk could not partition"
dd if=/dev/urandom of="$tmp/d0.img" bs=440 count=1 conv=notrunc 2>/dev/null
dd if=/dev/urandom of="$tmp/d0.img" bs=512 seek=1 count=2047 conv=notrunc 2>/dev/null
for mode in whole system; do
    clone "gap$mode" 0 1 "$mode"
    cmp -s -n 440 "$tmp/d0.img" "$tmp/d1.img" || fail "MBR, $mode: the boot code differs"
    cmp -s -i 512 -n $((2047 * 512)) "$tmp/d0.img" "$tmp/d1.img" || fail "MBR, $mode: the boot gap differs"
    "$sfdisk" -d "$tmp/d1.img" >"$tmp/gap.dump" 2>&1
    grep -q "label-id: 0x5a1e0003" "$tmp/gap.dump" || fail "MBR, $mode: $(cat "$tmp/gap.dump")"
done

# A partition past the source's end (a header of a larger disk, valid CRCs): refused, nothing written.
truncate -s $((128 * MiB)) "$tmp/big.img"
"$sgdisk" -o -n 1:2048:+8M -n 2:0:+100M "$tmp/big.img" >/dev/null || fail "sgdisk could not partition"
dd if="$tmp/big.img" of="$tmp/d0.img" bs=512 count=34 conv=notrunc 2>/dev/null
dd if=/dev/urandom of="$tmp/d1.img" bs=1M count=1 conv=notrunc 2>/dev/null
cp "$tmp/d1.img" "$tmp/d1.before"
expect 4 pastend "$cli" --lab "$tmp/lab.json" clone --source 0 --target 1 --mode whole --yes
grep -q "physical disk 0" "$tmp/pastend.err" || fail "past the end: $(cat "$tmp/pastend.err")"
cmp -s "$tmp/d1.img" "$tmp/d1.before" || fail "past the end: the target was written"

# Drives 2 and 3 are one image: one disk listed twice.
expect 4 twice "$cli" --lab "$tmp/lab.json" clone --source 2 --target 3 --mode whole --yes
grep -q "must be different disks" "$tmp/twice.err" || fail "one disk listed twice: $(cat "$tmp/twice.err")"

# Two processes onto one target: the second is refused while the first holds it (the first runs
# into drive 5's bad sector and ends after its retries).
"$sgdisk" -o -n 1:2048:0 "$tmp/d5.img" >/dev/null || fail "sgdisk could not partition"
"$cli" --lab "$tmp/lab.json" clone --source 5 --target 1 --mode whole --yes >"$tmp/first.out" 2>"$tmp/first.err" &
first=$!
sleep 1.5
expect 4 second "$cli" --lab "$tmp/lab.json" clone --source 2 --target 1 --mode whole --yes
grep -q "in use" "$tmp/second.err" || fail "a second clone onto a held target: $(cat "$tmp/second.err")"
expect 4 heldErase "$cli" --lab "$tmp/lab.json" erase 1 --yes
grep -q "in use" "$tmp/heldErase.err" || fail "an erase of a held drive: $(cat "$tmp/heldErase.err")"
# The first clone holds its source too: a second process cannot clone onto it.
expect 4 ontoSource "$cli" --lab "$tmp/lab.json" clone --source 2 --target 5 --mode whole --yes
grep -q "in use" "$tmp/ontoSource.err" || fail "a clone onto a held source: $(cat "$tmp/ontoSource.err")"
wait $first
[ $? = 4 ] || fail "the first clone should fail on its bad sector: $(cat "$tmp/first.err")"

# An erase of a drive whose volume is in use is refused as a clone onto it is.
dd if=/dev/urandom of="$tmp/d4.img" bs=1M count=1 conv=notrunc 2>/dev/null
cp "$tmp/d4.img" "$tmp/d4.before"
expect 4 busyErase "$cli" --lab "$tmp/lab.json" erase 4 --yes
grep -q "partition sde1 is in use" "$tmp/busyErase.err" || fail "erase of a busy drive: $(cat "$tmp/busyErase.err")"
expect 4 busyClone "$cli" --lab "$tmp/lab.json" clone --source 2 --target 4 --mode whole --yes
grep -q "sde1" "$tmp/busyClone.err" || fail "clone onto a busy drive: $(cat "$tmp/busyClone.err")"
cmp -s "$tmp/d4.img" "$tmp/d4.before" || fail "the busy drive was written"

# A source with a mounted writable file system is a running system: the clone asks for --freeze
# or --live, and with --freeze says how long the file system was frozen.
"$sgdisk" -o -n 1:2048:0 "$tmp/d4.img" >/dev/null || fail "sgdisk could not partition"
expect 1 runningAsk "$cli" --lab "$tmp/lab.json" clone --source 4 --target 1 --mode whole --yes
grep -q "mounted writable file systems (sde1 on $tmp/vol)" "$tmp/runningAsk.err" ||
    fail "a running source: $(cat "$tmp/runningAsk.err")"
expect 0 runningFreeze "$cli" --lab "$tmp/lab.json" clone --source 4 --target 1 --mode whole --freeze --yes
grep -q "^sde1 on $tmp/vol was frozen for [0-9]* ms" "$tmp/runningFreeze.out" ||
    fail "a frozen clone: $(cat "$tmp/runningFreeze.out")"
expect 0 runningLive "$cli" --lab "$tmp/lab.json" clone --source 4 --target 1 --mode whole --live --yes
grep -q "frozen" "$tmp/runningLive.out" && fail "a live clone froze: $(cat "$tmp/runningLive.out")"
expect 1 freezeAndLive "$cli" --lab "$tmp/lab.json" clone --source 4 --target 1 --mode whole --freeze --live --yes

[ "$failures" -eq 0 ]
