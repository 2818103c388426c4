#!/usr/bin/env bash
# Checks that the bash completion offers exactly the options that morvantel-cli accepts:
#   - every option of the parser's table (from which the completions are made) is listed by
#     --help (from which the manual page is made), so an option added to the table alone is
#     caught;
#   - every option that --help lists is known to the program, each choice of a value accepted, and
#     a made-up option or choice refused;
#   - completing "-" offers the options of --help and nothing else, completing "--eol=" and the
#     like offers that option's choices, a value typed by the user gets no suggestion, and a word
#     that is no option, any word after "--", and the value of an option that takes a file's name
#     (--files0-from=FILE) complete as file names;
#   - the zsh completion is valid zsh.
#   CliCompletionTest.sh PROGRAM BASH_COMPLETION ZSH_COMPLETION OPTION_LISTER
# where OPTION_LISTER (morvantel-cli-options) prints the parser's table, one option a line.
set -euo pipefail

program=$(realpath "$1") completion=$(realpath "$2") zsh_completion=$(realpath "$3") lister=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' '; }

if [ ! -r /usr/share/bash-completion/bash_completion ]; then
    echo "SKIP: bash-completion is not installed"
    exit 77
fi

help=$("$program" --help)

# shellcheck source=help_options.sh
source "$(dirname "$(realpath "$0")")/help_options.sh"
help_options=$(options_in_help <<<"$help" | sorted)
# The options of the parser's table, each line's first word being its spellings.
parser_options=$("$lister" | cut -d ' ' -f 1 | tr ',' ' ' | sorted)
[ -n "$help_options" ] || fail "found no option in --help"
[ -n "$parser_options" ] || fail "found no option in the table that $lister prints"
for option in $parser_options; do
    [[ " $help_options " == *" $option "* ]] ||
        fail "the parser accepts $option, but --help (and so the manual page and the completion) does not list it"
done

# The choices of an option as --help lists them where it lists options, at a line's start:
# --eol=crlf|lf|keep, or one line per choice. A choice may hold digits and hyphens after its
# first letter, as utf-8-cjk does; an example's value (--stdin-filename=src/a.c) is none.
choices_of() {
    { grep -oE -- "^ {1,8}$1=[a-z][a-z0-9|-]*( |\$)" <<<"$help" || true; } |
        sed -E "s/^ +$1=//; s/ $//" | tr '|' ' ' | sorted
}

# Whether the program takes the arguments, with --help to stop it before it converts anything.
accepts() { "$program" "$@" --help >/dev/null 2>&1; }

# Whether the program refuses an option as one it does not know. Some options are refused in
# other ways on their own (one that works only beside another, one that wants a value), so the
# message is compared with the one for a made-up option, the name swapped.
made_up=--no-such-option
first_error() { { "$program" "$1" --help 2>&1 >/dev/null || true; } | head -n 1; }
unknown_message=$(first_error "$made_up")
[ -n "$unknown_message" ] || fail "the program accepts $made_up, so this check proves nothing"
is_unknown() { [ "$(first_error "$1")" = "${unknown_message//"$made_up"/"$1"}" ]; }
is_unknown --no-such-other || fail "the program's message for an unknown option names no option"

for option in $help_options; do
    choices=$(choices_of "$option")
    if [ -n "$choices" ]; then
        for choice in $choices; do
            accepts "$option=$choice" || fail "the program refuses $option=$choice that --help lists"
        done
        accepts "$option=no-such-choice" && fail "the program accepts $option=no-such-choice"
    elif is_unknown "$option"; then
        fail "the program does not know $option that --help lists"
    fi
done

# What the completion offers for a command line typed up to the cursor at its end. bash splits
# the words of the line at blanks and also around "=", as it does for completion.
cat >"$scratch/complete.sh" <<'EOF'
source /usr/share/bash-completion/bash_completion
source "$1"
line="morvantel-cli $2"
COMP_WORDS=()
for word in $line; do
    while [[ $word == *=* ]]; do
        COMP_WORDS+=("${word%%=*}" "=")
        word=${word#*=}
    done
    COMP_WORDS+=("$word")
done
# A line that ends in a blank is completing a new, empty word.
[[ $line == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMPREPLY=()
_morvantel_cli morvantel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
EOF
offers() { (cd "$scratch/files" && bash "$scratch/complete.sh" "$completion" "$1" | sorted); }
mkdir -p "$scratch/files"
touch "$scratch/files/input.txt" "$scratch/files/-dash.txt"

offered=$(offers "-" | sed 's/=//g')
[ "$offered" = "$help_options" ] ||
    fail "completing '-' offers [$offered], --help lists [$help_options]"
for option in $help_options; do
    choices=$(choices_of "$option")
    [ -n "$choices" ] || continue
    got=$(offers "$option=")
    [ "$got" = "$choices" ] || fail "completing '$option=' offers [$got], --help lists [$choices]"
    first=${choices%% *}
    got=$(offers "$option=${first:0:1}")
    [[ " $got " == *" $first "* ]] || fail "completing '$option=${first:0:1}' offers [$got]"
done
for typed in "-w " "--tab-width=" "--tab-width "; do
    got=$(offers "$typed")
    [ -z "$got" ] || fail "completing '$typed' offers [$got], where the user types a number"
done
# A word that is no option, and every word after "--", completes as a file name.
while IFS='|' read -r typed expected; do
    got=$(offers "$typed")
    expected=$(sorted <<<"$expected")
    [ "$got" = "$expected" ] || fail "completing '$typed' offers [$got], not [$expected]"
done <<'EOF'
--to-tabs inp|input.txt
--to-tabs -- |-dash.txt input.txt
-- -|-dash.txt
-w 4 -- -d|-dash.txt
--check --files0-from=|-dash.txt input.txt
--check --files0-from=in|input.txt
--diff --stdin-filename |-dash.txt input.txt
EOF

if command -v zsh >/dev/null; then
    zsh -n "$zsh_completion" || fail "$zsh_completion is not valid zsh"
fi

if ((failures)); then
    exit 1
fi
echo "the completion offers the $(wc -w <<<"$help_options") options of --help, which the program accepts"
