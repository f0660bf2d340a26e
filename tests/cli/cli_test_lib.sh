# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the tarnwell-cli end-to-end scripts (sourced): a scratch folder, failure counting and
# running a command with an expected exit code.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect CODE NAME COMMAND...: runs the command with its output in $tmp/NAME.out/.err.
expect() {
    code="$1"
    name="$2"
    shift 2
    "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
    got=$?
    if [ "$got" != "$code" ]; then
        fail "$name: exit $got, expected $code"
        cat "$tmp/$name.err"
    fi
}
