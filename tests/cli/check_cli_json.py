# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the JSON documents tarnwell-cli wrote for the demo lab (argument: the folder of outputs)."""
import json
import re
import sys

folder = sys.argv[1]


def load(name):
    with open(f"{folder}/{name}.out", encoding="utf-8") as f:
        return json.load(f)


LIST_KEYS = {"number", "device", "byId", "bus", "model", "serial", "firmware", "sizeBytes", "health", "remainLife",
             "temperature", "maker", "lifeSource", "verdict", "percentageUsed", "reasons"}
HEALTH_KEYS = {"modelFamily", "attributeNames", "deviceStatistics", "errorLog"}

listing = load("list-json")
# Every answer is one object: the format's version and the run's own facts first.
assert list(listing)[:2] == ["json_format_version", "tarnwell"] and listing["json_format_version"] == [1, 0], listing
own = listing["tarnwell"]
assert own["argv"][1:] == ["--json", "--lab", own["argv"][3], "list"] and own["version"], own
assert own["exit_status"] == 4 and own["exit_status_bits"] == ["command_failed"], own
drives = listing["drives"]
assert isinstance(drives, list) and len(drives) == 6, drives
by_number = {d["number"]: d for d in drives}
for d in drives:
    assert LIST_KEYS <= set(d), d
    assert d["health"] in ("unknown", "warning", "normal", "well"), d
    assert d["bus"] in ("sata", "usb-sata", "nvme", "usb-nvme", None), d
    assert d["verdict"] in ("passed", "failing", "unknown"), d
    for reason in d["reasons"]:
        assert set(reason) - {"attribute"} == {"code", "text", "value", "limit"}, reason
        assert re.fullmatch(r"[a-z_]+", reason["code"]) and reason["text"], reason
    for key in ("model", "serial", "firmware"):
        assert d[key] is None or d[key] == d[key].strip(), d

system, maker, nvme, usb_sata, usb_nvme, other = (by_number[n] for n in range(6))
assert system["device"] == "\\\\.\\PHYSICALDRIVE0" and system["byId"] is None, system
assert system["bus"] == "sata" and system["model"] == "Lab System SSD 256G", system
assert system["serial"] == "LABSYS0001" and system["firmware"] == "LS100A01", system
assert system["sizeBytes"] == 256060514304, system
assert isinstance(system["temperature"], int), system
# Another maker's drive has a life where the drive database names a wear attribute or the drive
# keeps Device Statistics; without either it is rated on the rest and says why its life is unknown.
for d in drives:
    if d["remainLife"] is None:
        assert d["lifeSource"] is None, d
        assert d["health"] == "unknown" or "life_unknown" in [r["code"] for r in d["reasons"]], d
    else:
        assert d["lifeSource"] in ("nvme_percentage_used", "device_statistics", "maker_attribute",
                                   "database_attribute"), d
assert system["maker"] is False and system["error"] is None, system
assert maker["maker"] is True and maker["model"] == "VT-SSD 512G", maker
assert nvme["bus"] == "nvme" and 0 < nvme["temperature"] < 100, nvme
assert usb_sata["bus"] == "usb-sata" and usb_sata["model"] == "Lab USB SATA SSD 4G", usb_sata
# Drives behind a bridge that answers are read and rated like any other.
for bridged in (usb_sata, usb_nvme):
    assert bridged["health"] != "unknown", bridged
    assert isinstance(bridged["temperature"], int) and bridged["error"] is None, bridged
    assert "healthUnknown" not in bridged, bridged
assert usb_nvme["bus"] == "usb-nvme", usb_nvme
assert other["bus"] is None and other["model"] is None, other
assert other["health"] == "unknown" and "neither" in other["healthUnknown"], other
assert other["error"]["status"] == -8 and other["error"]["name"] == "ERR_BUS_UNKNOWN", other

sata = load("smart-sata-json")
assert sata["number"] == 1 and sata["attributes"], sata
assert HEALTH_KEYS <= set(sata) and sata["attributeNames"] == "maker_configuration", sata
assert sata["lifeSource"] == "maker_attribute", sata
for a in sata["attributes"]:
    assert {"id", "description", "rawValue", "raw", "flags", "value", "worst", "threshold", "rawText", "prefailure",
            "failing", "pastThreshold"} <= set(a), a
    assert a["prefailure"] == bool(a["flags"] & 1), a
    assert a["failing"] == (a["prefailure"] and a["threshold"] is not None and 0 < a["value"] <= a["threshold"]), a
    assert re.fullmatch(r"[0-9A-F]{12}", a["raw"]), a
temperature = [a for a in sata["attributes"] if a["description"] == "Current Temperature"]
assert len(temperature) == 1 and temperature[0]["id"] == 194, temperature
assert temperature[0]["rawValue"] == sata["temperature"] == int(temperature[0]["raw"][-2:], 16), temperature
life = [a for a in sata["attributes"] if a["description"] == "SSD Life Left Percent"]
assert len(life) == 1 and sata["remainLife"] == 100 - life[0]["rawValue"], life

nv = load("smart-nvme-json")
assert nv["attributes"], nv
for a in nv["attributes"]:
    assert not ({"flags", "value", "worst"} & set(a)), a
assert nv["lifeSource"] == "nvme_percentage_used" and nv["remainLife"] == 100 - nv["percentageUsed"], nv
assert nv["attributeNames"] is None and nv["modelFamily"] is None, nv
composite = [a for a in nv["attributes"] if a["description"] == "Composite Temperature"]
assert len(composite) == 1 and composite[0]["rawValue"] - 273 == nv["temperature"], composite

info = load("info-json")
assert HEALTH_KEYS <= set(info), info
# The lab's SATA drives list generations 1 to 3 in identify word 76: the fastest is SATA_600.
assert info["transferMode"] == "SATA_600", info
assert "S.M.A.R.T." in info["features"], info
assert info["wwn"] == "5000000000AB0000", info
assert [v["name"] for v in info["volumes"]] == ["sda1", "sda2"], info

# The world wide name only where the identify data has one; a drive behind a bridge keeps its own.
assert load("info-usb-sata-json")["wwn"] == "5000000000AB0003"
for name, wwn in (("no-wwn-sata-json", None), ("no-wwn-usb-json", None), ("wwn-sata-json", "5000000000AB0002")):
    doc = load(name)
    assert doc["model"] is not None and doc["wwn"] == wwn, (name, doc)
print("JSON checks passed")

# Options after the command, and answers of failed commands: one object each, with the error.
after = load("global-after")
assert after["number"] == 0 and after["tarnwell"]["exit_status"] == 0, after
for name, status, bits, error in (("no-drive-json", 2, ["open_failed"], "there is no drive 17"),
                                  ("usage-json", 1, ["usage"], "usage: tarnwell-cli info DRIVE")):
    doc = load(name)
    assert doc["tarnwell"]["exit_status"] == status and doc["tarnwell"]["exit_status_bits"] == bits, doc
    assert error in doc["error"] and doc["tarnwell"]["messages"][0]["severity"] == "error", doc
    assert error in doc["tarnwell"]["messages"][0]["text"], doc
