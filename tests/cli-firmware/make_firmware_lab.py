#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a lab with a maker SATA drive (vendor channel, 3000-byte firmware log) and an NVMe drive,
and firmware images for it: good.bin, badsum.bin (checksum off by one), other.bin (made for other
hardware), template.bin (revision Q482A015 in its identify template). Usage: make_firmware_lab.py DIR"""
import json
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def fix_checksum(image):
    image[-1] = (-sum(image[: len(image) - 2])) & 0xFF
    return image


info = bytearray(4096)
info[720:725] = b"BINOR"
info[726] = 0x11
info[740] = 0x22
info[743] = 0x33
info[766:772] = b"VZ2046"
info[773:781] = b"HW-REV-7"
info[1076] = 9
write("disk0.info", info)
write("disk0.log", bytes((i * 3) & 0xFF for i in range(3000)))

good = bytearray((i * 11 + 5) & 0xFF for i in range(9000))
good[4096 : 4096 + 1080] = info[:1080]
write("good.bin", fix_checksum(good))
bad = bytearray(good)
bad[-1] = (bad[-1] + 1) & 0xFF
write("badsum.bin", bad)
other = bytearray(good)
other[4096 + 726] ^= 1
write("other.bin", fix_checksum(other))
template = bytearray(good)
for i, c in enumerate(b"Q482A015"):
    template[4238 + (i ^ 1)] = c
write("template.bin", fix_checksum(template))

lab = {
    "systemDisk": 1,
    "drives": [
        {"number": 0, "bus": "sata", "image": "disk0.img", "sizeBytes": 1073741824, "model": "VT-SSD 256G",
         "serial": "A1B2C3", "firmware": "Q482A013", "wwn": "5002538E40A1B2C3",
         "vendor": {"infoBlock": "disk0.info", "log": "disk0.log", "microcodeOut": "disk0.microcode"}},
        {"number": 1, "bus": "nvme", "image": "disk1.img", "sizeBytes": 1073741824},
    ],
}
with open(os.path.join(out, "lab.json"), "w") as f:
    json.dump(lab, f)
