#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every TARNWELL_ environment variable a program's sources read is documented in the ENVIRONMENT
section of its manual page, so that no switch of a shipped program goes undocumented.

Usage: check_man_environment.py PAGE.1 SOURCE_DIR...
A variable counts as read where its name is the quoted argument of getenv, qgetenv or one of Qt's
qEnvironmentVariable* functions."""
import pathlib
import re
import sys

READ = re.compile(r'\b(?:std::)?(?:getenv|qgetenv|qEnvironmentVariable\w*)\s*\(\s*"(TARNWELL_[A-Z0-9_]+)"')


def environment_tags(page):
    tags, section = set(), None
    lines = pathlib.Path(page).read_text(encoding="utf-8").splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip().strip('"')
        elif section == "ENVIRONMENT" and line == ".TP" and i + 1 < len(lines):
            tags.add(re.sub(r"^\.\w+\s+", "", lines[i + 1]).strip())
    return tags


def variables_read(folders):
    found = {}
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in {".cpp", ".h", ".c"}:
                continue
            for name in READ.findall(path.read_text(encoding="utf-8", errors="replace")):
                found.setdefault(name, str(path))
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    page, folders = sys.argv[1], sys.argv[2:]
    read = variables_read(folders)
    if not read:
        sys.exit(f"no TARNWELL_ variable is read in {' '.join(folders)}: the pattern no longer finds them")
    documented = environment_tags(page)
    missing = sorted(name for name in read if name not in documented)
    for name in missing:
        print(f"{page}: ENVIRONMENT does not name {name} (read in {read[name]})", file=sys.stderr)
    if missing:
        sys.exit(1)
    print(f"{page}: documents {', '.join(sorted(read))}")


if __name__ == "__main__":
    main()
