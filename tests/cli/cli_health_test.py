#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tarnwell-cli list, info, smart and metrics on a lab of drives rated below good for each thing the
rating looks at: reallocated sectors, a pre-failure attribute at its threshold (and an advisory one),
the drive's own failing verdict, an NVMe drive past its rated life with media errors beyond 64 bits,
a SATA drive whose life comes from Device Statistics and which has logged errors; beside a good
drive. The texts of the reasons are the core's: they are taken from one output and looked for in
the others, never written here.

Usage: cli_health_test.py TARNWELL_CLI"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

from prometheus_client.parser import text_string_to_metric_families

from lab_bytes import ADVISORY, PREFAIL, check, device_statistics, finish, sata_smart

CLI = sys.argv[1]


def nvme_log(used, media, error_entries=0, celsius=40):
    log = bytearray(512)
    struct.pack_into("<H", log, 1, celsius + 273)
    log[3], log[4], log[5] = 100, 10, used
    log[160:176] = media.to_bytes(16, "little")
    log[176:192] = error_entries.to_bytes(16, "little")
    return bytes(log)


def nvme_error_entry(count, queue, command, status, lba, nsid):
    entry = bytearray(64)
    struct.pack_into("<QHHH", entry, 0, count, queue, command, status)
    struct.pack_into("<QI", entry, 16, lba, nsid)
    return bytes(entry)


def summary_error_log(count):
    log = bytearray(512)
    log[0] = 1  # version; no entry kept (index 0)
    struct.pack_into("<H", log, 452, count)
    return bytes(log)


MEDIA_ERRORS = 4460000000000000000012345  # past 2^64
tmp = tempfile.mkdtemp(prefix="tarnwell-health-")
files = {
    "realloc.smart": sata_smart([(5, PREFAIL, 100, 2048), (9, ADVISORY, 100, 5000), (12, ADVISORY, 100, 10),
                                 (194, ADVISORY, 70, 30)]),
    # Raw 0x016000 in a raw16(raw16) attribute: 24576 in the first word, 1 in the second.
    "threshold.smart": sata_smart([(5, PREFAIL, 100, 0x016000), (9, ADVISORY, 100, 100), (12, ADVISORY, 100, 3),
                                   (194, ADVISORY, 70, 30)]),
    "plain.smart": sata_smart([(9, ADVISORY, 100, 100), (12, ADVISORY, 100, 3), (194, ADVISORY, 70, 30)]),
    "worn.log": nvme_log(104, MEDIA_ERRORS, error_entries=7),
    "worn.errors": nvme_error_entry(7, 1, 0x12, 0x0281, 4096, 1) + nvme_error_entry(6, 2, 0x34, 0x0005, 8, 1),
    "stats.devstat": device_statistics({(1, 0x10): 777, (7, 0x08): 23}),
    "stats.errors": summary_error_log(3),
}
for name, data in files.items():
    with open(os.path.join(tmp, name), "wb") as f:
        f.write(data)


def drive(number, bus, model, **extra):
    d = {"number": number, "bus": bus, "image": "disk%d.img" % number, "sizeBytes": 1073741824,
         "sectorSize": 512, "model": model, "serial": "HEALTH%02d" % number, "firmware": "FW%06d" % number}
    d.update(extra)
    return d


lab = {"drives": [
    drive(0, "sata", "Lab Reallocated SATA", smart="realloc.smart"),
    drive(1, "sata", "Lab Threshold SATA", smart="threshold.smart", smartThresholds={"5": 100, "12": 100}),
    drive(2, "sata", "Lab Failing SATA", smart="plain.smart", smartStatus="failing"),
    drive(3, "nvme", "Lab Worn NVMe", smart="worn.log", logs={"0x01": "worn.errors"}, pcieLinkWidth=4),
    drive(4, "sata", "Lab Statistics SATA", smart="plain.smart", logs={"0x04": "stats.devstat",
                                                                       "0x01": "stats.errors"}),
    drive(5, "nvme", "Lab Good NVMe", pcieLinkWidth=4),
]}
lab_path = os.path.join(tmp, "lab.json")
with open(lab_path, "w") as f:
    json.dump(lab, f)


def run(*args, code=0):
    r = subprocess.run([CLI, "--lab", lab_path, *args], capture_output=True, text=True, timeout=60)
    check(code is None or r.returncode == code, "%s: exit %d, stderr %s" % (" ".join(args), r.returncode, r.stderr))
    return r.stdout


# The exit status of info and smart: the bits for what each drive shows (8 its own verdict failing,
# 16 a pre-failure attribute at its threshold, 32 an advisory one, 64 error-log entries, 128 rated
# warning); list's is all of them together.
EXIT_BITS = {0: ["health_warning"], 1: ["prefail_threshold", "attribute_threshold", "health_warning"],
             2: ["drive_failing", "health_warning"], 3: ["health_warning"], 4: ["error_log"], 5: []}
BIT_VALUES = {"drive_failing": 8, "prefail_threshold": 16, "attribute_threshold": 32, "error_log": 64,
              "health_warning": 128}
for n, bits in EXIT_BITS.items():
    for command in ("info", "smart"):
        doc = json.loads(run("--json", command, str(n), code=sum(BIT_VALUES[b] for b in bits)))
        check(doc["tarnwell"]["exit_status_bits"] == bits, "drive %d %s: bits %s, expected %s"
              % (n, command, doc["tarnwell"]["exit_status_bits"], bits))
all_bits = sum({BIT_VALUES[b] for bits in EXIT_BITS.values() for b in bits})


def codes(doc):
    return [r["code"] for r in doc["reasons"]]


def reason(doc, code):
    found = [r for r in doc["reasons"] if r["code"] == code]
    return found[0] if len(found) == 1 else None


listed = {d["number"]: d for d in json.loads(run("--json", "list", code=all_bits))["drives"]}
info = {n: json.loads(run("--json", "info", str(n), code=None)) for n in listed}
smart = {n: json.loads(run("--json", "smart", str(n), code=None)) for n in listed}

# What each drive's rating rests on (an NVMe drive's verdict is its critical warning): (drive,
# health, remainLife, lifeSource, percentageUsed, verdict, the first reason, reasons that must be
# there).
RATINGS = [
    (0, "warning", None, None, None, "passed", "reallocated_sectors", ["life_unknown"]),
    (1, "warning", None, None, None, "passed", "attribute_failing",
     ["attribute_at_threshold", "reallocated_sectors", "life_unknown"]),
    (2, "warning", None, None, None, "failing", "smart_failing", ["life_unknown"]),
    (3, "warning", 0, "nvme_percentage_used", 104, "passed", "media_errors", ["life_used_up"]),
    (4, "normal", 77, "device_statistics", 23, "passed", "life_low", ["error_log_entries"]),
    (5, "well", 98, "nvme_percentage_used", 2, "passed", None, []),
]
for n, health, life, source, used, verdict, first, present in RATINGS:
    for where, doc in (("list", listed[n]), ("info", info[n]), ("smart", smart[n])):
        got = (doc["health"], doc["remainLife"], doc["lifeSource"], doc["percentageUsed"], doc["verdict"])
        check(got == (health, life, source, used, verdict),
              "drive %d %s: %s, expected %s" % (n, where, got, (health, life, source, used, verdict)))
        check(doc["reasons"] == listed[n]["reasons"], "drive %d %s: other reasons than list" % (n, where))
    found = codes(listed[n])
    check((found[0] if found else None) == first, "drive %d: first reason %s, expected %s" % (n, found, first))
    check(all(c in found for c in present), "drive %d: reasons %s lack some of %s" % (n, found, present))
    if life is None:
        check("life_unknown" in found, "drive %d: life unknown without its reason" % n)

# The figures the reasons carry.
REASON_FIGURES = [
    (0, "reallocated_sectors", {"value": 2048, "attribute": 5}),
    (1, "attribute_failing", {"value": 100, "limit": 100, "attribute": 5}),
    (1, "attribute_at_threshold", {"value": 100, "limit": 100, "attribute": 12}),
    (1, "reallocated_sectors", {"value": 24576, "attribute": 5}),
    (3, "life_used_up", {"value": 104}),
    (4, "life_low", {"value": 77}),
    (4, "error_log_entries", {"value": 3}),
]
for n, code, figures in REASON_FIGURES:
    r = reason(listed[n], code)
    check(r is not None and all(r.get(k) == v for k, v in figures.items()),
          "drive %d: reason %s is %s, expected %s" % (n, code, r, figures))
check("attribute" not in reason(listed[3], "life_used_up"), "drive 3: life_used_up names an attribute")

# Names, logs and statistics of info (and smart, which has the same keys).
check(info[0]["attributeNames"] in ("drive_database", "standard_names"), "drive 0: %s" % info[0]["attributeNames"])
check(info[3]["attributeNames"] is None and info[3]["modelFamily"] is None, "drive 3: SATA keys on NVMe")
check(info[0]["deviceStatistics"] is None and info[0]["errorLog"] is None, "drive 0: logs it does not keep")
check(info[4]["deviceStatistics"] == {"powerOnHours": 777, "percentageUsed": 23},
      "drive 4: device statistics %s" % info[4]["deviceStatistics"])
check(info[4]["errorLog"] == {"source": "summary", "count": 3, "entries": []}, "drive 4: %s" % info[4]["errorLog"])
check(info[3]["errorLog"] == {"source": "error_information", "count": 7, "entries": [
    {"errorCount": 7, "submissionQueue": 1, "commandId": 0x12, "status": 0x0281, "lba": 4096, "nsid": 1},
    {"errorCount": 6, "submissionQueue": 2, "commandId": 0x34, "status": 0x0005, "lba": 8, "nsid": 1}]},
      "drive 3: error log %s" % info[3]["errorLog"])
for n in listed:
    for key in ("modelFamily", "attributeNames", "deviceStatistics", "errorLog"):
        check(smart[n][key] == info[n][key], "drive %d: smart %s differs from info" % (n, key))

# smart --json: thresholds, the raw value decoded by the family's format and its text, the marks.
rows = {a["id"]: a for a in smart[1]["attributes"]}
check(rows[5]["threshold"] == 100 and rows[5]["prefailure"] and rows[5]["failing"] and rows[5]["pastThreshold"],
      "drive 1 attribute 5: %s" % rows[5])
check(rows[5]["rawValue"] == 24576 and rows[5]["rawText"].startswith("24576"), "drive 1 attribute 5: %s" % rows[5])
check(rows[12]["threshold"] == 100 and not rows[12]["prefailure"] and not rows[12]["failing"] and
      rows[12]["pastThreshold"], "drive 1 attribute 12: %s" % rows[12])
check(rows[9]["threshold"] == 0 and not rows[9]["pastThreshold"], "drive 1 attribute 9: %s" % rows[9])

# list: the worst reason's text for a drive below good, with how many more; "-" for a good one.
text = run("list", code=None).splitlines()
header = text[0]
check(header.split()[-1] == "REASON", "list header: %s" % header)
column = header.index("REASON")
shown = {int(line.split()[0]): line[column:] for line in text[1:] if re.match(r"\d", line)}
for n, doc in listed.items():
    if doc["health"] == "well":
        expected = "-"
    else:
        more = len(doc["reasons"]) - 1
        expected = doc["reasons"][0]["text"] + (" (+%d more)" % more if more else "")
    check(shown.get(n) == expected, "list drive %d: reason %r, expected %r" % (n, shown.get(n), expected))
life_column = header.index("LIFE")
check(shown and text[1][life_column:].startswith("-"), "list drive 0: life %r" % text[1][life_column:])

# info and smart as text: the verdict, the life with its source, every reason's text, the log.
for n in listed:
    out = run("info", str(n), code=None)
    verdict = re.search(r"^  Verdict: +(\S+)$", out, re.M)
    check(verdict is not None and verdict.group(1) == listed[n]["verdict"], "info %d: verdict %s" % (n, verdict))
    for r in listed[n]["reasons"]:
        check("    " + r["text"] + "\n" in out, "info %d: reason %r missing" % (n, r["text"]))
    table = run("smart", str(n), code=None)
    check(("verdict " + listed[n]["verdict"]) in table.splitlines()[0], "smart %d: %s" % (n, table.splitlines()[0]))
    for r in listed[n]["reasons"]:
        check("  " + r["text"] + "\n" in table, "smart %d: reason %r missing" % (n, r["text"]))
info4 = run("info", "4", code=None)
check(re.search(r"^  Remaining life: +77% \(from Device Statistics, Percentage Used Endurance Indicator\)$", info4, re.M)
      is not None, "info 4: life")
check(re.search(r"^  Percentage used: +23%$", info4, re.M) is not None, "info 4: percentage used")
check(re.search(r"^  Error log: +3 errors \(summary log\)$", info4, re.M) is not None, "info 4: error log")
check(re.search(r"^  Error log: +7 errors; newest: error 7, queue 1", run("info", "3", code=None), re.M) is not None,
      "info 3: NVMe error log")
table1 = run("smart", "1", code=None).splitlines()
marks = {int(line.split()[0]): line for line in table1 if re.match(r"\s*\d+\s", line)}
check(marks[5].endswith("FAILING_NOW") and marks[12].endswith("past threshold") and
      not marks[9].endswith(("FAILING_NOW", "threshold")), "smart 1: marks %s" % marks)
check("THRESH" in table1[len(listed[1]["reasons"]) + 1], "smart 1: no THRESH column")
check(re.search(r"\s24576 \(", marks[5]) is not None or marks[5].split()[7].startswith("24576"),
      "smart 1: raw text of attribute 5: %s" % marks[5])

# metrics: the same rating, the reasons by name, thresholds, verdict, and the counters exactly.
exposition = run("metrics")
got = {}
for family in text_string_to_metric_families(exposition):
    for s in family.samples:
        key = (s.name, frozenset(s.labels.items()))
        check(key not in got, "series %s given twice" % (key,))
        got[key] = s.value


# Each drive's stable key, from its info series.
drive_of = {dict(k[1])["device"]: dict(k[1])["drive"] for k in got if k[0] == "tarnwell_drive_info"}


def metric(name, n, **more):
    base = {"drive": drive_of.get(listed[n]["device"]), "device": listed[n]["device"]}
    base.update(more)
    return got.get((name, frozenset(base.items())))


def of_drive(n, key):
    return ("device", listed[n]["device"]) in key


for n, doc in listed.items():
    check(metric("tarnwell_drive_health", n, state=doc["health"]) == 1, "metrics %d: health" % n)
    check(metric("tarnwell_drive_smart_status", n, state=doc["verdict"]) == 1, "metrics %d: smart status" % n)
    named = {k for k in got if k[0] == "tarnwell_drive_health_reason" and of_drive(n, k[1])}
    expected = {(r["code"], str(r["attribute"]) if "attribute" in r else None) for r in doc["reasons"]}
    check({(dict(k[1])["reason"], dict(k[1]).get("id")) for k in named} == expected,
          "metrics %d: reasons %s, expected %s" % (n, named, expected))
    life = metric("tarnwell_drive_remaining_life_ratio", n)
    check(life == (None if doc["remainLife"] is None else doc["remainLife"] / 100), "metrics %d: life %s" % (n, life))
METRICS = [
    (0, "tarnwell_drive_reallocated_sectors", {}, 2048),
    (0, "tarnwell_drive_power_on_seconds_total", {}, 5000 * 3600),
    (0, "tarnwell_drive_life_source", {"source": ""}, None),
    (1, "tarnwell_drive_smart_attribute_threshold", {"id": "5"}, 100),
    (3, "tarnwell_drive_life_used_ratio", {}, 1.04),
    (3, "tarnwell_drive_error_log_entries_total", {}, 7),
    (4, "tarnwell_drive_error_log_entries_total", {}, 3),
    (4, "tarnwell_drive_life_source", {"source": "device_statistics"}, 1),
    (4, "tarnwell_drive_power_on_seconds_total", {}, 100 * 3600),
]
for n, name, more, expected in METRICS:
    if name == "tarnwell_drive_smart_attribute_threshold":
        found = [v for k, v in got.items() if k[0] == name and of_drive(n, k[1]) and ("id", more["id"]) in k[1]]
        actual = found[0] if len(found) == 1 else None
    else:
        actual = metric(name, n, **more)
    check(actual == expected, "metrics %d %s%s: %s, expected %s" % (n, name, more, actual, expected))
media = [line for line in exposition.splitlines()
         if line.startswith("tarnwell_drive_media_errors_total{") and drive_of[listed[3]["device"]] in line]
check(media == [media[0].split("} ")[0] + "} " + str(MEDIA_ERRORS)] if media else False,
      "metrics 3: media errors %s, expected %d" % (media, MEDIA_ERRORS))

if os.environ.get("KEEP_LAB"):  # to look at the lab after a failure
    print(tmp)
else:
    subprocess.run(["rm", "-rf", tmp])
finish("health: all checks passed")
