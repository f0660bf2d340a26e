#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tarnwell-cli smart on lab drives of real families of other makers, named by the drive database
installed on this machine: each drive's attribute names, decoded raw values and life (with where the
life comes from) against what the family's entry in the database says they are; and without a
database, or with a broken one, one line on standard error and the standard names.

Usage: cli_drivedb_families_test.py TARNWELL_CLI [--table]
  --table prints, per drive, the names, raw values and life Tarnwell shows."""
import atexit
import json
import os
import shutil
import subprocess
import sys
import tempfile

from lab_bytes import ADVISORY, PREFAIL, check, device_statistics, finish, sata_smart

CLI = sys.argv[1]
TABLE = "--table" in sys.argv[2:]
TEMP = 45 << 24 | 20 << 16 | 33  # 33 now, min 20, max 45 (00 00 HH LL xx TT)
# Per drive: model, firmware, the attributes it sends, logs, and what the database makes of them:
# {id: (name, raw text)}, the life and its source.
FAMILIES = [
    ("Samsung SSD 860 EVO 500GB", "RVT04B6Q",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 98, 8123), (12, ADVISORY, 99, 412), (177, 0x0013, 96, 35),
      (187, ADVISORY, 100, 0), (190, ADVISORY, 67, TEMP), (241, ADVISORY, 99, 21474836480)], {},
     {5: ("Reallocated_Sector_Ct", "0"), 9: ("Power_On_Hours", "8123"), 177: ("Wear_Leveling_Count", "35"),
      187: ("Uncorrectable_Error_Cnt", "0"), 190: ("Airflow_Temperature_Cel", "33 (Min/Max 20/45)"),
      241: ("Total_LBAs_Written", "21474836480")}, 96, "database_attribute"),
    ("CT500MX500SSD1", "M3CR043",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 3001), (173, ADVISORY, 97, 45), (197, ADVISORY, 100, 0),
      (202, 0x0030, 97, 3), (246, ADVISORY, 100, 9876543210)], {},
     {5: ("Reallocate_NAND_Blk_Cnt", "0"), 173: ("Ave_Block-Erase_Count", "45"),
      197: ("Current_Pending_ECC_Cnt", "0"), 202: ("Percent_Lifetime_Remain", "3"),
      246: ("Total_LBAs_Written", "9876543210")}, 97, "database_attribute"),
    ("INTEL SSDSC2KW512G8", "LHF002C",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 4000), (190, ADVISORY, 67, TEMP), (225, ADVISORY, 100, 12000),
      (233, ADVISORY, 98, 0), (241, ADVISORY, 100, 12000)], {},
     {190: ("Temperature_Case", "33 (Min/Max 20/45)"), 225: ("Host_Writes_32MiB", "12000"),
      233: ("Media_Wearout_Indicator", "0"), 241: ("Host_Writes_32MiB", "12000")}, 98, "database_attribute"),
    ("KINGSTON SA400S37240G", "SBFKB1D1",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 2500), (231, ADVISORY, 94, 94), (241, ADVISORY, 100, 3000)], {},
     {5: ("Retired_Block_Count", "0"), 231: ("SSD_Life_Left", "94"), 241: ("Lifetime_Writes_GiB", "3000")}, 94,
     "database_attribute"),
    ("KINGSTON SV300S37A120G", "505ABBF0",
     # 9 msec24hour32: 4242 hours and 3723456 ms in the high 24 bits (62 min, 3.456 s).
     [(1, ADVISORY, 120, 0), (5, PREFAIL, 100, 0), (9, ADVISORY, 100, 3723456 << 32 | 4242),
      (231, ADVISORY, 90, 0), (241, ADVISORY, 100, 800)], {},
     {5: ("Retired_Block_Count", "0"), 9: ("Power_On_Hours_and_Msec", "4242h+62m+03.456s"),
      231: ("SSD_Life_Left", "0"), 241: ("Lifetime_Writes_GiB", "800")}, 90, "database_attribute"),
    ("KINGSTON SUV500240G", "003056RI",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 10), (231, ADVISORY, 99, 99), (241, ADVISORY, 100, 120)], {},
     {231: ("SSD_Life_Left", "99"), 241: ("Host_Writes_GiB", "120")}, 99, "database_attribute"),
    ("Micron_5100_MTFDDAK480TBY", "D0MU027",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 17000), (202, 0x0030, 88, 12), (246, ADVISORY, 100, 123456789)], {},
     {202: ("Percent_Lifetime_Remain", "12"), 246: ("Total_LBAs_Written", "123456789")}, 88, "database_attribute"),
    ("WDC WDS500G2B0A-00SM50", "X61190WD",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 900), (230, ADVISORY, 100, 0x001400140014),
      (241, ADVISORY, 100, 1500)], {},
     {230: ("Media_Wearout_Indicator", "0x001400140014"), 241: ("Host_Writes_GiB", "1500")}, 100,
     "database_attribute"),
    ("ADATA SU800", "Q0922FS",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 700), (169, ADVISORY, 93, 93), (231, ADVISORY, 93, 93)], {},
     {169: ("Remaining_Lifetime_Perc", "93"), 231: ("SSD_Life_Left", "93")}, 93, "database_attribute"),
    # No wear attribute in this family: the life comes from Device Statistics.
    ("TOSHIBA THNSNJ256GCSU", "JURA0101",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 6000), (173, ADVISORY, 100, 77)], {"0x04": "devstat"},
     {173: ("Erase_Count", "77")}, 93, "device_statistics"),
    # Nor here, and no statistics: rated on the rest, the life unknown.
    ("PLEXTOR PX-256M6S", "1.05",
     [(5, PREFAIL, 100, 0), (9, ADVISORY, 100, 6000), (241, ADVISORY, 100, 5000)], {},
     {241: ("Host_Writes_32MiB", "5000")}, None, None),
]

if not any(os.path.exists(p) for p in ("/var/lib/smartmontools/drivedb/drivedb.h", "/var/lib/smartmontools/drivedb.h",
                                        "/usr/share/smartmontools/drivedb.h")):
    print("no drive database on this machine (smartmontools): skipped")
    sys.exit(77)
tmp = tempfile.mkdtemp(prefix="tarnwell-families-")
atexit.register(shutil.rmtree, tmp, True)
with open(os.path.join(tmp, "devstat"), "wb") as f:
    f.write(device_statistics({(7, 0x08): 7}))
drives = []
for number, (model, firmware, attrs, logs, _, _, _) in enumerate(FAMILIES):
    name = "d%d.smart" % number
    with open(os.path.join(tmp, name), "wb") as f:
        f.write(sata_smart(attrs))
    d = {"number": number, "bus": "sata", "image": "d%d.img" % number, "sizeBytes": 1073741824, "model": model,
         "serial": "FAM%04d" % number, "firmware": firmware, "smart": name}
    if logs:
        d["logs"] = logs
    drives.append(d)
lab_path = os.path.join(tmp, "lab.json")
with open(lab_path, "w") as f:
    json.dump({"drives": drives}, f)

for number, (model, firmware, attrs, logs, expected, life, source) in enumerate(FAMILIES):
    r = subprocess.run([CLI, "--lab", lab_path, "--json", "smart", str(number)], capture_output=True, text=True,
                       timeout=60)
    check(r.returncode == 0, "%s: exit %d, %s" % (model, r.returncode, r.stderr))
    doc = json.loads(r.stdout)
    check(doc.get("attributeNames") == "drive_database", "%s: names from %s" % (model, doc.get("attributeNames")))
    check(bool(doc.get("modelFamily")), "%s: no family" % model)
    rows = {a["id"]: a for a in doc["attributes"]}
    for ident, (want_name, want_raw) in expected.items():
        row = rows.get(ident, {})
        check(row.get("description") == want_name, "%s: %d named %r, the database says %r" %
              (model, ident, row.get("description"), want_name))
        check(row.get("rawText") == want_raw, "%s: %d raw %r, expected %r" % (model, ident, row.get("rawText"),
                                                                             want_raw))
    check(doc.get("remainLife") == life, "%s: life %r, expected %r" % (model, doc.get("remainLife"), life))
    check(doc.get("lifeSource") == source, "%s: life from %r, expected %r" % (model, doc.get("lifeSource"), source))
    check(doc.get("health") == "well", "%s: rated %r" % (model, doc.get("health")))
    if TABLE:
        print("%s (%s): life %s from %s" % (model, doc.get("modelFamily"), doc.get("remainLife"),
                                            doc.get("lifeSource")))
        for a in doc["attributes"]:
            print("    %3d %-26s %3d  %s" % (a["id"], a["description"], a["value"], a["rawText"]))

# Without the database, or with a broken one: one line on standard error, and the standard names.
broken = os.path.join(tmp, "broken-drivedb.h")
with open(broken, "w") as f:
    f.write('{ "DEFAULT", "-", "-", "", "-v 9,nosuchformat,X" },\n')
for db, said in ((os.path.join(tmp, "missing.h"), "no drive database"), (broken, "line 1:")):
    env = dict(os.environ, TARNWELL_DRIVEDB=db)
    r = subprocess.run([CLI, "--lab", lab_path, "--json", "list"], capture_output=True, text=True, timeout=60, env=env)
    lines = [l for l in r.stderr.splitlines() if l.strip()]
    check(len(lines) == 1 and said in lines[0], "%s: standard error %r" % (db, r.stderr))
    r = subprocess.run([CLI, "--lab", lab_path, "--json", "smart", "0"], capture_output=True, text=True, timeout=60,
                       env=env)
    doc = json.loads(r.stdout)
    rows = {a["id"]: a for a in doc["attributes"]}
    check(doc.get("attributeNames") == "standard_names", "%s: names from %r" % (db, doc.get("attributeNames")))
    check(rows[9]["description"] == "Power_On_Hours" and rows[177]["description"] == "Wear_Leveling_Count",
          "%s: standard names %r %r" % (db, rows[9]["description"], rows[177]["description"]))

finish("%d families named and rated as the drive database says" % len(FAMILIES))
