#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli bench on a lab drive with the stand-in benchmark child: the four results in the
# engine's order with their runs, the test file gone afterwards, and a drive without room refused.
# Usage: cli_bench_test.sh TARNWELL_CLI FAKE_DISKSPD CLI_TEST_LIB
cli=$1
fake=$2
. "$3"

lab() { # lab NAME FREE_BYTES
    mkdir -p "$tmp/$1/mnt/v1"
    printf '{ "systemDisk": 0, "drives": [ { "number": 0, "bus": "sata", "image": "d0.img", "sizeBytes": 500107862016, "volumes": [ { "name": "sda1", "mountDir": "mnt/v1", "totalBytes": 500000000000, "freeBytes": %s } ] } ] }\n' "$2" >"$tmp/$1/lab.json"
}
lab roomy 300000000000
lab full 1073741824
# each test's first run 400 MB/s, its second 200 MB/s
printf '4000000 0.001\n2000000 0.002\n%.0s' 1 2 3 4 >"$tmp/script"
export FAKE_DISKSPD_LOG="$tmp/runs.log" FAKE_DISKSPD_SCRIPT="$tmp/script" TARNWELL_DISKSPD="$fake"

expect 0 json "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs 2 --json
/usr/bin/python3 - "$tmp/json.out" <<'PY' || fail "bench --json: unexpected document"
import json, sys
d = json.load(open(sys.argv[1]))
tests = [r["test"] for r in d["results"]]
assert tests == ["sequential read", "random read", "sequential write", "random write"], tests
assert d["finished"] is True and d["runs"] == 2
first = d["results"][0]
assert (first["value"], first["unit"], first["level"], first["runs"]) == (400, "MB/s", 108, [400, 200]), first
assert d["results"][1]["runs"] == [400 * 1e6 / 4096, 200 * 1e6 / 4096], d["results"][1]
PY
[ "$(wc -l <"$tmp/runs.log")" -eq 8 ] || fail "bench: $(wc -l <"$tmp/runs.log") runs of the child, expected 8"
grep -q "random write, run 2 of 2" "$tmp/json.err" || fail "bench --json: no progress line per run on standard error"
[ -z "$(ls "$tmp/roomy/mnt/v1")" ] || fail "bench: test file left behind: $(ls "$tmp/roomy/mnt/v1")"

rm "$tmp/runs.log"
expect 0 text "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs 1
grep -q "^sequential read: 400.00 MB/s (level 108 of 150)$" "$tmp/text.out" || fail "bench: text result lines"
grep -q "^random read, run 1 of 1: 48828.12 IOPS$" "$tmp/text.out" || fail "bench: text progress lines"

expect 4 full "$cli" --lab "$tmp/full/lab.json" bench 0
grep -q "more than 1 GiB free" "$tmp/full.err" || fail "bench on a full drive: $(cat "$tmp/full.err")"
expect 1 runs "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs x

# A child that measures nothing (exits 0 with no figures, fails, reports more than any test can
# move): the benchmark fails with the reason and no zero results; --json gives one document.
for plan in "0 0" "4000000 0.001 exit=3" "18000000000000000 0.001"; do
    printf '%s\n' "$plan" >"$tmp/script"
    rm -f "$tmp/runs.log"
    expect 4 nothing "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs 2 --json
    /usr/bin/python3 - "$tmp/nothing.out" <<'PY' || fail "bench measuring nothing ($plan): $(cat "$tmp/nothing.out")"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["finished"] is False and d["results"] == [] and d["error"], d
PY
    grep -q "measured nothing" "$tmp/nothing.err" || fail "bench measuring nothing ($plan): $(cat "$tmp/nothing.err")"
    [ -z "$(ls "$tmp/roomy/mnt/v1")" ] || fail "bench ($plan): test file left behind"
done
TARNWELL_DISKSPD="$tmp/no-such-child"
expect 4 missing "$cli" --lab "$tmp/roomy/lab.json" bench 0
TARNWELL_DISKSPD="$fake"
grep -q "no-such-child" "$tmp/missing.err" || fail "bench with a missing child: $(cat "$tmp/missing.err")"
grep -q "level" "$tmp/missing.out" && fail "bench with a missing child printed results: $(cat "$tmp/missing.out")"

[ "$failures" -eq 0 ] || exit 1
echo "cli bench: all checks passed"
