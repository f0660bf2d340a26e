#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A manual page and a program's --help tell the same: the same options and commands with the same
arguments, and the same exit codes; and groff formats the page without a warning.

Usage: check_man_pages.py PROGRAM PAGE.1
The options in --help are its lines that start with "  -" (text before two spaces); the commands
are the lines of its "commands:" part. In the page they are the tags (the line after .TP) of the
OPTIONS and COMMANDS sections."""
import re
import shlex
import shutil
import subprocess
import sys

# Macros whose arguments alternate fonts and are joined without spaces.
ALTERNATING = {".BI", ".BR", ".IB", ".IR", ".RB", ".RI"}
SELF_HELP = {"-h", "-?", "--help"}


def plain(text):
    text = text.replace("\\-", "-").replace("\\(aq", "'")
    return re.sub(r"\\f[BIRP]", "", text)


def roff_line(line):
    """The text a roff line shows, fonts dropped."""
    if not line.startswith("."):
        return plain(line).strip()
    macro, _, rest = line.partition(" ")
    args = shlex.split(plain(rest)) if rest else []
    return ("" if macro in ALTERNATING else " ").join(args)


def page_sections(path):
    """{section name: [tag, ...]} and {section name: [text line, ...]}"""
    tags, text = {}, {}
    section = None
    lines = open(path, encoding="utf-8").read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip().strip('"')
            tags.setdefault(section, [])
            text.setdefault(section, [])
        elif section is None:
            continue
        elif line == ".TP" and i + 1 < len(lines):
            tags[section].append(roff_line(lines[i + 1]))
        else:
            text[section].append(roff_line(line))
    return tags, text


def help_signatures(help_text):
    options, commands, codes = [], [], []
    in_commands = in_codes = False
    for line in help_text.splitlines():
        if line.strip() == "commands:":
            in_commands = True
            continue
        # "exit status: 0 ..., 1 ..." on one line, or a heading followed by "  N  meaning" lines.
        if re.match(r"(?i)exit status", line):
            codes = re.findall(r"(\d+) ", line)
            in_codes, in_commands = True, False
            continue
        if in_codes:
            code = re.match(r"\s+(\d+)\s{2,}", line)
            if code:
                codes.append(code.group(1))
            continue
        if not line.startswith("  ") or line.startswith("    "):
            continue
        signature = re.split(r"\s{2,}", line.strip())[0]
        signature = signature.replace("<", "").replace(">", "")
        if in_commands:
            commands.append(signature)
        elif signature.startswith("-"):
            options.append(signature)
    return options, commands, codes


def main():
    program, page = sys.argv[1], sys.argv[2]
    shown = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    options, commands, codes = help_signatures(shown)
    tags, _ = page_sections(page)
    failures = []

    def compare(what, in_help, in_page):
        missing = [s for s in in_help if s not in in_page]
        extra = [s for s in in_page if s not in in_help and not set(re.split(r",\s*", s)) <= SELF_HELP]
        if missing:
            failures.append(f"{what} in --help but not in the page: {missing}")
        if extra:
            failures.append(f"{what} in the page but not in --help: {extra}")

    if not options:
        failures.append("--help lists no options")
    compare("options", options, tags.get("OPTIONS", []))
    if commands or "COMMANDS" in tags:
        compare("commands", commands, tags.get("COMMANDS", []))
    page_codes = [t for t in tags.get("EXIT STATUS", [])]
    if codes != page_codes:
        failures.append(f"exit codes: --help {codes}, the page {page_codes}")

    groff = shutil.which("groff")
    if groff:
        warnings = subprocess.run([groff, "-man", "-ww", "-z", "-K", "utf8", page], capture_output=True, text=True)
        if warnings.stderr or warnings.returncode:
            failures.append("groff: " + warnings.stderr.strip())

    for f in failures:
        print(f"{page}: {f}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"{page}: {len(options)} options, {len(commands)} commands, exit codes {codes} as in --help")


main()
