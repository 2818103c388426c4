#!/usr/bin/env bash
# Whole-process time of re-indentation (--from-width=A -w W) against converting the indentation
# alone (--scope=indent -w W), which is the speed re-indentation is held to: the same leading
# blanks are rewritten, and only the reading of them differs.
#
#     bench/reindent.sh [--runs N] [--size BYTES] [--build DIR] [--corpus DIR] [--out FILE]
#                       [--only KIND[,KIND...]] [--isa FORM[,FORM...]] [--from A] [--width W]
#                       [--list LIST]
#
# For each corpus kind (default: source), each form (default: the best one; several forms given
# with commas are measured in the same run) and each direction, the two commands take turns
# --runs times (at least 5, default 9); the script prints the median seconds of each and the
# ratio of re-indentation's speed to that of --scope=indent (time of --scope=indent divided by
# time of --from-width). Output goes to /dev/null, or with --out to a file, removed afterwards.
# Before it measures, it checks that each form writes the same bytes as the first one.
# With --list LIST it also measures the tab-stop list LIST (-t LIST) against the GNU program that
# defines it, in the same run: --to-spaces against expand -t LIST, --to-tabs against unexpand
# -t LIST, after checking that both write the same bytes; the ratio is GNU's time divided by
# morvantel-cli's.
set -euo pipefail

runs=9
size=100000000
build=build/release
corpusDir=
out=/dev/null
only=source
isas=
from=2
width=4
list=

while [[ $# -gt 0 ]]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --corpus) corpusDir=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --isa) isas=$2; shift 2 ;;
        --from) from=$2; shift 2 ;;
        --width) width=$2; shift 2 ;;
        --list) list=$2; shift 2 ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 0 ;;
        *) echo "reindent.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
corpusDir=${corpusDir:-$build/corpus}
cli=$build/bin/morvantel-cli
generator=$build/bin/morvantel-corpus
if (( runs < 5 )); then
    echo "reindent.sh: at least 5 runs are needed for a median worth the name" >&2
    exit 2
fi
for tool in "$cli" "$generator"; do
    [[ -x $tool ]] || { echo "reindent.sh: $tool is missing; build first" >&2; exit 1; }
done
forms=("")
[[ -n $isas ]] && IFS=, read -r -a forms <<<"$isas"
for form in "${forms[@]}"; do
    # The program refuses a form it cannot run before it converts anything.
    [[ -z $form ]] || MORVANTEL_ISA=$form "$cli" --version >/dev/null || exit 2
done

mkdir -p "$corpusDir"
IFS=, read -r -a kinds <<<"$only"
for kind in "${kinds[@]}"; do
    file=$corpusDir/$kind.txt
    if [[ ! -f $file || $(stat -c %s "$file") != "$size" ]]; then
        echo "generating $file ($size bytes)" >&2
        "$generator" "$kind" "$size" "$file"
    fi
done

# Runs the command in the remaining arguments under the form $1, output to $out; prints seconds.
run_one() {
    local form=$1 start end
    shift
    start=$EPOCHREALTIME
    if [[ -n $form ]]; then
        MORVANTEL_ISA=$form "$@" >"$out"
    else
        "$@" >"$out"
    fi
    end=$EPOCHREALTIME
    bc -l <<<"${end/[.,]/.} - ${start/[.,]/.}"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "re-indentation --from-width=$from -w $width against --scope=indent -w $width;" \
     "$runs runs each, alternating; output to $out"
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %-8s %-11s %12s %12s %8s\n' corpus form direction "from-width s" "indent s" ratio

listRows=()
for kind in "${kinds[@]}"; do
    # A copy written just now, wholly in the page cache, as bench/compare.sh does.
    file=$corpusDir/.$kind.reindent.txt
    cp "$corpusDir/$kind.txt" "$file"
    for direction in --to-spaces --to-tabs; do
        reindent=("$cli" "$direction" "--from-width=$from" -w "$width" "$file" -)
        indent=("$cli" "$direction" --scope=indent -w "$width" "$file" -)
        first=
        for form in "${forms[@]}"; do
            sum=$( (if [[ -n $form ]]; then export MORVANTEL_ISA=$form; fi
                    "${reindent[@]}") | md5sum)
            if [[ -z $first ]]; then
                first=$sum
            elif [[ $sum != "$first" ]]; then
                echo "reindent.sh: form $form writes other bytes than ${forms[0]:-the best}" >&2
                exit 1
            fi
        done
        if [[ -n $list ]]; then
            listed=("$cli" "$direction" -t "$list" "$file" -)
            if [[ $direction == --to-spaces ]]; then gnu=(expand -t "$list" "$file"); else
                gnu=(unexpand -t "$list" "$file"); fi
            if ! cmp -s <("${listed[@]}") <("${gnu[@]}"); then
                echo "reindent.sh: -t $list writes other bytes than ${gnu[0]}" >&2
                exit 1
            fi
        fi
        declare -A times=()
        for ((r = 0; r < runs; r++)); do
            for form in "${forms[@]}"; do
                times[$form/r]+="$(run_one "$form" "${reindent[@]}") "
                times[$form/i]+="$(run_one "$form" "${indent[@]}") "
                [[ -z $list ]] || times[$form/l]+="$(run_one "$form" "${listed[@]}") "
            done
            [[ -z $list ]] || times[gnu]+="$(run_one "" "${gnu[@]}") "
        done
        for form in "${forms[@]}"; do
            r=$(tr ' ' '\n' <<<"${times[$form/r]}" | grep . | median)
            i=$(tr ' ' '\n' <<<"${times[$form/i]}" | grep . | median)
            printf '%-12s %-8s %-11s %12.4f %12.4f %8.2f\n' "$kind" "${form:-best}" \
                "${direction#--}" "$r" "$i" "$(bc -l <<<"$i / $r")"
        done
        if [[ -n $list ]]; then
            g=$(tr ' ' '\n' <<<"${times[gnu]}" | grep . | median)
            for form in "${forms[@]}"; do
                l=$(tr ' ' '\n' <<<"${times[$form/l]}" | grep . | median)
                listRows+=("$(printf '%-12s %-8s %-11s %12.4f %12.4f %8.2f' "$kind" \
                    "${form:-best}" "${direction#--}" "$l" "$g" "$(bc -l <<<"$g / $l")")")
            done
        fi
        unset times
    done
    rm -f "$file"
done
if [[ -n $list ]]; then
    echo
    echo "the tab-stop list -t $list against GNU expand -t (to SPACEs) and unexpand -t (to TABs)"
    printf '%-12s %-8s %-11s %12s %12s %8s\n' corpus form direction "list s" "GNU s" "x GNU"
    printf '%s\n' "${listRows[@]}"
fi
[[ $out == /dev/null ]] || rm -f "$out"
