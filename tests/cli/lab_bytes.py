# SPDX-License-Identifier: GPL-3.0-or-later
"""What the CLI tests' lab drives send, as bytes: ATA S.M.A.R.T. data and Device Statistics; and the
checks the tests count their failures with."""
import struct
import sys

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def finish(passed):
    """Exits 1 after the failures were counted, else prints passed."""
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print(passed)


ADVISORY, PREFAIL = 0x0032, 0x0033


def sata_smart(attrs):
    """512 bytes of ATA S.M.A.R.T. data with a valid checksum: attrs is [(id, flags, value, raw)] or
    [(id, flags, value, worst, raw)] (worst as value when left out); raw may reach into the reserved
    byte after the six raw bytes, as the formats that read it say."""
    data = bytearray(512)
    struct.pack_into("<H", data, 0, 0x10)
    for i, attr in enumerate(attrs):
        ident, flags, value = attr[:3]
        worst, raw = (attr[3], attr[4]) if len(attr) == 5 else (value, attr[3])
        off = 2 + 12 * i
        data[off] = ident
        struct.pack_into("<H", data, off + 1, flags)
        data[off + 3] = value
        data[off + 4] = worst
        data[off + 5:off + 12] = raw.to_bytes(7, "little")
    data[511] = (-sum(data[:511])) & 0xFF
    return bytes(data)


SUPPORTED_VALID = (1 << 63) | (1 << 62)


def device_statistics(statistics):
    """Log 04h, pages 0 to 7: statistics is {(page, offset): value}; page 0 lists the pages they are on."""
    pages = bytearray(512 * 8)
    listed = sorted({0} | {page for page, _ in statistics})
    for page in listed:
        struct.pack_into("<HB", pages, 512 * page, 1, page)
    pages[8] = len(listed)
    pages[9:9 + len(listed)] = bytes(listed)
    for (page, offset), value in statistics.items():
        struct.pack_into("<Q", pages, 512 * page + offset, SUPPORTED_VALID | value)
    return bytes(pages)
