#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Which run path entries check_run_paths.py lets through: absolute folders and $ORIGIN forms."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_run_paths import unsafe_entries  # noqa: E402


class UnsafeEntries(unittest.TestCase):
    CASES = [
        # run path, the entries the working directory reaches
        ("$ORIGIN", []),
        ("$ORIGIN/../lib", []),
        ("${ORIGIN}/../lib/x86_64-linux-gnu", []),
        ("/usr/lib/tarnwell:$ORIGIN", []),
        # CMake's padding of a build tree's run path for the installed one
        ("$ORIGIN:/build/bin:", [""]),
        ("$ORIGIN:/build/bin::::", ["", "", "", ""]),
        (":$ORIGIN", [""]),
        ("", [""]),
        ("lib", ["lib"]),
        ("./lib:/usr/lib", ["./lib"]),
        ("../lib", ["../lib"]),
        # a folder merely named like the token is relative
        ("$ORIGINAL/lib", ["$ORIGINAL/lib"]),
        ("ORIGIN/lib", ["ORIGIN/lib"]),
    ]

    def test_cases(self):
        for run_path, unsafe in self.CASES:
            with self.subTest(run_path=run_path):
                self.assertEqual(unsafe_entries(run_path), unsafe)


if __name__ == "__main__":
    unittest.main()
