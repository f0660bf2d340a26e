#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli bench on a lab drive with the stand-in benchmark child: the results of each profile in
# the engine's order with their runs and the child's arguments, the test file gone afterwards, a
# drive without room refused, finished runs kept per drive and profile and shown beside the
# previous one, a damaged results file reported and kept, and the sustained write with its stop.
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
export XDG_DATA_HOME="$tmp/data"
results="$tmp/data/tarnwell/benchmark-results.json"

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
assert d["profile"] == "peak" and d["simulated"] is True and d["fileMiB"] == 1024, d
assert d["folder"].endswith("/mnt/v1") and "previousTime" not in d, d
assert d["keptIn"].endswith("/tarnwell/benchmark-results.json"), d
PY
[ "$(wc -l <"$tmp/runs.log")" -eq 8 ] || fail "bench: $(wc -l <"$tmp/runs.log") runs of the child, expected 8"
# The finished run is in the drive history too, beside the drive's readings.
expect 0 history "$cli" --lab "$tmp/roomy/lab.json" --json history 0
/usr/bin/python3 - "$tmp/history.out" <<'PY' || fail "bench in the history: $(cat "$tmp/history.out")"
import json, sys
d = json.load(open(sys.argv[1]))
kept = [(b["test"], b["mbPerSecond"]) for b in d["benchmarks"]]
assert kept[0] == ("peak SEQ1M Q8T1 read", 400) and len(kept) == 4, kept
PY
grep -q "RND4K Q32T1 write, run 2 of 2: 200.00 MB/s, 48828 IOPS" "$tmp/json.err" ||
    fail "bench --json: no progress line per run on standard error"
[ -z "$(ls "$tmp/roomy/mnt/v1")" ] || fail "bench: test file left behind: $(ls "$tmp/roomy/mnt/v1")"

rm "$tmp/runs.log"
expect 0 text "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs 1 --size 64M
# The second run of the profile shows the first one's figures beside its own.
grep -q "^SEQ1M Q8T1 read: 400.00 MB/s, 381 IOPS (level 108 of 150) (previous run: 400.00 MB/s)$" "$tmp/text.out" ||
    fail "bench: text result lines: $(cat "$tmp/text.out")"
grep -q "^RND4K Q32T1 read, run 1 of 1: 200.00 MB/s, 48828 IOPS$" "$tmp/text.out" || fail "bench: text progress lines"
grep -q "^measured with a test file of 64 MiB in .*/mnt/v1 (simulated lab drive" "$tmp/text.out" ||
    fail "bench: where it measured"

# Every profile runs its tests with the child's block size, depth and threads; --size and --mixed.
printf '4000000 0.001\n' >"$tmp/script"
for profile in "default:8:-b1024K -o1 -t1" "real:4:-b4K -o1 -t1" "nvme:8:-b4K -o32 -t16"; do
    name=${profile%%:*}
    rest=${profile#*:}
    rm -f "$tmp/runs.log"
    expect 0 "$name" "$cli" --lab "$tmp/roomy/lab.json" bench 0 --profile "$name" --runs 1 --size 64M --json
    [ "$(wc -l <"$tmp/runs.log")" -eq "${rest%%:*}" ] || fail "bench --profile $name: $(wc -l <"$tmp/runs.log") runs"
    grep -q -- "${rest#*:} -W0 -S -w100 -r\{0,1\} \{0,1\}-Z" "$tmp/runs.log" ||
        grep -q -- "${rest#*:} -W0 -S -w100" "$tmp/runs.log" || fail "bench --profile $name: $(cat "$tmp/runs.log")"
    grep -q "size=67108864 " "$tmp/runs.log" || fail "bench --size 64M: the child's file: $(head -1 "$tmp/runs.log")"
done
/usr/bin/python3 - "$tmp/nvme.out" <<'PY' || fail "bench --profile nvme: unexpected document"
import json, sys
d = json.load(open(sys.argv[1]))
labels = [(r["label"], r["kind"]) for r in d["results"]]
assert labels == [(l, k) for k in ("read", "write") for l in ("SEQ1M Q8T1", "SEQ128K Q32T1", "RND4K Q32T16", "RND4K Q1T1")], labels
r = d["results"][2]
assert (r["threads"], r["queueDepth"], r["blockKiB"], r["unit"]) == (16, 32, 4, "IOPS"), r
assert d["fileMiB"] == 64, d
PY
rm -f "$tmp/runs.log"
expect 0 mixed "$cli" --lab "$tmp/roomy/lab.json" bench 0 --mixed --runs 1 --size 64M --json
grep -q -- "-b4K -o32 -t1 -W0 -S -w30 -r -Z4K" "$tmp/runs.log" || fail "bench --mixed: $(tail -1 "$tmp/runs.log")"
for bad in "--size 32M" "--size 65G" "--size 1.5G" "--profile fast" "--sustained 1k" "--runs"; do
    # shellcheck disable=SC2086
    expect 1 bad "$cli" --lab "$tmp/roomy/lab.json" bench 0 $bad
done

# A damaged results file is reported and moved aside, never lost.
printf '{ "version": 1, "runs": [ {' >"$results"
expect 0 damaged "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs 1 --size 64M --json
grep -q "is damaged" "$tmp/damaged.err" || fail "bench with a damaged results file: $(cat "$tmp/damaged.err")"
[ "$(cat "$results.damaged")" = '{ "version": 1, "runs": [ {' ] || fail "bench: the damaged results file was not kept"
/usr/bin/python3 - "$results" <<'PY' || fail "bench: the results file after the damaged one"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["version"] == 1 and [r["profile"] for r in d["runs"]] == ["peak"], d
PY

# The sustained write: speeds every second, the file gone, kept as its own profile; a stop (SIGINT)
# ends it with what it measured and the file gone too.
expect 0 sustained "$cli" --lab "$tmp/roomy/lab.json" bench 0 --sustained 64M --json
/usr/bin/python3 - "$tmp/sustained.out" <<'PY' || fail "bench --sustained: $(cat "$tmp/sustained.out")"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["finished"] is True and d["bytes"] == 64 << 20 and d["writtenBytes"] == 64 << 20, d
assert d["speeds"] and all(s > 0 for s in d["speeds"]) and d["fell"] is False, d
PY
[ -z "$(ls "$tmp/roomy/mnt/v1")" ] || fail "bench --sustained: test file left behind"
"$cli" --lab "$tmp/roomy/lab.json" bench 0 --sustained 60G --json >"$tmp/cut.out" 2>"$tmp/cut.err" &
bench=$!
sleep 1.5
kill -INT "$bench"
wait "$bench"
[ $? -eq 4 ] || fail "bench --sustained stopped: exit status"
/usr/bin/python3 - "$tmp/cut.out" <<'PY' || fail "bench --sustained stopped: $(cat "$tmp/cut.out")"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["finished"] is False and d["stopped"] is True and 0 < d["writtenBytes"] < d["bytes"], d
PY
[ -z "$(ls "$tmp/roomy/mnt/v1")" ] || fail "bench --sustained stopped: test file left behind"

expect 4 full "$cli" --lab "$tmp/full/lab.json" bench 0
grep -q "more than 1 GiB free" "$tmp/full.err" || fail "bench on a full drive: $(cat "$tmp/full.err")"
expect 1 runs "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs x

# A child that measures nothing (exits 0 with no figures, fails, reports more than any test can
# move): the benchmark fails with the reason and no zero results; --json gives one document.
for plan in "0 0" "4000000 0.001 exit=3" "18000000000000000 0.001"; do
    printf '%s\n' "$plan" >"$tmp/script"
    rm -f "$tmp/runs.log"
    expect 4 nothing "$cli" --lab "$tmp/roomy/lab.json" bench 0 --runs 2 --size 64M --json
    /usr/bin/python3 - "$tmp/nothing.out" <<'PY' || fail "bench measuring nothing ($plan): $(cat "$tmp/nothing.out")"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["finished"] is False and d["results"] == [] and d["error"], d
PY
    grep -q "measured nothing" "$tmp/nothing.err" || fail "bench measuring nothing ($plan): $(cat "$tmp/nothing.err")"
    [ -z "$(ls "$tmp/roomy/mnt/v1")" ] || fail "bench ($plan): test file left behind"
done
TARNWELL_DISKSPD="$tmp/no-such-child"
expect 4 missing "$cli" --lab "$tmp/roomy/lab.json" bench 0 --size 64M
TARNWELL_DISKSPD="$fake"
grep -q "no-such-child" "$tmp/missing.err" || fail "bench with a missing child: $(cat "$tmp/missing.err")"
grep -q "level" "$tmp/missing.out" && fail "bench with a missing child printed results: $(cat "$tmp/missing.out")"

[ "$failures" -eq 0 ] || exit 1
echo "cli bench: all checks passed"
