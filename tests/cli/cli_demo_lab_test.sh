#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs tarnwell-cli list, info and smart on a fresh demo lab, as text and as JSON, and checks the
# output and the exit codes.
# Usage: cli_demo_lab_test.sh CLI MAKE_LAB CHECKER
set -u
cli="$1"
make_lab="$2"
checker="$3"
. "$(dirname "$0")/cli_test_lib.sh"

lab=$("$make_lab" "$tmp/lab") || { echo "make-lab failed"; exit 1; }

# The demo lab's drive 5 answers neither probe: listed with its reason, exit 1.
expect 4 list-json "$cli" --json --lab "$lab" list
expect 4 list-text "$cli" --lab "$lab" list
expect 0 smart-sata-json "$cli" --json --lab "$lab" smart 1
expect 0 smart-nvme-json "$cli" --json --lab "$lab" smart 2
expect 0 smart-text "$cli" --lab "$lab" smart 1
expect 0 info-json "$cli" --json --lab "$lab" info 0
expect 0 info-text "$cli" --lab "$lab" info 2
expect 0 smart-usb "$cli" --lab "$lab" smart 3
expect 4 smart-unknown-bus "$cli" --lab "$lab" smart 5
expect 2 no-drive "$cli" --lab "$lab" smart 17
expect 1 bad-number "$cli" --lab "$lab" smart one
expect 1 no-lab "$cli" --lab "$tmp/absent.json" list
expect 1 bad-command "$cli" --lab "$lab" frob
expect 1 no-command "$cli" --json
expect 0 info-usb-sata-json "$cli" --json --lab "$lab" info 3
# The demo lab's partitioned disks migrate as a new user first tries it: the system disk (GPT, EFI
# and ext4) in system mode, the MBR disk with its boot gap as a whole, both onto the free drive 4.
expect 0 migrate-system "$cli" --lab "$lab" clone --source 0 --target 4 --mode system --freeze --yes
expect 0 migrate-mbr "$cli" --lab "$lab" clone --source 3 --target 4 --mode whole --verify --freeze --yes

# Drives whose identify data carries no world wide name, beside one that does: no WWN is shown for
# them (null in JSON, "-" in text), neither on a SATA port nor behind a bridge.
mkdir "$tmp/no-wwn"
cat >"$tmp/no-wwn/lab.json" <<'EOF'
{
  "systemDisk": 0,
  "drives": [
    { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": 1073741824, "model": "No WWN SATA" },
    { "number": 1, "bus": "usb-sata", "image": "d1.img", "sizeBytes": 1073741824, "model": "No WWN USB" },
    { "number": 2, "bus": "sata", "image": "d2.img", "sizeBytes": 1073741824, "wwn": "5000000000AB0002" }
  ]
}
EOF
expect 0 no-wwn-sata-json "$cli" --json --lab "$tmp/no-wwn/lab.json" info 0
expect 0 no-wwn-usb-json "$cli" --json --lab "$tmp/no-wwn/lab.json" info 1
expect 0 wwn-sata-json "$cli" --json --lab "$tmp/no-wwn/lab.json" info 2
expect 0 no-wwn-sata-text "$cli" --lab "$tmp/no-wwn/lab.json" info 0
expect 0 wwn-sata-text "$cli" --lab "$tmp/no-wwn/lab.json" info 2

# The command line's conventions: --opt=value, global options after the command, "--", help for a
# command both ways, -V, and the errors of each.
while IFS='|' read -r code name args; do
    # shellcheck disable=SC2086
    expect "$code" "$name" "$cli" $args
done <<EOF_CONVENTIONS
0|opt-equals|--lab=$lab info 0
0|global-after|info 0 --lab $lab --json
0|double-dash|--lab $lab smart -- 1
1|unknown-option|--lab $lab smart 1 --frob
1|missing-value|--lab $lab smart 1 --xlsx
1|xlsx-stdout|--lab $lab smart 1 --xlsx -
1|xlsx-stdout-sysinfo|sysinfo --xlsx=-
0|help-smart|help smart
0|smart-help|--lab $lab smart --help
0|version|-V
1|help-unknown|help frob
2|no-drive-json|--json --lab $lab smart 17
1|usage-json|--json --lab $lab info 0 1
1|empty-lab-after|list --lab=
0|smart-h|smart -h
EOF_CONVENTIONS
expect 0 by-lab-name "$cli" --lab "$lab" info '\\.\PHYSICALDRIVE2'
grep -q "^Drive 2: " "$tmp/by-lab-name.out" || fail "a lab drive by its lab name: $(cat "$tmp/by-lab-name.out")"
expect 1 not-a-drive "$cli" --lab "$lab" info sda
expect 2 no-such-device "$cli" --lab "$lab" info /dev/tarnwell-no-such-disk
grep -q "^Drive 0: " "$tmp/opt-equals.out" || fail "--lab=FILE: $(cat "$tmp/opt-equals.out")"
grep -q "unknown or ambiguous option --frob" "$tmp/unknown-option.err" || fail "unknown option: $(cat "$tmp/unknown-option.err")"
grep -q "\-\-xlsx needs a value" "$tmp/missing-value.err" || fail "missing value: $(cat "$tmp/missing-value.err")"
for name in xlsx-stdout xlsx-stdout-sysinfo; do
    grep -q "not written to standard output" "$tmp/$name.err" || fail "$name: $(cat "$tmp/$name.err")"
done
grep -q -- "--xlsx=FILE" "$tmp/smart-help.out" && cmp -s "$tmp/smart-help.out" "$tmp/help-smart.out" &&
    cmp -s "$tmp/smart-help.out" "$tmp/smart-h.out" ||
    fail "smart --help and help smart: $(cat "$tmp/smart-help.out")"
grep -Eq '^tarnwell-cli [0-9]' "$tmp/version.out" || fail "-V: $(cat "$tmp/version.out")"
for name in help-unknown unknown-option; do
    [ ! -s "$tmp/$name.out" ] || fail "$name printed on standard output"
done

python3 "$checker" "$tmp" || fail "JSON checks"

grep -q "partition 1 (vfat): clean, partition 2 (ext): clean" "$tmp/migrate-system.out" ||
    fail "the system migration names both file systems clean"
grep -q "partition 1 (ext): clean" "$tmp/migrate-mbr.out" || fail "the MBR migration names its ext4 clean"
cmp -n 1048576 "$tmp/lab/disk3.img" "$tmp/lab/disk4.img" || fail "the MBR disk's boot gap is on the target"
grep -q "ERR_BUS_UNKNOWN" "$tmp/list-text.out" || fail "list text names the failure of drive 5"
grep -q "VT-SSD 512G" "$tmp/list-text.out" || fail "list text shows the maker drive"
grep -q "Current Temperature" "$tmp/smart-text.out" || fail "smart text shows the temperature row"
grep -q "PCIE_X4" "$tmp/info-text.out" || fail "info text shows the NVMe link"
grep -q "nvme0n1p1" "$tmp/info-text.out" || fail "info text shows the volume"
grep -q "there is no drive 17" "$tmp/no-drive.err" || fail "unknown drive number explained"
grep -Eq '^  WWN: +-$' "$tmp/no-wwn-sata-text.out" || fail "info text shows no WWN for a drive without one"
grep -Eq '^  WWN: +5000000000AB0002$' "$tmp/wwn-sata-text.out" || fail "info text shows the WWN of a drive with one"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tarnwell-cli checks passed"
