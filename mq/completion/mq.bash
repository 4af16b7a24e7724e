# Bash completion for mq, the main menu of Morvalinqua v1.12.
#
# What it offers comes from mq itself: the commands and the programs from
# `mq --help`, a command's options from `mq COMMAND --help`. So it is always
# what this mq takes, and a new command or option needs no change here.
# A program argument completes to the program files (NAME.MQP) in the
# current folder, without the extension, as the runner's Tab does.

# The help text of the mq being completed (the first word as typed).
_mq_help() {
    local mq=${COMP_WORDS[0]}
    [[ $mq == "~/"* ]] && mq=$HOME/${mq#"~/"}
    "$mq" "$@" --help 2> /dev/null
}

# The commands that take a program (check, list, ...) and, with "programs",
# the programs mq starts by name (creator, editor, ...).
_mq_commands() {
    local line
    while IFS= read -r line; do
        if [[ $1 == programs && $line =~ ^Usage:\ mq\ \[([^]]*)\] ]]; then
            printf '%s\n' ${BASH_REMATCH[1]//|/}
        elif [[ $1 != programs && $line =~ ^\ \ ([a-z]+)\ PROGRAM\  ]]; then
            printf '%s\n' "${BASH_REMATCH[1]}"
        fi
    done < <(_mq_help)
}

# COMMAND's options, one a line as "--name VALUE" or "--name".
_mq_options() {
    local line
    while IFS= read -r line; do
        if [[ $line =~ ^\ \ (--[a-z-]+)(\ ([^ ]+))? ]]; then
            printf '%s\n' "${BASH_REMATCH[1]}${BASH_REMATCH[3]:+ ${BASH_REMATCH[3]}}"
        fi
    done < <(_mq_help "$1")
}

# The program files here that start with $1, without .MQP. Hidden files
# only for a prefix that starts with a dot; no folder, since the commands
# take a name in the current folder only.
_mq_program_names() {
    local file name
    [[ $1 == */* ]] && return
    for file in "$1"*.MQP; do
        [[ -e $file && ! -d $file ]] || continue
        name=${file%.MQP}
        [[ -n $name ]] || continue
        [[ $name == .* && $1 != .* ]] && continue
        printf '%s\n' "$name"
    done
}

# The names of the cases in PROGRAM.MQT ($1 the program, with or without
# .MQP), one a line: what mq test --case takes.
_mq_case_names() {
    local file=${1%.MQP}.MQT line
    [[ -n $1 && $1 != */* && -f $file ]] || return
    while IFS= read -r line; do
        line=${line%$'\r'}
        [[ $line == test:* ]] || continue
        # The name without the spaces and tabs around it, as mq test reads it.
        [[ ${line#test:} =~ ^[[:blank:]]*(.*[^[:blank:]])[[:blank:]]*$ ]] &&
            printf '%s\n' "${BASH_REMATCH[1]}"
    done < "$file"
}

# Sets COMPREPLY to the lines of standard input that start with $1.
_mq_reply() {
    local line
    COMPREPLY=()
    while IFS= read -r line; do
        [[ $line == "$1"* ]] && COMPREPLY+=("$line")
    done
}

_mq() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            _mq_reply "$cur" < <(printf '%s\n' --help --version)
        else
            _mq_reply "$cur" < <(_mq_commands; _mq_commands programs; echo help)
        fi
        return 0
    fi

    local command=${COMP_WORDS[1]}
    if [[ $command == help || $command == --help ]]; then
        ((COMP_CWORD == 2)) && _mq_reply "$cur" < <(_mq_commands)
        return 0
    fi
    local known
    known=$(_mq_commands)
    [[ $'\n'$known$'\n' == *$'\n'$command$'\n'* ]] || return 0

    # The options of this command and the values they take.
    local -A takes=()
    local -a names=()
    local option value
    while read -r option value; do
        names+=("$option")
        takes[$option]=$value
    done < <(_mq_options "$command")

    # The words before this one: option values, "--", and the program.
    local i=2 word only_program=0 have_program=0 program=""
    while ((i < COMP_CWORD)); do
        word=${COMP_WORDS[i]}
        if ((only_program)) || [[ $word != -* || $word == - ]]; then
            have_program=1
            program=$word
        elif [[ $word == -- ]]; then
            only_program=1
        elif [[ -n ${takes[$word]-} ]]; then
            # --name VALUE, or --name = VALUE where bash breaks words at '='.
            if [[ ${COMP_WORDS[i + 1]-} == = ]]; then
                ((i += 2))
            else
                ((i += 1))
            fi
        fi
        ((i += 1))
    done

    # A value for the option before it: one of its choices, else a file.
    local prev=${COMP_WORDS[COMP_CWORD - 1]} wanted="" joined=""
    if ((!only_program)); then
        if [[ $cur == --*=* ]]; then
            # One word "--name=VALUE" (bash left '=' out of its word breaks).
            wanted=${cur%%=*}
            joined=$wanted=
            cur=${cur#*=}
        elif [[ $cur == = ]]; then
            wanted=$prev
            cur=""
        elif [[ $prev == = && COMP_CWORD -ge 3 ]]; then
            wanted=${COMP_WORDS[COMP_CWORD - 2]}
        elif [[ $prev == --* ]]; then
            wanted=$prev
        fi
    fi
    if [[ -n $wanted && -n ${takes[$wanted]-} ]]; then
        value=${takes[$wanted]}
        if [[ $value == 'CODE[,CODE...]' ]]; then
            # A list of codes: the one after the last comma completes.
            local done_codes="" line
            [[ $cur == *,* ]] && done_codes=${cur%,*},
            while IFS= read -r line; do
                [[ $line == 'Finding codes: '* ]] && _mq_reply "${cur##*,}" < <(printf '%s\n' ${line#Finding codes: })
            done < <(_mq_help "$command")
            COMPREPLY=("${COMPREPLY[@]/#/$joined$done_codes}")
            return 0
        elif [[ $value == *'|'* ]]; then
            _mq_reply "$cur" < <(printf '%s\n' ${value//|/ })
        elif [[ $value == CASE ]]; then
            # A case's name is one word to bash however many spaces it holds.
            local IFS=$'\n'
            _mq_reply "$cur" < <(_mq_case_names "$program")
            COMPREPLY=("${COMPREPLY[@]// /\\ }")
        else
            compopt -o filenames 2> /dev/null
            _mq_reply "$cur" < <(compgen -f -- "$cur")
        fi
        COMPREPLY=("${COMPREPLY[@]/#/$joined}")
        return 0
    fi

    if ((!only_program)) && [[ $cur == -* ]]; then
        _mq_reply "$cur" < <(printf '%s\n' "${names[@]}")
    elif ((!have_program)); then
        compopt -o filenames 2> /dev/null
        _mq_reply "$cur" < <(_mq_program_names "$cur")
    fi
    return 0
}

complete -F _mq mq
