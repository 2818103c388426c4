#!/usr/bin/env bash
# Converting a tree of many small files in place, next to sed -i doing a trivial substitution on
# the same files: whether --in-place is bound by the file system or by its own start-up and
# per-file work. All commands run in one run, taking turns, each on a fresh copy of the tree.
#
#     bench/inplace.sh [--build DIR] [--dir DIR] [--files N] [--runs N]
#
# The tree (--files files, default 10000, of 1 to 8 KB of the source corpus, which has TABs in
# most lines) is made in --dir (default: DIR/inplace, on the disk that the build is on) and
# removed afterwards. Each command gets the whole file list through xargs -0, as a user's
# `git ls-files -z | xargs -0 ...` would. Prints the median wall time of --runs runs (default 5)
# and files per second.
set -euo pipefail

build=build/release
dir=
files=10000
runs=5
while [[ $# -gt 0 ]]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --dir) dir=$2; shift 2 ;;
        --files) files=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) echo "inplace.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
dir=${dir:-$build/inplace}
cli=$(realpath "$build/bin/morvantel-cli")

rm -rf "$dir"
mkdir -p "$dir/template"
trap 'rm -rf "$dir"' EXIT
"$build/bin/morvantel-corpus" source $((files * 4600)) "$dir/corpus.txt"
# Files of whole lines, 1 to 8 KB each, spread over 100 folders as a source tree is.
awk -v files="$files" -v dir="$dir/template" '
    BEGIN { srand(1); n = 0; want = 1024 + int(rand() * 7168); size = 0 }
    n < files {
        name = sprintf("%s/d%02d/f%05d.c", dir, n % 100, n)
        print > name
        size += length($0) + 1
        if (size >= want) { close(name); n++; size = 0; want = 1024 + int(rand() * 7168) }
    }' < <(mkdir -p $(printf "$dir/template/d%02d " $(seq 0 99)); cat "$dir/corpus.txt")
rm "$dir/corpus.txt"
count=$(find "$dir/template" -type f | wc -l)
bytes=$(du -sb "$dir/template" | cut -f1)

# The template converted once: a tree where --in-place and --check find nothing to do.
cp -r "$dir/template" "$dir/converted"
(cd "$dir/converted" && find . -type f -print0 | xargs -0 "$cli" --in-place --to-spaces)

declare -A commands=(
    ["morvantel-cli --in-place --to-spaces"]="template|xargs -0 $cli --in-place --to-spaces"
    ["morvantel-cli --in-place (nothing to change)"]="converted|xargs -0 $cli --in-place --to-spaces"
    ["morvantel-cli --check (nothing to change)"]="converted|xargs -0 $cli --check --to-spaces"
    ["sed -i 's/^#x//'"]="template|xargs -0 sed -i s/^#x//"
    ["sed -i 's/\\t/    /g'"]="template|xargs -0 sed -i s/\\t/____/g"
)
names=("morvantel-cli --in-place --to-spaces" "sed -i 's/^#x//'" "sed -i 's/\\t/    /g'"
       "morvantel-cli --in-place (nothing to change)" "morvantel-cli --check (nothing to change)")
declare -A times
for ((run = 0; run < runs; run++)); do
    for name in "${names[@]}"; do
        IFS='|' read -r source command <<<"${commands[$name]}"
        rm -rf "$dir/work"
        cp -r "$dir/$source" "$dir/work"
        sync
        start=$(date +%s%N)
        (cd "$dir/work" && find . -type f -print0 | $command) || true
        end=$(date +%s%N)
        times[$name]+="$(((end - start) / 1000000)) "
    done
done

echo "$count files, $((bytes / 1000)) KB in all, in $(df --output=fstype "$dir" | tail -n 1)" \
     "at $dir; median of $runs runs"
printf '%-46s %10s %12s\n' command ms files/s
for name in "${names[@]}"; do
    median=$(tr ' ' '\n' <<<"${times[$name]}" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    printf '%-46s %10s %12s\n' "$name" "$median" "$((count * 1000 / (median > 0 ? median : 1)))"
done
echo
echo "reproduce: bench/inplace.sh --build $build --dir $dir --files $files --runs $runs"
