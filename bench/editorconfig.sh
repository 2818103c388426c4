#!/usr/bin/env bash
# Checking a tree of many small files with the options of its .editorconfig files, next to
# checking it with the same options given on the command line: what reading the repository's
# settings costs per file. Both commands run in one run, taking turns.
#
#     bench/editorconfig.sh [--build DIR] [--dir DIR] [--files N] [--runs N] [--before CLI]
#
# The tree (--files small C files, default 10000, in 100 folders under 10 groups) has three levels
# of .editorconfig: one at its top (root = true, SPACEs of width 4, LF, a [Makefile] section),
# one in each group, and one in each folder, with sections of the globs that repositories use
# (*, **, {a,b}, a path), so that every file's settings come from all three. It is made in --dir
# (default: DIR/editorconfig) and removed afterwards. Each command gets the whole list through
# xargs -0. Prints the median and best wall time of --runs runs (default 7) and their ratio.
# --before adds another build's morvantel-cli --check --editorconfig to the turns.
set -euo pipefail

build=build/release
dir=
files=10000
runs=7
before=
while [[ $# -gt 0 ]]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --dir) dir=$2; shift 2 ;;
        --files) files=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --before) before=$(realpath "$2"); shift 2 ;;
        -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
        *) echo "editorconfig.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
dir=${dir:-$build/editorconfig}
cli=$(realpath "$build/bin/morvantel-cli")

rm -rf "$dir"
mkdir -p "$dir/tree"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$dir"' EXIT
tree=$dir/tree
cat >"$tree/.editorconfig" <<'CONFIG'
root = true

[*]
indent_style = space
indent_size = 4
end_of_line = lf
charset = utf-8
trim_trailing_whitespace = true
insert_final_newline = true

[Makefile]
indent_style = tab

[*.{md,rst}]
trim_trailing_whitespace = false

[**/vendor/**]
indent_style = unset
CONFIG
for ((g = 0; g < 10; g++)); do
    mkdir -p "$tree/g$g"
    cat >"$tree/g$g/.editorconfig" <<CONFIG
[*.{c,h}]
indent_size = 4
tab_width = 4

[*.py]
indent_size = 4

[g$g/generated/*.c]
indent_style = unset
CONFIG
    for ((d = 0; d < 10; d++)); do
        mkdir -p "$tree/g$g/d$d"
        cat >"$tree/g$g/d$d/.editorconfig" <<CONFIG
[*.c]
max_line_length = 100

[f*.h]
indent_style = space

[{Makefile,*.mk}]
indent_style = tab
CONFIG
    done
done
# Small files of indented C, converted already, so that both commands read every file whole and
# find nothing to change.
awk -v files="$files" -v dir="$tree" 'BEGIN {
    for (n = 0; n < files; n++) {
        name = sprintf("%s/g%d/d%d/f%05d.c", dir, n % 10, int(n / 10) % 10, n)
        for (i = 0; i < 20; i++) {
            printf "%*sint value%d = %d;  // line %d\n", 4 * (i % 3), "", i, n, i > name
        }
        close(name)
    }
}'
count=$(find "$tree" -name '*.c' | wc -l)

with="--check --editorconfig"
without="--check --to-spaces -w 4 --eol=lf --scope=indent --columns=utf-8"
declare -A commands=(["morvantel-cli $with"]="$cli $with" ["morvantel-cli $without"]="$cli $without")
names=("morvantel-cli $with" "morvantel-cli $without")
if [ -n "$before" ]; then
    commands["before: $with"]="$before $with"
    names+=("before: $with")
fi
declare -A times
for ((run = 0; run < runs; run++)); do
    for name in "${names[@]}"; do
        start=$(date +%s%N)
        status=0
        (cd "$tree" && find . -name '*.c' -print0 | xargs -0 ${commands[$name]}) || status=$?
        end=$(date +%s%N)
        if ((status != 0)); then
            echo "editorconfig.sh: '$name' found something to change (status $status)" >&2
            exit 1
        fi
        times[$name]+="$(((end - start) / 1000000)) "
    done
done

stat() {  # median and best of a list of milliseconds
    tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)], a[1]}'
}
echo "$count files under three levels of .editorconfig at $dir; $runs runs, taking turns"
printf '%-72s %8s %8s\n' command median best
for name in "${names[@]}"; do
    read -r median best <<<"$(stat "${times[$name]}")"
    printf '%-72s %6s ms %5s ms\n' "$name" "$median" "$best"
done
read -r a _ <<<"$(stat "${times[${names[0]}]}")"
read -r b _ <<<"$(stat "${times[${names[1]}]}")"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio of the medians, --editorconfig to the options given: %.2f\n", a / b }'
