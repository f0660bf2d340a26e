#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# info N and smart N reach drive N alone, and every query opens its drives read-only: on a lab whose
# drive 0 fails every command, the lab's activity file (written as the process ends) shows which
# drive saw which opens and commands.
# Usage: cli_one_drive_test.sh TARNWELL_CLI
cli="$1"
# shellcheck source=tests/cli/cli_test_lib.sh
. "$(dirname "$0")/cli_test_lib.sh"

size=67108864
cat >"$tmp/lab.json" <<LAB
{ "activityFile": "activity.json",
  "drives": [
    { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": $size, "faults": { "failAllCommands": true } },
    { "number": 1, "bus": "sata", "image": "d1.img", "sizeBytes": $size },
    { "number": 2, "bus": "nvme", "image": "d2.img", "sizeBytes": $size },
    { "number": 3, "bus": "usb-nvme", "image": "d3.img", "sizeBytes": $size } ] }
LAB

# activity NUMBER: "readOnlyOpens writableOpens commands" of one drive in the last run.
activity() {
    /usr/bin/python3 - "$tmp/activity.json" "$1" <<'PY'
import json, sys
for d in json.load(open(sys.argv[1]))["drives"]:
    if d["number"] == int(sys.argv[2]):
        print(d["readOnlyOpens"], d["writableOpens"], d["commands"])
PY
}

for run in "smart 1" "info 1" "smart 2" "--json smart 3"; do
    name=$(echo "$run" | tr -d ' -')
    rm -f "$tmp/activity.json"
    # shellcheck disable=SC2086 # the run's words are the arguments
    expect 0 "$name" "$cli" --lab "$tmp/lab.json" $run
    drive=${run##* }
    [ "$(activity 0)" = "0 0 0" ] || fail "$run: drive 0 saw $(activity 0) (opens, writable opens, commands)"
    read -r ro rw commands <<EOF
$(activity "$drive")
EOF
    if [ "${ro:-0}" -lt 1 ] || [ "${rw:-1}" -ne 0 ] || [ "${commands:-0}" -lt 1 ]; then
        fail "$run: drive $drive saw $ro $rw $commands (expected read-only opens and commands only)"
    fi
    for other in 1 2 3; do
        [ "$other" = "$drive" ] || [ "$(activity "$other")" = "0 0 0" ] || fail "$run: drive $other was touched"
    done
done

# The listing reads every drive, through read-only opens only; the failing drive is listed unknown.
rm -f "$tmp/activity.json"
expect 4 list "$cli" --json --lab "$tmp/lab.json" list
for drive in 0 1 2 3; do
    read -r ro rw commands <<EOF
$(activity "$drive")
EOF
    if [ "${ro:-0}" -lt 1 ] || [ "${rw:-1}" -ne 0 ]; then
        fail "list: drive $drive saw $ro $rw $commands (expected read-only opens only)"
    fi
done
grep -q '"healthUnknown"' "$tmp/list.out" || fail "list: the failing drive says why its health is unknown"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "every query reached its own drive only, through read-only opens"
