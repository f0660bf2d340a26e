#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of tarnwell-cli against the built program: commands, a command's own options
# (read from its --help), the values of --mode. bash-completion's helpers are stood in for.
# Usage: cli_completion_test.sh CLI COMPLETION
set -u
PATH="$(dirname "$1"):$PATH"
_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
_filedir() { COMPREPLY=(FILES); }
compopt() { :; }
# shellcheck source=/dev/null
. "$2"
failures=0
# complete LINE EXPECTED: the words offered for the last word of LINE hold EXPECTED (or, for "!W",
# do not hold W).
complete_line() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tarnwell_cli
    local got=" ${COMPREPLY[*]} "
    for want in $2; do
        if [[ $want == !* ]]; then
            [[ $got != *" ${want#!} "* ]] || { echo "FAIL: '$1' offers ${want#!}: $got"; failures=$((failures + 1)); }
        else
            [[ $got == *" $want "* ]] || { echo "FAIL: '$1' lacks $want: $got"; failures=$((failures + 1)); }
        fi
    done
}
complete_line "tarnwell-cli sm" "smart"
complete_line "tarnwell-cli " "list info smart metrics help"
complete_line "tarnwell-cli --json " "list"
complete_line "tarnwell-cli smart 1 --x" "--xlsx="
complete_line "tarnwell-cli clone --" "--source= --target= --mode= --verify --yes --json"
complete_line "tarnwell-cli clone --mode " "system whole"
complete_line "tarnwell-cli metrics --out " "FILES"
complete_line "tarnwell-cli help cl" "clone !smart"
[ "$failures" = 0 ] || exit 1
echo "completion checks passed"
