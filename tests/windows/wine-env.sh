# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run Windows programs under Wine: a prefix of its own in the mingw
# build folder (Wine wants an absolute path), made on first use, and Wine's own messages off.
# Needs $build, the absolute path of the mingw build folder.
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -d "$WINEPREFIX" ]; then
    wineboot -i >/dev/null 2>&1
fi
