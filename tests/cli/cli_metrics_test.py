#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tarnwell-cli metrics on a lab with a drive of every kind: healthy and worn SATA and NVMe drives
(S.M.A.R.T. data and health logs written here), a USB bridge, drives that cannot be read. The
output is parsed with the Prometheus client's parser, compared with a table of expected values, and
checked with `promtool check metrics`; --out is checked for its atomic replacement and refusals.

Usage: cli_metrics_test.py TARNWELL_CLI PROMTOOL"""
import json
import os
import stat
import struct
import subprocess
import sys
import tempfile

from prometheus_client.parser import text_string_to_metric_families

from lab_bytes import ADVISORY, check, failures, sata_smart

CLI, PROMTOOL = sys.argv[1], sys.argv[2]
def nvme_log(warning, kelvin, used, units_read, units_written, cycles, hours, unsafe, media):
    log = bytearray(512)
    log[0] = warning
    struct.pack_into("<H", log, 1, kelvin)
    log[3], log[4], log[5] = 8, 10, used
    for off, value in ((32, units_read), (48, units_written), (112, cycles), (128, hours), (144, unsafe),
                       (160, media)):
        log[off:off + 16] = value.to_bytes(16, "little")
    return bytes(log)


def drive(number, bus, model="", serial="", firmware="", **extra):
    d = {"number": number, "bus": bus, "image": "disk%d.img" % number, "sizeBytes": 1073741824,
         "sectorSize": 512, "model": model, "serial": serial, "firmware": firmware}
    if bus == "nvme":
        d["pcieLinkWidth"] = 4
    d.update(extra)
    return d


tmp = tempfile.mkdtemp(prefix="tarnwell-metrics-")
# The maker's drive: its configuration names the attributes, so the descriptions below are known.
worn_sata = sata_smart([(5, ADVISORY, 90, 90, 12), (9, ADVISORY, 100, 100, 1000), (12, ADVISORY, 100, 100, 50),
                        (192, ADVISORY, 100, 100, 4), (194, ADVISORY, 28, 20, 72), (197, ADVISORY, 100, 100, 3),
                        (202, ADVISORY, 45, 45, 45), (241, ADVISORY, 100, 100, 100), (242, ADVISORY, 100, 100, 50),
                        (250, ADVISORY, 100, 100, 0x123456)])
open(os.path.join(tmp, "worn.smart"), "wb").write(worn_sata)
# 0x05: spare below threshold and reliability degraded. Data units read above 2^64 and media errors
# near 4.46e24: the 128-bit counters, printed in all their digits.
MEDIA_ERRORS = 4460000000000000000012345
worn_log = nvme_log(0x05, 350, 95, (1 << 64) + 1000, 2000, 77, 12345, 6, MEDIA_ERRORS)
open(os.path.join(tmp, "worn.log"), "wb").write(worn_log)

lab = {"drives": [
    drive(0, "sata", 'Lab "Quoted" \\ SSD', "SATA0000", "FW000000"),
    drive(1, "sata", "VT-SSD Worn SATA", "SATA0001", "FW000001", smart="worn.smart",
          smartThresholds={"5": 10, "202": 10}),
    drive(2, "nvme", "Lab NVMe", "NVME0002", "FW000002"),
    drive(3, "nvme", "Lab Worn NVMe", "NVME0003", "FW000003", smart="worn.log"),
    drive(4, "usb-sata", "Lab USB SATA", "USBS0004", "FW000004"),
    drive(5, "sata", "Lab Silent SATA", "SATA0005", "FW000005", faults={"failCommands": ["ata:B0"]}),
    drive(6, "sata", "Lab Refused SATA", "SATA0006", "FW000006", faults={"openRefused": True}),
    drive(7, "other"),
]}
lab_path = os.path.join(tmp, "lab.json")
json.dump(lab, open(lab_path, "w"))


def run(*args):
    return subprocess.run([CLI, "--lab", lab_path, *args], capture_output=True, text=True, timeout=60)


def samples(text):
    """{(name, frozenset(labels)): value}"""
    found = {}
    for family in text_string_to_metric_families(text):
        for s in family.samples:
            key = (s.name, frozenset(s.labels.items()))
            check(key not in found, "series %s %s given twice" % key)
            found[key] = s.value
    return found


result = run("metrics")
check(result.returncode == 0, "metrics: exit %d, stderr %s" % (result.returncode, result.stderr))
got = samples(result.stdout)

ident = {
    0: ('\\\\.\\PHYSICALDRIVE0', 'Lab "Quoted" \\ SSD', "SATA0000", "FW000000", "sata"),
    1: ('\\\\.\\PHYSICALDRIVE1', "VT-SSD Worn SATA", "SATA0001", "FW000001", "sata"),
    2: ('\\\\.\\PHYSICALDRIVE2', "Lab NVMe", "NVME0002", "FW000002", "nvme"),
    3: ('\\\\.\\PHYSICALDRIVE3', "Lab Worn NVMe", "NVME0003", "FW000003", "nvme"),
    4: ('\\\\.\\PHYSICALDRIVE4', "Lab USB SATA", "USBS0004", "FW000004", "usb-sata"),
    5: ('\\\\.\\PHYSICALDRIVE5', "Lab Silent SATA", "SATA0005", "FW000005", "sata"),
    6: ('\\\\.\\PHYSICALDRIVE6', "", "", "", "unknown"),
    7: ('\\\\.\\PHYSICALDRIVE7', "", "", "", "unknown"),
}


# The identity series: "drive" is the WWN where the drive has one, else model and serial; one per
# listed drive, and the release that wrote the file.
info = {dict(k[1])["device"]: dict(k[1]) for k in got if k[0] == "tarnwell_drive_info"}
check(len(info) == len(ident), "tarnwell_drive_info: %d series for %d drives" % (len(info), len(ident)))
for n, (device, model, serial, firmware, bus) in ident.items():
    i = info.get(device, {})
    check(i.get("model") == model and i.get("serial") == serial and i.get("firmware") == firmware
          and i.get("bus") == bus and "wwn" in i and i.get("by_id") == "",
          "tarnwell_drive_info %d: %s" % (n, i))
    if model and not i.get("wwn"):
        check(i.get("drive") == model + "_" + serial, "tarnwell_drive_info %d: drive %s" % (n, i.get("drive")))
    elif i.get("wwn"):
        check(i.get("drive") == "wwn-" + i["wwn"], "tarnwell_drive_info %d: drive %s" % (n, i.get("drive")))
build = [dict(k[1]) for k in got if k[0] == "tarnwell_build_info"]
check(len(build) == 1 and build[0].get("version"), "tarnwell_build_info: %s" % build)

def labels(n, **more):
    device = ident[n][0]
    base = {"drive": info.get(device, {}).get("drive"), "device": device}
    base.update(more)
    return frozenset(base.items())


def value(name, n, **more):
    return got.get((name, labels(n, **more)))


# Only the info series carries what changes with a firmware update; every drive series is keyed by
# drive and device.
for name, key in got:
    names = {k for k, _ in key}
    if name.startswith("tarnwell_drive_"):
        check({"drive", "device"} <= names, "%s %s: no drive and device labels" % (name, dict(key)))
    if name != "tarnwell_drive_info":
        check(not names & {"model", "serial", "firmware", "bus", "wwn", "by_id"}, "%s carries %s" % (name, dict(key)))
check(value("tarnwell_drive_capacity_bytes", 2) == lab["drives"][2]["sizeBytes"], "capacity of drive 2")

# Two drives that report one identity (the same model, no serial) still make distinct series: the
# second one's drive label names its device too.
twins_path = os.path.join(tmp, "twins.json")
json.dump({"systemDisk": 0, "drives": [drive(0, "sata", "Lab Twin", "", "FW1", image="twin0.img"),
                                       drive(1, "sata", "Lab Twin", "", "FW1", image="twin1.img")]},
          open(twins_path, "w"))
twins = subprocess.run([CLI, "--lab", twins_path, "metrics"], capture_output=True, text=True, timeout=60)
twin_drives = sorted(dict(k[1])["drive"] for k in samples(twins.stdout) if k[0] == "tarnwell_drive_info")
check(twins.returncode == 0 and twin_drives == ["Lab Twin_", "Lab Twin_@\\\\.\\PHYSICALDRIVE1"],
      "twin drives: exit %d, %s" % (twins.returncode, twin_drives))

# (drive, metric, extra labels, expected value; None: the series must be absent)
EXPECTED = [
    # healthy SATA (the lab's own data)
    (0, "tarnwell_drive_up", {}, 1),
    (0, "tarnwell_drive_health", {"state": "well"}, 1),
    (0, "tarnwell_drive_health", {"state": "warning"}, 0),
    (0, "tarnwell_drive_critical_warning", {"warning": "temperature"}, None),
    # worn SATA: life 100 - 45, reallocated and pending sectors, hot
    (1, "tarnwell_drive_health", {"state": "warning"}, 1),
    (1, "tarnwell_drive_health", {"state": "well"}, 0),
    (1, "tarnwell_drive_remaining_life_ratio", {}, 0.55),
    (1, "tarnwell_drive_temperature_celsius", {}, 72),
    (1, "tarnwell_drive_power_on_seconds_total", {}, 1000 * 3600),
    (1, "tarnwell_drive_power_cycles_total", {}, 50),
    (1, "tarnwell_drive_unsafe_shutdowns_total", {}, 4),
    (1, "tarnwell_drive_reallocated_sectors", {}, 12),
    (1, "tarnwell_drive_pending_sectors", {}, 3),
    # the attribute's name is in an info series of its own, not on its figures
    (1, "tarnwell_drive_smart_attribute_info", {"id": "194", "attribute": "Current Temperature"}, 1),
    (1, "tarnwell_drive_smart_attribute_info", {"id": "250", "attribute": "Unknown Describe,No Find ID!"}, 1),
    (1, "tarnwell_drive_smart_attribute_value", {"id": "194"}, 28),
    (1, "tarnwell_drive_smart_attribute_worst", {"id": "194"}, 20),
    (1, "tarnwell_drive_smart_attribute_raw", {"id": "197"}, 3),
    (1, "tarnwell_drive_smart_attribute_raw", {"id": "250"}, 0x123456),
    (1, "tarnwell_drive_smart_attribute_threshold", {"id": "5"}, 10),
    (1, "tarnwell_drive_smart_attribute_threshold", {"id": "9"}, 0),
    (1, "tarnwell_drive_host_written_bytes_total", {}, 100 << 30),
    (1, "tarnwell_drive_host_read_bytes_total", {}, 50 << 30),
    (1, "tarnwell_drive_health_reason", {"reason": "reallocated_sectors", "id": "5"}, 1),
    (1, "tarnwell_drive_health_reason", {"reason": "pending_sectors", "id": "197"}, 1),
    (1, "tarnwell_drive_health_reason", {"reason": "life_low"}, 1),
    (1, "tarnwell_drive_health_reason", {"reason": "temperature_high"}, 1),
    (1, "tarnwell_drive_health_reason", {"reason": "life_unknown"}, None),
    (1, "tarnwell_drive_life_source", {"source": "maker_attribute"}, 1),
    (1, "tarnwell_drive_data_written_bytes_total", {}, None),
    (1, "tarnwell_drive_media_errors_total", {}, None),
    # healthy NVMe (the lab's own log)
    (2, "tarnwell_drive_health", {"state": "well"}, 1),
    (2, "tarnwell_drive_temperature_celsius", {}, 35),
    (2, "tarnwell_drive_critical_warning", {"warning": "spare_below_threshold"}, 0),
    (2, "tarnwell_drive_media_errors_total", {}, 0),
    (2, "tarnwell_drive_reallocated_sectors", {}, None),
    # the health log's fields are figures of their own, not attributes (no kelvin, no 48-bit counters)
    (2, "tarnwell_drive_smart_attribute_value", {"id": "2"}, None),
    (2, "tarnwell_drive_smart_attribute_raw", {"id": "2"}, None),
    (2, "tarnwell_drive_smart_attribute_info", {"id": "2", "attribute": "Composite Temperature"}, None),
    # worn NVMe: warning bits 0 and 2, 77 C, 95 % used, media errors
    (3, "tarnwell_drive_health", {"state": "warning"}, 1),
    (3, "tarnwell_drive_remaining_life_ratio", {}, 0.05),
    (3, "tarnwell_drive_life_used_ratio", {}, 0.95),
    (3, "tarnwell_drive_temperature_celsius", {}, 77),
    (3, "tarnwell_drive_critical_warning", {"warning": "spare_below_threshold"}, 1),
    (3, "tarnwell_drive_critical_warning", {"warning": "temperature"}, 0),
    (3, "tarnwell_drive_critical_warning", {"warning": "reliability_degraded"}, 1),
    (3, "tarnwell_drive_critical_warning", {"warning": "read_only"}, 0),
    (3, "tarnwell_drive_available_spare_ratio", {}, 0.08),
    (3, "tarnwell_drive_data_read_bytes_total", {}, float((1 << 64) + 1000) * 512000),
    (3, "tarnwell_drive_data_written_bytes_total", {}, 2000 * 512000),
    (3, "tarnwell_drive_power_cycles_total", {}, 77),
    (3, "tarnwell_drive_power_on_seconds_total", {}, 12345 * 3600),
    (3, "tarnwell_drive_unsafe_shutdowns_total", {}, 6),
    (3, "tarnwell_drive_media_errors_total", {}, float(MEDIA_ERRORS)),
    (3, "tarnwell_drive_error_log_entries_total", {}, 0),
    # An NVMe drive's verdict is its critical warning.
    (3, "tarnwell_drive_smart_status", {"state": "failing"}, 1),
    (3, "tarnwell_drive_smart_status", {"state": "passed"}, 0),
    (3, "tarnwell_drive_health_reason", {"reason": "reliability_degraded"}, 1),
    (3, "tarnwell_drive_health_reason", {"reason": "spare_below_threshold"}, 1),
    (3, "tarnwell_drive_health_reason", {"reason": "media_errors"}, 1),
    (3, "tarnwell_drive_health_reason", {"reason": "life_low"}, 1),
    (3, "tarnwell_drive_health_reason", {"reason": "temperature_high"}, 1),
    (3, "tarnwell_drive_life_source", {"source": "nvme_percentage_used"}, 1),
    (3, "tarnwell_drive_host_written_bytes_total", {}, None),
    (3, "tarnwell_drive_smart_attribute_threshold", {"id": "2"}, None),
    # behind a USB bridge that answers: read and rated as any other
    (4, "tarnwell_drive_up", {}, 1),
    (4, "tarnwell_drive_smart_available", {}, 1),
    (4, "tarnwell_drive_health", {"state": "unknown"}, 0),
    # unreadable drives: up 0 and the reason
    (5, "tarnwell_drive_up", {}, 0),
    (5, "tarnwell_drive_read_error",
     {"reason": "S.M.A.R.T. read failed: -6 ERR_DEVICE (the drive reported an error)"}, 1),
    (5, "tarnwell_drive_temperature_celsius", {}, None),
    (6, "tarnwell_drive_up", {}, 0),
    (7, "tarnwell_drive_up", {}, 0),
    (7, "tarnwell_drive_read_error",
     {"reason": "basic information failed: -8 ERR_BUS_UNKNOWN (the drive answered neither probe)"}, 1),
]
for n, name, more, expected in EXPECTED:
    actual = value(name, n, **more)
    if expected is None:
        check(actual is None, "drive %d %s%s: present (%s), expected absent" % (n, name, more, actual))
    else:
        ok = actual is not None and abs(actual - expected) <= 1e-9 * max(1.0, abs(expected))
        check(ok, "drive %d %s%s: %s, expected %s" % (n, name, more, actual, expected))

# The lab's own data of drive 0 keeps the lowest and highest temperature beside the current one in
# attribute 194's raw bytes: the current one alone once the drive database gives the raw formats.
names = json.loads(run("--json", "smart", "0").stdout)
formats_known = any(a["id"] == 194 and not a["description"].startswith("Unknown_") for a in names["attributes"])
if formats_known:
    check(value("tarnwell_drive_temperature_celsius", 0) == 35, "drive 0: temperature %s, expected 35" %
          value("tarnwell_drive_temperature_celsius", 0))
else:
    print("note: no attribute formats (no drive database reader): drive 0's temperature left unchecked")
# The drive's verdict, where the lab answers SMART RETURN STATUS: drive 0 passes.
verdicts = {state: value("tarnwell_drive_smart_status", 0, state=state) for state in ("passed", "failing", "unknown")}
check(verdicts in ({"passed": 1, "failing": 0, "unknown": 0}, {"passed": 0, "failing": 0, "unknown": 1}),
      "drive 0: smart status %s" % verdicts)
# Counters in all their digits, not as a rounded double.
lines = result.stdout.splitlines()
for name, n, digits in (("tarnwell_drive_media_errors_total", 3, str(MEDIA_ERRORS)),
                        ("tarnwell_drive_data_read_bytes_total", 3, str(((1 << 64) + 1000) * 512000)),
                        ("tarnwell_drive_power_on_seconds_total", 3, str(12345 * 3600))):
    line = [x for x in lines if x.startswith(name + "{") and ident[n][2] in x]
    check(len(line) == 1 and line[0].endswith("} " + digits), "%s of drive %d: %s, expected %s" %
          (name, n, line, digits))

refused = [k for k in got if k[0] == "tarnwell_drive_read_error" and ("device", ident[6][0]) in k[1]]
check(len(refused) == 1 and "ERR_OPEN" in dict(refused[0][1])["reason"], "drive 6: no open failure reason")
check(got.get(("tarnwell_drives", frozenset())) == 8, "tarnwell_drives is not 8")
check(got.get(("tarnwell_scrape_success", frozenset())) == 1, "tarnwell_scrape_success is not 1")
duration = got.get(("tarnwell_scrape_duration_seconds", frozenset()))
check(duration is not None and 0 <= duration < 60, "scrape duration %s" % duration)

lint = subprocess.run([PROMTOOL, "check", "metrics"], input=result.stdout, capture_output=True, text=True)
check(lint.returncode == 0 and lint.stdout.strip() == "" and lint.stderr.strip() == "",
      "promtool check metrics: %s %s" % (lint.stdout, lint.stderr))

# --out: the same text, replaced atomically, readable by the collector, nothing left beside it.
outdir = os.path.join(tmp, "textfile")
os.mkdir(outdir)
target = os.path.join(outdir, "tarnwell.prom")
open(target, "w").write("old\n")
os.chmod(target, 0o600)
r = run("metrics", "--out", target)
check(r.returncode == 0 and r.stdout == "", "metrics --out: exit %d, stdout %r" % (r.returncode, r.stdout))
written = open(target).read()
check(set(samples(written)) == set(got), "metrics --out wrote other series than standard output")
check(stat.S_IMODE(os.stat(target).st_mode) == 0o644, "metrics --out: mode %o" % os.stat(target).st_mode)
check(os.listdir(outdir) == ["tarnwell.prom"], "metrics --out left %s" % os.listdir(outdir))

# Refusals: the old file stays, nothing is written, a clear message.
REFUSED = [
    (["metrics", "--out", outdir], 1, "is a directory"),
    (["metrics", "--out", os.path.join(tmp, "missing", "x.prom")], 4, "cannot write in"),
    (["metrics", "--out"], 1, "needs a value"),
    (["metrics", "extra"], 1, "usage"),
    (["--json", "metrics"], 1, "--json does not apply"),
]
for args, code, message in REFUSED:
    r = subprocess.run([CLI, "--lab", lab_path, *args], capture_output=True, text=True, timeout=60)
    # With --json the refusal is the answer: one object with the error, nothing of the exposition.
    answer = json.loads(r.stdout)["error"] if args[0] == "--json" else r.stdout
    check(r.returncode == code and message in r.stderr and (answer == "" or message in answer),
          "%s: exit %d, stderr %r" % (" ".join(args), r.returncode, r.stderr))
check(open(target).read() == written and os.listdir(outdir) == ["tarnwell.prom"],
      "a refused metrics --out changed the folder")

# The new file takes the old one's place by name: a reader that holds the old file (here a hard
# link to it) keeps it whole, and a symbolic link planted at the path is replaced, never written
# through to what it points at.
kept = os.path.join(tmp, "kept.prom")
os.link(target, kept)
r = run("metrics", "--out", target)
check(r.returncode == 0, "metrics --out over a linked file: exit %d, stderr %r" % (r.returncode, r.stderr))
check(open(kept).read() == written, "metrics --out wrote into the old file, which a reader still held")
check(os.stat(kept).st_nlink == 1 and not os.path.samefile(kept, target),
      "metrics --out left the old file at its path")
check(set(samples(open(target).read())) == set(got), "metrics --out over a linked file: other series")
victim = os.path.join(tmp, "victim")
open(victim, "w").write("not metrics\n")
os.remove(target)
os.symlink(victim, target)
r = run("metrics", "--out", target)
check(r.returncode == 0, "metrics --out over a symbolic link: exit %d, stderr %r" % (r.returncode, r.stderr))
check(open(victim).read() == "not metrics\n", "metrics --out wrote through a symbolic link")
check(not os.path.islink(target) and set(samples(open(target).read())) == set(got),
      "metrics --out left the symbolic link in place")
check(os.listdir(outdir) == ["tarnwell.prom"], "metrics --out left %s" % os.listdir(outdir))

subprocess.run(["rm", "-rf", tmp])
if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("metrics: all checks passed")
