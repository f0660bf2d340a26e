#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tarnwell-cli record and history on lab drives that age with the clock (TARNWELL_CLOCK): a month
of daily records, then the history as text, JSON and CSV, the forecast in the metrics, and the
refusals; a damaged history file is moved aside and said so.

Usage: cli_history_test.py TARNWELL_CLI"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

from prometheus_client.parser import text_string_to_metric_families

CLI = sys.argv[1]
START = 1798761600  # 2027-01-01T00:00:00Z
DAY = 86400
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


tmp = tempfile.mkdtemp(prefix="tarnwell-history-")
lab = {"drives": [
    {"number": 0, "bus": "nvme", "image": "d0.img", "sizeBytes": 1048576, "model": "Lab NVMe", "serial": "N0",
     "ageing": {"since": START, "percentageUsedPerDay": 0.1, "mediaErrorsPerDay": 0.1, "writtenBytesPerDay": 2e10}},
    {"number": 1, "bus": "sata", "image": "d1.img", "sizeBytes": 1048576, "model": "Lab Other SSD", "serial": "S1",
     "wwn": "5002538E40A1B2C3", "ageing": {"since": START, "reallocatedPerDay": 0.5}},
]}
lab_file = os.path.join(tmp, "lab.json")
with open(lab_file, "w") as f:
    json.dump(lab, f)
db = os.path.join(tmp, "history.db")
env = dict(os.environ, TARNWELL_LAB=lab_file, HOME=tmp, XDG_DATA_HOME=os.path.join(tmp, "data"))


def cli(*args, day=30):
    e = dict(env, TARNWELL_CLOCK=str(START + day * DAY))
    return subprocess.run([CLI] + list(args), env=e, capture_output=True, text=True, timeout=60)


# A month of daily readings; the reallocated sectors grow every other day.
told = []
for day in range(31):
    r = cli("record", "--db", db, day=day)
    check(r.returncode == 0, "record day %d: %d %s" % (day, r.returncode, r.stderr))
    told += r.stdout.splitlines()
realloc = [line for line in told if "reallocated sector" in line]
check(len(realloc) == 15, "a line for each new reallocated sector: %r" % realloc)
check(realloc and realloc[0] == "wwn-0x5002538e40a1b2c3: 1 reallocated sector, 1 more than before", realloc[:1])
check(any(line == "Lab_NVMe_N0: 1 media error, 1 more than before" for line in told), "media error told")

# One more, as JSON: one object with the events of this reading.
r = cli("--json", "record", "--db", db, day=32)
doc = json.loads(r.stdout)
check(isinstance(doc, dict) and doc["recorded"] == 2 and doc["notRecorded"] == [], "record --json: %r" % doc)
check([e["kind"] for e in doc["events"]] == ["reallocated_sectors"], "record --json events: %r" % doc["events"])

# Text: the forecast in words and the readings.
r = cli("history", "0", "--db", db, day=32)
check(r.returncode == 0, "history: %s" % r.stderr)
check("forecast: At this rate, about 10 % life is left around " in r.stdout, "forecast words: %s" % r.stdout)
check("The host writes about 20.0 GB a day." in r.stdout, "writes a day: %s" % r.stdout)
check(r.stdout.count("\n  2027-") >= 32, "a line a reading: %s" % r.stdout)

# JSON: readings, events and dates.
r = cli("--json", "history", "0", "--db", db, day=32)
doc = json.loads(r.stdout)
check(doc["identity"] == "Lab_NVMe_N0" and len(doc["readings"]) == 32, "history --json: %d readings"
      % len(doc["readings"]))
first, last = doc["readings"][0], doc["readings"][-1]
check(first["time"] == "2027-01-01T00:00:00Z" and first["remainLife"] == 98 and last["remainLife"] == 95,
      "life over the month: %r %r" % (first, last))
check(last["hostBytesWritten"] - first["hostBytesWritten"] == 32 * 20 * 10**9, "written bytes grow 20 GB a day")
check([e["kind"] for e in doc["events"]].count("media_errors") == 3, "media-error events: %r" % doc["events"])
fc = doc["forecast"]
check(fc["status"] == "dated" and fc["life0Earliest"] <= fc["life0"] and fc["life10"] < fc["life0"],
      "forecast: %r" % fc)

# CSV with --since: one header, the readings from that day on; the reasons column quoted.
r = cli("history", "1", "--db", db, "--csv", "--since", "2027-01-25", day=32)
rows = list(csv.reader(io.StringIO(r.stdout)))
check(rows[0][:3] == ["time", "life", "percentage_used"] and rows[0][-1] == "reasons", "CSV header: %r" % rows[0])
check(len(rows) == 1 + 8 and rows[1][0] == "2027-01-25T00:00:00Z", "CSV rows since: %r" % [x[0] for x in rows])
col = rows[0].index("reallocated_sectors")
check(rows[-1][col] == "16", "CSV reallocated count: %r" % rows[-1])
r = cli("history", "1", "--db", db, "--csv", "--since", "2027-01-25T12:00:00Z", day=32)
check(len(r.stdout.splitlines()) == 1 + 7, "--since with a time: %s" % r.stdout)

# The metrics carry the forecast's dates.
r = cli("metrics", "--history", db, day=32)
dates = {}
families = list(text_string_to_metric_families(r.stdout))
serials = {s.labels["drive"]: s.labels["serial"] for fam in families if fam.name == "tarnwell_drive_info"
           for s in fam.samples}
for fam in families:
    if fam.name == "tarnwell_drive_life_forecast_timestamp_seconds":
        for s in fam.samples:
            dates[(serials.get(s.labels["drive"]), s.labels["level"], s.labels["bound"])] = s.value
expected0 = dates.get(("N0", "0", "expected"))
# 2 % used at the start, 1 % more each 10 days: used up about 980 days in.
check(expected0 is not None and abs((expected0 - START) / DAY - 980) < 80, "forecast metric: %r" % dates)
check(not any(k[0] == "S1" for k in dates), "no forecast for a drive that does not wear: %r" % dates)

# Refusals and errors: usage errors exit 1 (the command line's bit) and say what is wrong; a drive
# that is not there sets the open bit.
for args, code, words in [
    (("history", "0", "--db", db, "--since", "2027-02-30"), 1, "--since takes a date"),
    (("history", "0", "--db", db, "--since", "yesterday"), 1, "--since takes a date"),
    (("history", "0", "--db", db, "--json", "--csv"), 1, "exclude each other"),
    (("history", "7", "--db", db), 2, "there is no drive 7"),
    (("history", "--db", db), 1, "usage"),
    (("history", "0", "--db", tmp), 1, "is a directory"),
    (("record", "--db", tmp), 1, "is a directory"),
    (("record", "0"), 1, "usage"),
]:
    r = cli(*args)
    check(r.returncode == code and words in r.stderr, "%r: %d %s" % (args, r.returncode, r.stderr))

# A history that does not exist yet: nothing to show, no file made.
missing = os.path.join(tmp, "missing.db")
r = cli("history", "0", "--db", missing)
check(r.returncode == 0 and "Not enough history yet." in r.stdout and not os.path.exists(missing),
      "missing history: %s %s" % (r.stdout, r.stderr))

# Without --db, the lab's history goes to the user's data folder.
r = cli("record")
check(r.returncode == 0 and os.path.exists(os.path.join(tmp, "data", "tarnwell", "lab-history.db")),
      "the lab's default history: %s" % r.stderr)

# A damaged file: moved aside, said so, and a new history started.
damaged = os.path.join(tmp, "damaged.db")
with open(damaged, "w") as f:
    f.write("not a database at all\n" * 100)
r = cli("record", "--db", damaged)
moved = [n for n in os.listdir(tmp) if n.startswith("damaged.db.damaged-")]
check(r.returncode == 0 and "was moved to" in r.stderr and len(moved) == 1, "damaged: %s %r" % (r.stderr, moved))
check(moved and open(os.path.join(tmp, moved[0])).read().startswith("not a database"), "the damaged file kept")
r = cli("--json", "history", "0", "--db", damaged)
check(len(json.loads(r.stdout)["readings"]) == 1, "the new history has the new reading")

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("ok")
