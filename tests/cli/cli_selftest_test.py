#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tarnwell-cli selftest on lab drives: the outcomes of starting, following and aborting a test
(passed, failed with its LBA, aborted, not offered, already running, a bridge that does not pass the
command) with their exit status, the texts and the JSON document of each.

Usage: cli_selftest_test.py TARNWELL_CLI"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from prometheus_client.parser import text_string_to_metric_families

CLI = sys.argv[1]
tmp = tempfile.mkdtemp(prefix="tarnwell-selftest-")
SIZE = 268435456


def drive(number, bus, self_test=None):
    d = {"number": number, "bus": bus, "image": "d%d.img" % number, "sizeBytes": SIZE}
    if self_test is not None:
        d["selfTest"] = self_test
    return d


lab = os.path.join(tmp, "lab.json")
with open(lab, "w") as f:
    json.dump({"drives": [
        drive(0, "sata", {"shortSeconds": 1, "extendedSeconds": 0, "fails": "extended", "failLba": 123456}),
        drive(1, "nvme", {"shortSeconds": 0, "extendedSeconds": 30}),
        drive(2, "usb-sata", {"bridgePasses": False}),
        drive(3, "usb-nvme", {"bridgePasses": False}),
        drive(4, "sata"),
    ]}, f)

failures = []


def run(*args, json_out=False):
    cmd = [CLI, "--lab", lab] + (["--json"] if json_out else []) + list(args)
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
    doc = None
    if json_out:
        try:
            doc = json.loads(p.stdout)
        except ValueError:
            failures.append("%s: not one JSON document: %r" % (" ".join(args), p.stdout))
    return p, doc


def check(cond, what):
    if not cond:
        failures.append(what)


# (arguments, exit status, a text the output holds, checks of the JSON document)
CASES = [
    (["selftest", "0"], 0, "no self-test is running",
     lambda d: d["running"] is None and d["log"] == [] and [o["test"] for o in d["offers"]] == ["short", "extended"]),
    (["selftest", "0", "short", "--wait"], 0, "short self-test: passed",
     lambda d: d["request"]["ok"] and d["result"]["result"] == "passed" and d["result"]["failingLba"] is None),
    (["selftest", "0", "extended", "--wait"], 4, "extended self-test: failed at LBA 123456",
     lambda d: d["result"]["result"] == "failed" and d["result"]["failingLba"] == 123456),
    (["selftest", "0", "conveyance"], 4, "does not offer the conveyance self-test",
     lambda d: not d["request"]["ok"]),
    (["selftest", "4", "short"], 4, "the drive offers no self-test", lambda d: d["offers"] == []),
    (["selftest", "1", "abort"], 0, "no self-test is running", lambda d: d["running"] is None),
    (["selftest", "1", "short", "--this-namespace"], 0, "short self-test started",
     lambda d: d["request"]["ok"] and d["log"][0]["test"] == "short"),
    (["selftest", "1", "extended"], 0, "extended self-test started",
     lambda d: d["request"]["ok"] and d["running"]["test"] == "extended"),
    (["selftest", "1", "short"], 4, "already running (extended, ",
     lambda d: not d["request"]["ok"] and d["running"]["test"] == "extended"),
    (["selftest", "1", "abort"], 0, "the running self-test was aborted",
     lambda d: d["running"] is None and d["log"][0]["result"] == "aborted" and d["log"][0]["test"] == "extended"),
    (["selftest", "2", "short"], 4, "the USB bridge does not pass the self-test command",
     lambda d: not d["request"]["ok"]),
    (["selftest", "3", "short"], 4, "the USB bridge does not pass the self-test command",
     lambda d: not d["request"]["ok"]),
]

# Each case as JSON, on drives whose state the case before left; the text is the request's or the
# result's as the document gives it (the text output prints the same).
for args, status, text, doc_check in CASES:
    name = " ".join(args)
    p, doc = run(*args, json_out=True)
    check(p.returncode == status, "%s --json: exit %d, expected %d (%s)" % (name, p.returncode, status, p.stderr))
    if doc is None:
        continue
    check(isinstance(doc, dict) and doc.get("drive") == int(args[1]), "%s --json: %r" % (name, doc))
    said = " ".join([doc.get("request", {}).get("text", ""),
                     "%s self-test: %s" % (args[2], doc["result"]["text"]) if "result" in doc else ""])
    if len(args) > 2:
        check(text in said, "%s: %r not in %r" % (name, text, said))
    try:
        check(doc_check(doc), "%s --json: %s" % (name, json.dumps(doc)))
    except (KeyError, IndexError, TypeError) as e:
        failures.append("%s --json: %r in %s" % (name, e, json.dumps(doc)))

# The text output: the status with the log, a refusal on standard error, a followed test off a
# terminal as a line per step and then its result.
p, _ = run("selftest", "1")
check(p.returncode == 0 and "self-test log, newest first:" in p.stdout and "aborted" in p.stdout,
      "status text: %r" % p.stdout)
p, _ = run("selftest", "2", "short")
check(p.returncode == 4 and p.stdout == "" and "does not pass the self-test command" in p.stderr,
      "refusal text: %r %r" % (p.stdout, p.stderr))
p, _ = run("selftest", "0", "short", "--wait")
lines = p.stdout.splitlines()
check(lines[0].startswith("short self-test started") and any("% done" in line for line in lines[1:-1]),
      "followed test's lines: %r" % lines)

# The metrics: the last test's result with its test, the age, a running test's progress, and the
# rating's reason for a failed last test.
run("selftest", "0", "extended")
run("selftest", "1", "extended")
p, _ = run("metrics")
samples = {}
for family in text_string_to_metric_families(p.stdout):
    for sample in family.samples:
        samples.setdefault(sample.name, []).append((sample.labels, sample.value))
# The series name a drive by its stable label; its serial is on the drive's info series.
serials = {l["drive"]: l["serial"] for l, _ in samples.get("tarnwell_drive_info", [])}


def value(name, serial, **labels):
    found = [v for l, v in samples.get(name, []) if serials.get(l.get("drive")) == serial and
             all(l.get(k) == w for k, w in labels.items())]
    return found[0] if len(found) == 1 else None


check(value("tarnwell_drive_self_test_last", "LAB10000", test="extended", result="failed") == 1 and
      value("tarnwell_drive_self_test_last", "LAB10000", test="extended", result="passed") == 0,
      "metrics: the failed last test of drive 0")
check(value("tarnwell_drive_health_reason", "LAB10000", reason="self_test_failed") == 1,
      "metrics: drive 0's reason self_test_failed")
check(value("tarnwell_drive_self_test_running", "LAB10001") == 1 and
      value("tarnwell_drive_self_test_progress_ratio", "LAB10001", test="extended") is not None,
      "metrics: drive 1's running test")
check(value("tarnwell_drive_self_test_last_age_seconds", "LAB10000") == 0, "metrics: the age of drive 0's test")
check(value("tarnwell_drive_self_test_running", "LAB10004") is None, "metrics: a drive without self-tests has none")
run("selftest", "1", "abort")

# Every drive that offers the test gets it; the others are passed over without failing the run.
p, doc = run("selftest", "all", "short", json_out=True)
check(p.returncode == 0 and [d["ok"] for d in doc["drives"]] == [True, True, False, False, False],
      "all short: %d %s" % (p.returncode, json.dumps(doc)))

for args in (["selftest", "0", "long"], ["selftest", "all"], ["selftest", "0", "abort", "--wait"], ["selftest"],
             ["selftest", "9"]):
    p, _ = run(*args)
    # A usage error sets the command line's bit, a drive that is not there the open bit.
    check(p.returncode == (2 if args == ["selftest", "9"] else 1), "%s: exit %d" % (" ".join(args), p.returncode))

shutil.rmtree(tmp)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("selftest: all cases pass")
