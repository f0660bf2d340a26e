#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tarnwell-cli on NVMe drives whose health logs carry figures the fields cannot mean: a composite
temperature of 0 K or 65535 K is no reading (null in JSON, "no reading" in info, no temperature in
the metrics), and a log of FFh bytes gives no life below 0 % (Percentage Used 255: worn out).

Usage: cli_impossible_figures_test.py TARNWELL_CLI"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from lab_bytes import check, finish

CLI = sys.argv[1]


def nvme_log(kelvin, used=3):
    log = bytearray(512)
    struct.pack_into("<H", log, 1, kelvin)
    log[3], log[4], log[5] = 100, 10, used
    return bytes(log)


tmp = tempfile.mkdtemp(prefix="tarnwell-figures-")
try:
    logs = {"zero.log": nvme_log(0), "max.log": nvme_log(65535), "ff.log": bytes([0xFF]) * 512,
            "fine.log": nvme_log(310)}
    drives = []
    for number, name in enumerate(logs):
        with open(os.path.join(tmp, name), "wb") as f:
            f.write(logs[name])
        drives.append({"number": number, "bus": "nvme", "image": "d%d.img" % number, "sizeBytes": 1073741824,
                       "model": "Lab NVMe %d" % number, "serial": "FIG%d" % number, "firmware": "F1",
                       "smart": name, "pcieLinkWidth": 4})
    lab = os.path.join(tmp, "lab.json")
    with open(lab, "w") as f:
        json.dump({"drives": drives}, f)

    def run(*args):
        return subprocess.run([CLI, "--lab", lab, *args], capture_output=True, text=True, timeout=60).stdout

    listed = {d["number"]: d for d in json.loads(run("--json", "list"))["drives"]}
    # (drive, temperature, remaining life, health)
    for number, temperature, life, health in ((0, None, 97, "well"), (1, None, 97, "well"), (2, None, 0, "warning"),
                                              (3, 37, 97, "well")):
        d = listed[number]
        check(d["temperature"] == temperature, "drive %d: temperature %r" % (number, d["temperature"]))
        check(d["remainLife"] == life, "drive %d: life %r" % (number, d["remainLife"]))
        check(d["health"] == health, "drive %d: health %r" % (number, d["health"]))
        info = run("info", str(number))
        shown = "no reading" if temperature is None else "%d C" % temperature
        check("Temperature:     %s\n" % shown in info, "drive %d: info says %r" % (number, info))
    check("life_used_up" in [r["code"] for r in listed[2]["reasons"]], "drive 2: %r" % listed[2]["reasons"])
    metrics = run("metrics")
    temperatures = [l for l in metrics.splitlines() if l.startswith("tarnwell_drive_temperature_celsius{")]
    check(len(temperatures) == 1 and 'drive="Lab NVMe 3_FIG3"' in temperatures[0], "metrics temperatures %r" % temperatures)
    check("-273" not in metrics and "65262" not in metrics, "metrics show an impossible figure")
finally:
    shutil.rmtree(tmp, True)
finish("impossible figures: no readings and no life below 0")
