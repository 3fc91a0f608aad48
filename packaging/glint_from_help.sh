#!/usr/bin/env bash
# Writes glint's manual page or its bash completion from glint's own help,
# so both list every command and option the built tool has and never drift
# from it.
#   glint_from_help.sh man GLINT VERSION OUTPUT
#   glint_from_help.sh completion GLINT OUTPUT
set -euo pipefail

mode=$1
glint=$2

# The commands, as `glint --help` lists them: indented names followed by a
# summary. A name counts when `glint NAME --help` answers.
commands() {
    "$glint" --help | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p' | while read -r name; do
        if "$glint" "$name" --help > /dev/null 2>&1; then echo "$name"; fi
    done
}

# The subcommands of a command: the indented words of its help whose own
# help begins "Usage: glint COMMAND WORD".
subcommands() {
    local command=$1
    "$glint" "$command" --help | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p' | sort -u | while read -r word; do
        if "$glint" "$command" "$word" --help 2> /dev/null | head -n 1 | grep -q "^Usage: glint $command $word\b"; then
            echo "$word"
        fi
    done
}

# The options a help text names: words that start with one or two dashes
# and a letter, not inside other words.
options_of() {
    grep -o -E '(^|[^A-Za-z0-9-])--?[a-zA-Z][a-zA-Z0-9-]*' | sed -E 's/^[^-]*//' | sort -u
}

# The options that take a value naming a file: those the help shows with a
# FILE, IMAGE or PICTURE, or with a name that has an extension (env.map).
file_options_of() {
    grep -o -E -- '--?[a-zA-Z][a-zA-Z0-9-]* ([A-Z]*(FILE|IMAGE|PICTURE|MODEL)[A-Z]*|[a-zA-Z0-9_-]+\.[a-z]+)\b' |
        sed -E 's/ .*//' | sort -u
}

# The options that take a value of another kind (numbers, names, axes).
value_options_of() {
    grep -o -E -- '--?[a-zA-Z][a-zA-Z0-9-]* [A-Z][A-Z,]*\b' | sed -E 's/ .*//' | sort -u
}

# Words a command takes as its first argument, when its help lists them
# after "KIND is one of:" (glint shape's kinds).
kinds_of() {
    sed -n '/is one of:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# Help text as roff: backslashes and dashes escaped, lines that would read
# as requests kept as text.
as_roff() {
    sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

write_man_page() {
    local version=$1
    echo '.TH GLINT 1 "" "Glintvale '"$version"'" "User Commands"'
    echo '.SH NAME'
    echo 'glint \- the command\-line companion of the Glintvale viewer'
    echo '.SH SYNOPSIS'
    echo '.B glint'
    echo '.I COMMAND'
    echo '.RI [ ARGUMENTS ]'
    echo '.SH DESCRIPTION'
    echo '.nf'
    "$glint" --help | as_roff
    echo '.fi'
    echo '.SH COMMANDS'
    local command sub
    for command in $(commands); do
        echo ".SS \"glint $command\""
        echo '.nf'
        "$glint" "$command" --help | as_roff
        echo '.fi'
        for sub in $(subcommands "$command"); do
            echo ".SS \"glint $command $sub\""
            echo '.nf'
            "$glint" "$command" "$sub" --help | as_roff
            echo '.fi'
        done
    done
    cat <<'ROFF'
.SH EXIT STATUS
0 on success, 1 for a fault in the input (with a message naming the file and,
for PLG files, the line), 2 for a usage error.
.SH FILES
.TP
.I ./env.map
the environment map the frame commands read when
.B \-\-env
names none; without one in the working folder, the installed
.I ../share/glintvale/env.map
beside the folder that holds glint.
.SH SEE ALSO
.BR glintvale (1)
ROFF
}

# Bash variable names for a command key ("envmap pack" -> envmap_pack).
key_of() { echo "$*" | tr ' -' '__'; }

# A table as a shell variable of words, left out when it has none.
table() {
    local words
    words=$(echo $2)
    if [ -n "$words" ]; then echo "$1='$words'"; fi
}

write_completion_tables() {
    local command sub key help
    echo "_glint_commands='$(commands | tr '\n' ' ')'"
    echo "_glint_top_options='$( ("$glint" --help | options_of; echo --help) | sort -u | tr '\n' ' ')'"
    for command in $(commands); do
        local subs
        subs=$(subcommands "$command" | tr '\n' ' ')
        if [ -n "$subs" ]; then
            echo "_glint_subcommands_$(key_of "$command")='$subs'"
        fi
        for sub in "" $subs; do
            key=$(key_of $command $sub)
            help=$("$glint" $command $sub --help)
            # Every command answers --help, listed or not.
            table "_glint_options_$key" "$( (echo "$help" | options_of; echo --help) | sort -u)"
            table "_glint_file_options_$key" "$(echo "$help" | file_options_of)"
            table "_glint_value_options_$key" "$(echo "$help" | value_options_of)"
            table "_glint_kinds_$key" "$(echo "$help" | kinds_of)"
        done
    done
}

write_completion() {
    echo "# bash completion for glint, generated from glint's own help at build time."
    write_completion_tables
    cat <<'BASH'

_glint_has() {  # _glint_has WORD LIST...
    local word=$1 item
    shift
    for item in $*; do [[ $item == "$word" ]] && return 0; done
    return 1
}

_glint() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$_glint_commands $_glint_top_options" -- "$cur"))
        compopt +o default 2> /dev/null
        return 0
    fi
    local command=${COMP_WORDS[1]} first=2
    if [[ $command == help ]]; then
        COMPREPLY=($(compgen -W "$_glint_commands" -- "$cur"))
        compopt +o default 2> /dev/null
        return 0
    fi
    local key=${command//-/_}
    local subcommands_var=_glint_subcommands_$key
    if [[ -n ${!subcommands_var-} ]]; then
        if ((COMP_CWORD == 2)); then
            COMPREPLY=($(compgen -W "${!subcommands_var} --help" -- "$cur"))
            compopt +o default 2> /dev/null
            return 0
        fi
        key=${key}_${COMP_WORDS[2]//-/_}
        first=3
    fi
    local options_var=_glint_options_$key files_var=_glint_file_options_$key
    local values_var=_glint_value_options_$key kinds_var=_glint_kinds_$key
    # --name=value splits at the '=' into three words.
    local option=$prev
    [[ $prev == = ]] && option=${COMP_WORDS[COMP_CWORD-2]}
    [[ $cur == = ]] && { option=$prev; cur=; }
    if _glint_has "$option" "${!files_var-}"; then
        return 0  # file names, from the default completion
    fi
    if _glint_has "$option" "${!values_var-}"; then
        compopt +o default 2> /dev/null
        return 0  # a number or a name: nothing to offer
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${!options_var-}" -- "$cur"))
        compopt +o default 2> /dev/null
        return 0
    fi
    # The first plain argument of a command that lists its kinds.
    if [[ -n ${!kinds_var-} ]]; then
        local i plain=0
        for ((i = first; i < COMP_CWORD; ++i)); do
            local word=${COMP_WORDS[i]}
            if [[ $word == -* ]]; then
                _glint_has "$word" "${!files_var-} ${!values_var-}" && ((++i))
            else
                ((++plain))
            fi
        done
        if ((plain == 0)); then
            COMPREPLY=($(compgen -W "${!kinds_var}" -- "$cur"))
            compopt +o default 2> /dev/null
            return 0
        fi
    fi
    return 0  # object and picture names, from the default completion
}
complete -o default -F _glint glint
BASH
}

case $mode in
    man) write_man_page "$3" > "$4.tmp" && mv "$4.tmp" "$4" ;;
    completion) write_completion > "$3.tmp" && mv "$3.tmp" "$3" ;;
    *) echo "usage: $0 man GLINT VERSION OUTPUT | completion GLINT OUTPUT" >&2; exit 2 ;;
esac
