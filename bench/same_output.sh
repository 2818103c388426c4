#!/usr/bin/env bash
# Whether two builds of morvantel-cli write the same bytes: over every corpus kind, a set of tab
# widths, both directions, every way of writing line ends, every scope, every column model and
# every form of the vector loops that this processor runs. For changes that must not change any
# output, such as moving code about or speeding a path up.
#
#     bench/same_output.sh BEFORE_CLI AFTER_CLI [--size BYTES] [--corpus DIR] [--generator PROGRAM]
#
# The corpora (BYTES each, default 1000000) are generated into DIR (default: a temporary folder)
# by the corpus generator (default: the morvantel-corpus beside AFTER_CLI). Prints the number of
# conversions compared, and every combination whose output differs; the exit status is 1 when
# any differs, and 2 when it could not compare.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d'
    exit 2
fi
before=$1 after=$2
shift 2
size=1000000
corpusDir=
generator=$(dirname "$after")/morvantel-corpus
while [[ $# -gt 0 ]]; do
    case $1 in
        --size) size=$2; shift 2 ;;
        --corpus) corpusDir=$2; shift 2 ;;
        --generator) generator=$2; shift 2 ;;
        *) echo "same_output.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
for program in "$before" "$after" "$generator"; do
    [[ -x $program ]] || { echo "same_output.sh: $program is missing" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
corpusDir=${corpusDir:-$scratch/corpus}
mkdir -p "$corpusDir"

kinds=(source prose blank-heavy long-lines japanese-source japanese-prose)
for kind in "${kinds[@]}"; do
    file=$corpusDir/$kind.txt
    if [[ ! -f $file || $(stat -c %s "$file") != "$size" ]]; then
        "$generator" "$kind" "$size" "$file"
    fi
done
# The forms this processor runs; the program refuses the others before converting anything.
forms=()
for form in portable sse2 avx2 avx512; do
    if MORVANTEL_ISA=$form "$after" --version >/dev/null 2>&1; then
        forms+=("$form")
    fi
done

compared=0 differing=0
for form in "${forms[@]}"; do
    for kind in "${kinds[@]}"; do
        for direction in --to-spaces --to-tabs; do
            for width in 1 2 3 4 8 13 32 33 80; do
                for eol in crlf lf keep; do
                    for scope in all indent alignment; do
                        for columns in bytes utf-8 utf-8-cjk; do
                            options=("$direction" -w "$width" --eol="$eol" --scope="$scope"
                                     --columns="$columns")
                            compared=$((compared + 1))
                            # Through pipes: files would put the disk's speed into every run.
                            if ! cmp -s <(MORVANTEL_ISA=$form "$before" "${options[@]}" \
                                              "$corpusDir/$kind.txt" -) \
                                        <(MORVANTEL_ISA=$form "$after" "${options[@]}" \
                                              "$corpusDir/$kind.txt" -); then
                                differing=$((differing + 1))
                                echo "DIFFERS: $form $kind ${options[*]}"
                            fi
                        done
                    done
                done
            done
        done
    done
done
echo "$compared conversions compared (forms: ${forms[*]}; $size bytes per corpus), $differing differ"
[[ $differing -eq 0 ]]
