#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli update, firmware-log and sysinfo: exit codes, refusals in words, and the bytes that
# reach the lab's maker drive. Usage: cli_firmware_test.sh CLI MAKE_FIRMWARE_LAB
set -u
cli="$1"
make_lab="$2"
. "$(dirname "$0")/../cli/cli_test_lib.sh"

# says NAME TEXT: the command's standard error holds TEXT.
says() {
    grep -qF "$2" "$tmp/$1.err" || fail "$1: standard error lacks \"$2\": $(cat "$tmp/$1.err")"
}

python3 "$make_lab" "$tmp" || { echo "making the lab failed"; exit 1; }
lab="$tmp/lab.json"
stored="$tmp/disk0.microcode"

expect 1 no-yes "$cli" --lab "$lab" update 0 "$tmp/good.bin" --fw Q482A014
says no-yes "add --yes"
expect 1 short-fw "$cli" --lab "$lab" update 0 "$tmp/good.bin" --fw Q48 --yes
[ -s "$stored" ] && fail "a refused command reached the drive"

expect 4 badsum "$cli" --lab "$lab" update 0 "$tmp/badsum.bin" --fw Q482A014 --yes
says badsum "checksum is wrong"
expect 4 other "$cli" --lab "$lab" update 0 "$tmp/other.bin" --fw Q482A014 --yes
says other "made for other hardware"
expect 4 older "$cli" --lab "$lab" update 0 "$tmp/good.bin" --fw Q482A012 --yes
says older "does not fit the drive's Q482A013"
expect 4 nvme "$cli" --lab "$lab" update 1 "$tmp/good.bin" --fw Q482A014 --yes
says nvme "only SATA drives"
[ -s "$stored" ] && fail "a refused image reached the drive"

# The template's revision: the drive stores the image padded to whole blocks (9216 bytes), with the
# drive's serial number in the template.
expect 0 template "$cli" --json --lab "$lab" update 0 "$tmp/template.bin" --yes
[ "$(wc -c <"$stored")" = 9216 ] || fail "stored image has $(wc -c <"$stored") bytes, expected 9216"
python3 - "$stored" <<'PY' || fail "stored image lacks the patched template"
import sys
data = open(sys.argv[1], "rb").read()
text = lambda at, n: bytes(data[at + (i ^ 1)] for i in range(n))
assert text(4212, 6) == b"A1B2C3", text(4212, 6)
assert text(4238, 8) == b"Q482A015", text(4238, 8)
assert (sum(data[:9000 - 2]) + data[8999]) % 256 == 0
assert data[9000:] == bytes(216)
PY

expect 0 log "$cli" --lab "$lab" firmware-log 0 --out "$tmp/log.bin"
cmp -s "$tmp/log.bin" "$tmp/disk0.log" || fail "firmware-log: the file differs from the drive's log"
expect 0 log-part "$cli" --json --lab "$lab" firmware-log 0 --offset 1024 --sectors 2 --out "$tmp/part.bin"
tail -c +1025 "$tmp/disk0.log" | head -c 1024 >"$tmp/part.expected"
cmp -s "$tmp/part.bin" "$tmp/part.expected" || fail "firmware-log --offset/--sectors: wrong bytes"
expect 1 log-no-out "$cli" --lab "$lab" firmware-log 0

# A write that fails (here: the file size limit, as a full file system would) keeps the old file
# whole; a name of 255 bytes is written.
echo earlier >"$tmp/keep.bin"
expect 4 log-full sh -c 'trap "" XFSZ; ulimit -f 4; exec "$@"' sh "$cli" --lab "$lab" firmware-log 0 --out "$tmp/keep.bin"
[ "$(cat "$tmp/keep.bin")" = earlier ] || fail "firmware-log on a full file system: the old file was not kept"
long=$(printf '%0255d' 0)
expect 0 log-long "$cli" --lab "$lab" firmware-log 0 --out "$tmp/$long"
cmp -s "$tmp/$long" "$tmp/disk0.log" || fail "firmware-log with a 255-byte name"
[ -z "$(ls -A "$tmp" | grep '\.tmp$')" ] || fail "firmware-log: temporary files left: $(ls -A "$tmp" | grep '\.tmp$')"

# sysinfo runs this machine's dmidecode. Each SMBIOS record is judged by what dmidecode itself
# answers here: where it reads the tables, the record holds no error (the mainboard's product as
# dmidecode gives it); where it cannot (a container, a guest without SMBIOS tables), the record
# carries its error. The exit code is 0 only when no record failed.
"$cli" --json sysinfo >"$tmp/sysinfo.json" 2>"$tmp/sysinfo.err"
code=$?
python3 - "$tmp/sysinfo.json" "$code" <<'PY' || fail "sysinfo --json against this machine's dmidecode"
import json, os, subprocess, sys
doc, code = json.load(open(sys.argv[1])), int(sys.argv[2])
assert sorted(doc) == ["bios", "board", "computer", "cpu", "json_format_version", "memory", "tarnwell"], doc
assert doc["computer"]["os"] and "error" not in doc["computer"], doc["computer"]
tool = next((t for t in ("/usr/sbin/dmidecode", "/sbin/dmidecode", "/usr/bin/dmidecode") if os.access(t, os.X_OK)), None)
def answers(*switches):
    if tool is None:
        return None
    run = subprocess.run([tool, *switches], capture_output=True, text=True)
    return run.stdout if run.returncode == 0 and run.stdout else None
queries = {"board": [["-s", "baseboard-product-name"], ["-s", "baseboard-serial-number"], ["-s", "baseboard-version"]],
           "bios": [["-s", "bios-version"], ["-s", "bios-release-date"], ["-s", "bios-vendor"]],
           "cpu": [["-s", "processor-version"], ["-s", "processor-frequency"], ["-t", "processor"]],
           "memory": [["-t", "memory"]]}
failing = [key for key, qs in queries.items() if any(answers(*q) is None for q in qs)]
for key in queries:
    assert ("error" in doc[key]) == (key in failing), (key, failing, doc[key])
assert code == (4 if failing else 0) == doc["tarnwell"]["exit_status"], (code, failing)
if "board" not in failing:
    product = answers("-s", "baseboard-product-name").strip()
    assert product in json.dumps(doc["board"], ensure_ascii=False), (product, doc["board"])
print("sysinfo: failing records", failing or "none")
PY

[ "$failures" = 0 ] && echo "all tarnwell-cli firmware checks passed"
[ "$failures" = 0 ]
