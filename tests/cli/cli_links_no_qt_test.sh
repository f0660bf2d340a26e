#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli links the core and the device library only: no Qt library among what it loads, and
# not the workbook writer's libraries (libxlsxwriter and the zip and crypto libraries under it),
# which the core loads only when it saves a workbook. The device library and the C++ runtime are the
# shared ones, as a distribution's package must link them: no copy of either inside the program.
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
for lib in libostraAPI_w.so.0 libstdc++.so.6; do
    if ! echo "$libs" | grep -q "^[[:space:]]*$lib => /"; then
        echo "tarnwell-cli does not load the shared $lib" >&2
        exit 1
    fi
done
# A copy linked in defines what the shared library should: an export of the device library, or the
# C++ runtime's exception support.
if nm "$cli" | grep -E ' [TtWw] (ostra_get_alldiskinfo|__cxa_throw|__cxa_begin_catch)$'; then
    echo "tarnwell-cli carries a copy of the device library or of the C++ runtime" >&2
    exit 1
fi
