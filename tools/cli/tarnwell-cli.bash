# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for tarnwell-cli: the commands, each command's options (from its --help), drives
# by /dev and /dev/disk/by-id path, and files where an option takes one.
_tarnwell_cli()
{
    local cur prev words cword
    _init_completion -n = || return

    local globals="--json --verbose --lab= --version --help"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --lab) ((i++)) ;;
        -*) ;;
        *)
            command=${words[i]}
            break
            ;;
        esac
    done

    case $prev in
    --lab | --xlsx | --out)
        _filedir
        return
        ;;
    --source | --target)
        COMPREPLY=($(compgen -W "$(compgen -G '/dev/disk/by-id/*' | grep -v -- '-part[0-9]*$')" -- "$cur"))
        return
        ;;
    --mode)
        COMPREPLY=($(compgen -W "system whole" -- "$cur"))
        return
        ;;
    esac
    if [[ $cur == --*=* ]]; then
        cur=${cur#*=}
        _filedir
        return
    fi

    if [[ -z $command ]]; then
        local commands
        commands=$(tarnwell-cli --help 2>/dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z-]*\).*/\1/p')
        COMPREPLY=($(compgen -W "$commands $globals" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    if [[ $cur == -* ]]; then
        local options
        options=$(tarnwell-cli help "$command" 2>/dev/null | sed -n 's/^  \(--[a-z-]*=\{0,1\}\).*/\1/p')
        COMPREPLY=($(compgen -W "$options $globals" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    case $command in
    help)
        COMPREPLY=($(compgen -W "$(tarnwell-cli --help 2>/dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z-]*\).*/\1/p')" -- "$cur"))
        ;;
    info | smart | bench | erase | firmware-log | update)
        COMPREPLY=($(compgen -W "$(compgen -G '/dev/disk/by-id/*' | grep -v -- '-part[0-9]*$') $(compgen -G '/dev/sd[a-z]') $(compgen -G '/dev/nvme[0-9]*n[0-9]')" -- "$cur"))
        [[ $command == update ]] && _filedir
        ;;
    esac
} &&
    complete -F _tarnwell_cli tarnwell-cli
