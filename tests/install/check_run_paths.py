#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every ELF file under the given folders has a run path (RUNPATH or RPATH) of absolute folders and
$ORIGIN forms only. The loader reads an empty entry, and any relative one, against the working
directory: a program started as root from a folder another user can write would load that user's
libraries.

Usage: check_run_paths.py FOLDER...   (exit 1 naming every file with such an entry, or no ELF file)
"""
import os
import re
import subprocess
import sys

_RUN_PATH = re.compile(r"\((RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]")


def unsafe_entries(run_path):
    """The entries of a run path that the loader would resolve against the working directory."""
    unsafe = []
    for entry in run_path.split(":"):
        if entry.startswith("/") or re.match(r"^(\$ORIGIN|\$\{ORIGIN\})(/|$)", entry):
            continue
        unsafe.append(entry)
    return unsafe


def is_linked_elf(path):
    """An ELF executable or shared object (object files and archives have no run path)."""
    try:
        with open(path, "rb") as f:
            head = f.read(18)
    except OSError:
        return False
    if len(head) < 18 or head[:4] != b"\x7fELF":
        return False
    e_type = int.from_bytes(head[16:18], "little" if head[5] == 1 else "big")
    return e_type in (2, 3)  # ET_EXEC, ET_DYN


def run_paths(path):
    """The (kind, value) run paths in the file's dynamic section."""
    out = subprocess.run(["readelf", "-d", "-W", path], check=True, capture_output=True, text=True).stdout
    return _RUN_PATH.findall(out)


def main(folders):
    elf_files = 0
    failures = []
    for folder in folders:
        for parent, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(parent, name)
                if os.path.islink(path) or not os.path.isfile(path) or not is_linked_elf(path):
                    continue
                elf_files += 1
                for kind, value in run_paths(path):
                    unsafe = unsafe_entries(value)
                    if unsafe:
                        shown = ", ".join(repr(e) if e else "an empty entry" for e in unsafe)
                        failures.append(f"{path}: {kind} [{value}] has {shown}")
    for failure in failures:
        print(f"FAIL: {failure}")
    if elf_files == 0:
        print(f"FAIL: no ELF file under {' '.join(folders)}")
        return 1
    print(f"{elf_files} ELF files, {len(failures)} with a run path the working directory can reach")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
