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

expect 2 without-yes "$cli" --lab "$lab" erase 1
grep -q "would destroy every byte on drive 1" "$tmp/without-yes.err" || fail "without --yes: says what would be destroyed"
marked "$dir/disk1.img" || fail "without --yes: the drive keeps its data"

# Its volume stands for a mounted partition: refused as a clone onto it is, nothing written.
expect 1 busy "$cli" --lab "$lab" erase 1 --yes
grep -q "partition sdb1 is in use" "$tmp/busy.err" || fail "busy: $(cat "$tmp/busy.err")"
marked "$dir/disk1.img" || fail "busy: the drive keeps its data"
# Unmounted (its volume taken out of the lab), it is erased.
/usr/bin/python3 - "$lab" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    lab = json.load(f)
lab["drives"][1].pop("volumes")
with open(sys.argv[1], "w") as f:
    json.dump(lab, f)
PY

expect 0 erase "$cli" --lab "$lab" erase 1 --yes
grep -q "Drive 1: erase succeeded" "$tmp/erase.out" || fail "erase: success reported"
[ "$(head -n 1 "$tmp/erase.err")" = open ] && grep -q -x "erase unit" "$tmp/erase.err" || fail "erase: a line per step"
marked "$dir/disk1.img" && fail "erase: the drive was not zeroed"
[ "$(stat -c %s "$dir/disk1.img")" = "$size1" ] || fail "erase: the image kept its size"
cmp -s -n 1048576 "$dir/disk1.img" /dev/zero || fail "erase: the first MiB reads zero"

expect 1 system-disk "$cli" --lab "$lab" erase 0 --yes
grep -q "the system disk cannot be securely erased" "$tmp/system-disk.err" || fail "system disk: refused"
marked "$dir/disk0.img" || fail "system disk: keeps its data"

expect 1 nvme "$cli" --lab "$lab" --json erase 2 --yes
grep -q '"erased":[[:space:]]*false' "$tmp/nvme.out" || fail "nvme: JSON says not erased"
grep -q "not supported for this kind of drive" "$tmp/nvme.err" || fail "nvme: says why: $(cat "$tmp/nvme.err")"
grep -q "ostra_" "$tmp/nvme.err" && fail "nvme: a function name instead of the reason: $(cat "$tmp/nvme.err")"
marked "$dir/disk2.img" || fail "nvme: keeps its data"

# The erase leaves no password set, also for the next process: a second dry run would erase again.
expect 2 after-erase "$cli" --lab "$lab" erase 1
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
  { "number": 4, "bus": "usb-nvme", "image": "d4.img", "sizeBytes": 1048576 },
  { "number": 5, "bus": "other", "image": "d5.img", "sizeBytes": 1048576 } ] }
JSON
expect 2 small "$cli" --lab "$sec/lab.json" erase 1
grep -q "500.0 MB; add --yes" "$tmp/small.err" || fail "a drive under 1 GB: size in MB: $(cat "$tmp/small.err")"
for case in "2 frozen suspend" "3 locked unlock" "4 not-supported this.kind.of.drive" "5 not-supported this.kind.of.drive"; do
    set -- $case
    expect 1 "dry-$1" "$cli" --lab "$sec/lab.json" erase "$1"
    grep -q "would be refused: .*$3" "$tmp/dry-$1.err" || fail "dry run of drive $1 ($2): $(cat "$tmp/dry-$1.err")"
    expect 1 "yes-$1" "$cli" --lab "$sec/lab.json" erase "$1" --yes
    grep -q "$3" "$tmp/yes-$1.err" || fail "erase of drive $1 ($2): $(cat "$tmp/yes-$1.err")"
    grep -q "set password" "$tmp/yes-$1.err" && fail "erase of drive $1 ($2): a security command was sent"
done
expect 1 json-dry "$cli" --lab "$sec/lab.json" --json erase 2
/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["dryRun"] and d["wouldBeRefused"] and "frozen" in d["error"], d' \
    "$tmp/json-dry.out" || fail "--json dry run: $(cat "$tmp/json-dry.out")"

expect 2 no-drive "$cli" --lab "$lab" erase --yes
expect 2 bad-flag "$cli" --lab "$lab" erase 1 --force

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tarnwell-cli erase checks passed"
