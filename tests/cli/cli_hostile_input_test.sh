#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli with the paths and files scripts may hand it: an unusable lab file, a FIFO, a folder
# or a device where a file belongs, an empty firmware log, a standard output that cannot be written,
# drives the system refuses to open, and the library's own lines, which only --verbose shows.
# Usage: cli_hostile_input_test.sh CLI
set -u
cli="$1"
. "$(dirname "$0")/cli_test_lib.sh"

# says NAME TEXT / quiet NAME TEXT: the command's standard error holds TEXT / does not.
says() {
    grep -qF -- "$2" "$tmp/$1.err" || fail "$1: standard error lacks \"$2\": $(cat "$tmp/$1.err")"
}
quiet() {
    grep -qF -- "$2" "$tmp/$1.err" && fail "$1: standard error holds \"$2\": $(cat "$tmp/$1.err")"
}
lines() {
    [ "$(wc -l <"$tmp/$1.err")" = "$2" ] || fail "$1: $2 line(s) expected on standard error: $(cat "$tmp/$1.err")"
}

mkdir "$tmp/lab"
cat >"$tmp/lab/lab.json" <<'EOF'
{ "systemDisk": 0,
  "drives": [ { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": 1048576,
                "vendor": { "log": "empty.log" } } ] }
EOF
: >"$tmp/lab/empty.log"
lab="$tmp/lab/lab.json"
mkfifo "$tmp/fifo"
mkdir "$tmp/folder"

# An unusable lab file: one line, the precise one, and the exit code of a missing lab file, for
# --lab and TARNWELL_LAB alike; no drive-list failure after it.
printf '{"drives":[{"bus":"scsi","image":"d.img","sizeBytes":512}]}' >"$tmp/bad.json"
expect 1 bad-lab "$cli" --lab "$tmp/bad.json" list
says bad-lab "drives[0].bus: expected one of"
lines bad-lab 1
expect 1 bad-lab-env env TARNWELL_LAB="$tmp/bad.json" "$cli" info 0
lines bad-lab-env 1
expect 1 missing-lab-env env TARNWELL_LAB="$tmp/absent.json" "$cli" list
lines missing-lab-env 1
expect 1 folder-lab "$cli" --lab "$tmp/folder" list
says folder-lab "it is a directory"
lines folder-lab 1

# A lab without systemDisk lists its drives.
printf '{"drives":[{"bus":"nvme","image":"n.img","sizeBytes":1048576}]}' >"$tmp/lab/nosys.json"
expect 0 no-system-disk "$cli" --json --lab "$tmp/lab/nosys.json" list
grep -q '"bus":[[:space:]]*"nvme"' "$tmp/no-system-disk.out" || fail "no-system-disk: the drive is not listed"

# An empty firmware log is said to be empty; no file is written.
expect 4 empty-log "$cli" --lab "$lab" firmware-log 0 --out "$tmp/log.bin"
says empty-log "firmware log of drive 0 is empty"
[ -e "$tmp/log.bin" ] && fail "empty-log: $tmp/log.bin was written"

# What is not a regular file is refused by name, before anything waits on it.
expect 4 out-fifo timeout 10 "$cli" --lab "$lab" firmware-log 0 --sectors 1 --out "$tmp/fifo"
says out-fifo "$tmp/fifo is a FIFO, not a regular file"
expect 4 out-folder "$cli" --lab "$lab" firmware-log 0 --sectors 1 --out "$tmp/folder"
says out-folder "is a directory, not a regular file"
expect 4 out-device "$cli" --lab "$lab" firmware-log 0 --sectors 1 --out /dev/null
says out-device "/dev/null is a character device, not a regular file"
expect 4 image-fifo timeout 10 "$cli" --lab "$lab" update 0 "$tmp/fifo" --fw Q482A014 --yes
says image-fifo "$tmp/fifo is a FIFO, not a regular file"
expect 4 image-folder "$cli" --lab "$lab" update 0 "$tmp/folder" --fw Q482A014 --yes
says image-folder "$tmp/folder is a directory, not a regular file"
quiet image-folder "is empty"

# A standard output that cannot be written fails the command.
if [ -w /dev/full ]; then
    "$cli" --lab "$lab" info 0 >/dev/full 2>"$tmp/full.err"
    [ $? = 4 ] || fail "info > /dev/full: exit not 4"
    says full "cannot write the output"
    "$cli" --json --lab "$lab" list >/dev/full 2>"$tmp/full-json.err"
    [ $? = 4 ] || fail "list --json > /dev/full: exit not 4"
fi

# A drive the system refuses to open: the command's own message, with the hint that fits who runs
# it; the library's line only with --verbose.
cat >"$tmp/lab/refused.json" <<'EOF'
{ "systemDisk": 0,
  "drives": [ { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": 1048576,
                "faults": { "openRefused": true } } ] }
EOF
expect 2 refused "$cli" --lab "$tmp/lab/refused.json" list
says refused "no drive could be opened: Permission denied"
quiet refused "[--ZELERR--]"
if [ "$(id -u)" = 0 ]; then
    says refused "This runs as root, yet the system refused raw access to the drives (error 13"
    quiet refused "run it as root"
else
    says refused "run it as root"
fi
# With --json the hint is one of the answer's messages, a note beside the drive's own error.
expect 2 refused-json "$cli" --json --lab "$tmp/lab/refused.json" list
python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
notes = [m["text"] for m in doc["tarnwell"]["messages"] if m["severity"] == "note"]
assert doc["tarnwell"]["exit_status"] == 2 and doc["drives"][0]["error"]["name"] == "ERR_OPEN", doc
assert len(notes) == 1 and notes[0].startswith("no drive could be opened: Permission denied"), notes
' "$tmp/refused-json.out" || fail "refused --json: $(cat "$tmp/refused-json.out")"
expect 2 refused-verbose "$cli" --verbose --lab "$tmp/lab/refused.json" list
says refused-verbose "[--ZELERR--] OpenHandle Fail!!! LastError:13"
says refused-verbose "no drive could be opened"

# The library's progress lines (the S.M.A.R.T. analysis of a readable drive): on standard error with
# --verbose only, never on standard output, in plain and JSON output alike.
cat >"$tmp/lab/readable.json" <<'EOF'
{ "systemDisk": 0,
  "drives": [ { "number": 0, "bus": "nvme", "image": "d0.img", "sizeBytes": 1048576 } ] }
EOF
for run in "plain" "plain-verbose --verbose" "json --json" "json-verbose --json --verbose"; do
    # shellcheck disable=SC2086
    set -- $run
    name="progress-$1"
    shift
    expect 0 "$name" "$cli" "$@" --lab "$tmp/lab/readable.json" list
    ! grep -q 'smartinfo->' "$tmp/$name.out" || fail "$name: the library's lines on standard output: $(cat "$tmp/$name.out")"
    case " $* " in
    *" --verbose "*) says "$name" "smartinfo->remainLife:" ;;
    *) quiet "$name" "smartinfo->" ;;
    esac
done

# sysinfo against this machine's own dmidecode: where it answers every query, no record fails and
# the exit is 0; where it cannot read the tables (a container, a guest without SMBIOS tables), the
# failing records give error lines that speak of the host, never of a drive, and the exit is 1.
dmi_answers_all=yes
for query in "-s baseboard-product-name" "-s baseboard-serial-number" "-s baseboard-version" \
    "-s bios-version" "-s bios-release-date" "-s bios-vendor" "-s processor-version" \
    "-s processor-frequency" "-t processor" "-t memory"; do
    # shellcheck disable=SC2086 # the query is two words
    answer=$(PATH=/usr/sbin:/usr/bin:/sbin:/bin dmidecode $query 2>/dev/null) && [ -n "$answer" ] || dmi_answers_all=no
done
"$cli" sysinfo >"$tmp/sysinfo.out" 2>"$tmp/sysinfo.err"
code=$?
if [ "$dmi_answers_all" = yes ]; then
    [ "$code" = 0 ] || fail "sysinfo: exit $code where dmidecode answers every query"
    grep -q "error:" "$tmp/sysinfo.out" && fail "sysinfo: an error line where dmidecode answers: $(grep "error:" "$tmp/sysinfo.out")"
else
    [ "$code" = 4 ] || fail "sysinfo: exit $code where dmidecode cannot answer"
    grep -q "error:" "$tmp/sysinfo.out" || fail "sysinfo: no error line where dmidecode cannot answer"
    grep "error:" "$tmp/sysinfo.out" | grep -q "drive" && fail "sysinfo: a host-query error speaks of a drive"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tarnwell-cli hostile input checks passed"
