#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli erase on a fresh demo lab: nothing happens without --yes, the SATA drive is refused
# while its volume is mounted and zeroed with --yes once it is not (a pattern written at both ends
# of its image first), the system disk and a drive without the ATA security feature set are refused
# and keep their data.
# Usage: cli_erase_test.sh CLI MAKE_LAB
set -u
cli="$1"
make_lab="$2"
. "$(dirname "$0")/cli_test_lib.sh"

lab=$("$make_lab" "$tmp/lab") || { echo "make-lab failed"; exit 1; }
dir=$(dirname "$lab")
# mark IMAGE: a pattern at the first and the last sector.
mark() {
    size=$(stat -c %s "$1")
    printf 'TARNWELL-PATTERN' | dd of="$1" bs=1 seek=0 conv=notrunc status=none
    printf 'TARNWELL-PATTERN' | dd of="$1" bs=1 seek=$((size - 512)) conv=notrunc status=none
}
marked() {
    size=$(stat -c %s "$1")
    [ "$(dd if="$1" bs=1 count=16 status=none)" = TARNWELL-PATTERN ] &&
        [ "$(dd if="$1" bs=1 skip=$((size - 512)) count=16 status=none)" = TARNWELL-PATTERN ]
}
for n in 0 1 2; do mark "$dir/disk$n.img"; done
size1=$(stat -c %s "$dir/disk1.img")

expect 1 without-yes "$cli" --lab "$lab" erase 1
grep -q "would destroy every byte on drive 1" "$tmp/without-yes.err" || fail "without --yes: says what would be destroyed"
marked "$dir/disk1.img" || fail "without --yes: the drive keeps its data"

# Its volume stands for a mounted partition: refused as a clone onto it is, nothing written.
expect 4 busy "$cli" --lab "$lab" erase 1 --yes
grep -q "partition sdb1 is in use" "$tmp/busy.err" || fail "busy: $(cat "$tmp/busy.err")"
marked "$dir/disk1.img" || fail "busy: the drive keeps its data"
# Unmounted (its volume taken out of the lab, and the NVMe drive's), it is erased.
/usr/bin/python3 - "$lab" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    lab = json.load(f)
for drive in lab["drives"][1:3]:
    drive.pop("volumes", None)
with open(sys.argv[1], "w") as f:
    json.dump(lab, f)
PY

expect 0 erase "$cli" --lab "$lab" erase 1 --yes
grep -q "Drive 1: erase succeeded" "$tmp/erase.out" || fail "erase: success reported"
[ "$(head -n 1 "$tmp/erase.err")" = open ] && grep -q -x "erase unit" "$tmp/erase.err" || fail "erase: a line per step"
marked "$dir/disk1.img" && fail "erase: the drive was not zeroed"
[ "$(stat -c %s "$dir/disk1.img")" = "$size1" ] || fail "erase: the image kept its size"
cmp -s -n 1048576 "$dir/disk1.img" /dev/zero || fail "erase: the first MiB reads zero"

expect 4 system-disk "$cli" --lab "$lab" erase 0 --yes
grep -q "the system disk cannot be securely erased" "$tmp/system-disk.err" || fail "system disk: refused"
marked "$dir/disk0.img" || fail "system disk: keeps its data"

# The NVMe drive: the dry run names the sanitize its controller offers, --yes erases with it.
expect 1 nvme-dry "$cli" --lab "$lab" erase 2
grep -q "would destroy every byte on drive 2 .* and on every other namespace of its controller, by sanitize, block erase" \
    "$tmp/nvme-dry.err" || fail "nvme dry run: $(cat "$tmp/nvme-dry.err")"
marked "$dir/disk2.img" || fail "nvme dry run: keeps its data"
expect 0 nvme "$cli" --lab "$lab" --json erase 2 --yes
/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["erased"] and d["method"] == "sanitize, block erase" and d["allNamespaces"], d' \
    "$tmp/nvme.out" || fail "nvme: JSON: $(cat "$tmp/nvme.out")"
marked "$dir/disk2.img" && fail "nvme: the drive was not erased"
cmp -s -n 1048576 "$dir/disk2.img" /dev/zero || fail "nvme: the first MiB reads zero"

# The erase leaves no password set, also for the next process: a second dry run would erase again.
expect 1 after-erase "$cli" --lab "$lab" erase 1
grep -q "would destroy every byte on drive 1" "$tmp/after-erase.err" || fail "after the erase: $(cat "$tmp/after-erase.err")"

# Drives that --yes refuses: the dry run says so and why, --yes refuses before any security command.
sec="$tmp/security"
mkdir -p "$sec"
cat >"$sec/lab.json" <<'JSON'
{ "systemDisk": 0, "drives": [
  { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": 1048576 },
  { "number": 1, "bus": "sata", "image": "d1.img", "sizeBytes": 500000768 },
  { "number": 2, "bus": "sata", "image": "d2.img", "sizeBytes": 1048576, "faults": { "securityFrozen": true } },
  { "number": 3, "bus": "usb-sata", "image": "d3.img", "sizeBytes": 1048576, "securityPassword": "secret" },
  { "number": 4, "bus": "nvme", "image": "d4.img", "sizeBytes": 1048576,
    "nvmeErase": { "sanicap": 0, "format": false } },
  { "number": 5, "bus": "other", "image": "d5.img", "sizeBytes": 1048576 },
  { "number": 6, "bus": "usb-nvme", "image": "d6.img", "sizeBytes": 1048576,
    "nvmeErase": { "sanicap": 0, "fna": 4 } },
  { "number": 7, "bus": "nvme", "image": "d7.img", "sizeBytes": 1048576,
    "nvmeErase": { "sanicap": 0, "fna": 1 } },
  { "number": 8, "bus": "nvme", "image": "d8.img", "sizeBytes": 1048576,
    "nvmeErase": { "sanicap": 3, "sanitizeMs": 1500 } } ] }
JSON
expect 1 small "$cli" --lab "$sec/lab.json" erase 1
grep -q "500.0 MB, by ATA security erase; add --yes" "$tmp/small.err" || fail "a drive under 1 GB: size in MB: $(cat "$tmp/small.err")"
for case in "2 frozen suspend" "3 locked unlock" "4 no-method offers.no.secure.erase" "5 not-supported this.kind.of.drive"; do
    set -- $case
    expect 4 "dry-$1" "$cli" --lab "$sec/lab.json" erase "$1"
    grep -q "would be refused: .*$3" "$tmp/dry-$1.err" || fail "dry run of drive $1 ($2): $(cat "$tmp/dry-$1.err")"
    expect 4 "yes-$1" "$cli" --lab "$sec/lab.json" erase "$1" --yes
    grep -q "$3" "$tmp/yes-$1.err" || fail "erase of drive $1 ($2): $(cat "$tmp/yes-$1.err")"
    grep -q -x -e "set password" -e "sanitize" -e "format" "$tmp/yes-$1.err" &&
        fail "erase of drive $1 ($2): an erase command was sent"
done
# The method each NVMe controller's capabilities choose, and what it reaches.
expect 1 dry-6 "$cli" --lab "$sec/lab.json" erase 6
grep -q "would destroy every byte on drive 6 ([^)]*), 1.0 MB, by format, cryptographic erase;" "$tmp/dry-6.err" ||
    fail "dry run of drive 6: $(cat "$tmp/dry-6.err")"
expect 1 dry-7 "$cli" --lab "$sec/lab.json" erase 7
grep -q "and on every other namespace of its controller, by format, user data erase;" "$tmp/dry-7.err" ||
    fail "dry run of drive 7: $(cat "$tmp/dry-7.err")"
# A sanitize that runs in the drive: its progress on standard error, a line at every tenth.
dd if=/dev/urandom of="$sec/d8.img" bs=1048576 count=1 status=none
expect 0 sanitize "$cli" --lab "$sec/lab.json" erase 8 --yes
grep -q "Drive 8: erase succeeded (sanitize, crypto erase)" "$tmp/sanitize.out" || fail "sanitize: $(cat "$tmp/sanitize.out")"
[ "$(grep -c '^sanitize [0-9]*%$' "$tmp/sanitize.err")" -ge 3 ] || fail "sanitize: progress lines: $(cat "$tmp/sanitize.err")"
grep -q '^sanitize 100%$' "$tmp/sanitize.err" || fail "sanitize: ends at 100%: $(cat "$tmp/sanitize.err")"
cmp -s "$sec/d8.img" /dev/zero -n 1048576 || fail "sanitize: the drive reads zero"
expect 4 json-dry "$cli" --lab "$sec/lab.json" --json erase 2
/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["dryRun"] and d["wouldBeRefused"] and "frozen" in d["error"], d' \
    "$tmp/json-dry.out" || fail "--json dry run: $(cat "$tmp/json-dry.out")"

expect 1 no-drive "$cli" --lab "$lab" erase --yes
expect 1 bad-flag "$cli" --lab "$lab" erase 1 --force

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tarnwell-cli erase checks passed"
