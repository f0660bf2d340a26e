#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli links the core and the device library only: no Qt library among what it loads, and
# not the workbook writer's libraries (libxlsxwriter and the zip and crypto libraries under it),
# which the core loads only when it saves a workbook. (The device library is linked in as its
# archive, through which the other CLI tests read the lab drives.)
set -eu
cli=$1
libs=$(ldd "$cli")
echo "$libs"
if echo "$libs" | grep -q 'libQt'; then
    echo "tarnwell-cli loads a Qt library" >&2
    exit 1
fi
if echo "$libs" | grep -E 'libxlsxwriter|libminizip|libcrypto'; then
    echo "tarnwell-cli loads the workbook writer's libraries at start" >&2
    exit 1
fi
if echo "$libs" | grep -q 'not found'; then
    echo "tarnwell-cli misses a library" >&2
    exit 1
fi
