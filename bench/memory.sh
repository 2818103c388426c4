#!/usr/bin/env bash
# Peak RSS of morvantel-cli in both directions for inputs from 1 MB to 1 GB, and for a 1 GB file
# that is one single line, next to the program's own start-up (--version) and to cat; for 100 MB
# of Japanese source counted with --columns=utf-8; and for a 1 GB file converted in place and
# checked.
#
#     bench/memory.sh [--build DIR] [--dir DIR]
#
# The inputs (about 2.3 GB in all) are made in --dir (default: DIR/memory) from the source and
# Japanese source corpora and removed afterwards; the output goes to /dev/null.
set -euo pipefail

build=build/release
dir=
while [[ $# -gt 0 ]]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --dir) dir=$2; shift 2 ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 0 ;;
        *) echo "memory.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
dir=${dir:-$build/memory}
cli=$build/bin/morvantel-cli
if ! /usr/bin/time -f %M true 2>/dev/null; then
    echo "memory.sh: GNU time is missing; install it with: apt-get install time" >&2
    exit 1
fi

mkdir -p "$dir"
trap 'rm -f "$dir"/in-*.txt' EXIT
"$build/bin/morvantel-corpus" source 1000000 "$dir/in-1MB.txt"
"$build/bin/morvantel-corpus" source 100000000 "$dir/in-100MB.txt"
"$build/bin/morvantel-corpus" source 1000000000 "$dir/in-1GB.txt"
"$build/bin/morvantel-corpus" japanese-source 100000000 "$dir/in-100MB-japanese.txt"
# The same text with every line end turned into a TAB: one line of 1 GB.
tr '\n' '\t' <"$dir/in-1GB.txt" >"$dir/in-1GB-one-line.txt"

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

printf '%-24s %14s %14s %14s\n' input "--to-spaces" "--to-tabs" "cat"
printf '%-24s %11s KiB %14s %14s\n' "(start-up: --version)" "$(peak "$cli" --version)" "" ""
for name in 1MB 100MB 1GB 1GB-one-line; do
    file=$dir/in-$name.txt
    printf '%-24s %11s KiB %11s KiB %11s KiB\n' "$name" \
        "$(peak "$cli" --to-spaces "$file" -)" "$(peak "$cli" --to-tabs "$file" -)" \
        "$(peak cat "$file")"
done
japanese=$dir/in-100MB-japanese.txt
printf '%-24s %11s KiB %11s KiB %11s KiB\n' "100MB Japanese, utf-8" \
    "$(peak "$cli" --to-spaces --columns=utf-8 "$japanese" -)" \
    "$(peak "$cli" --to-tabs --columns=utf-8 "$japanese" -)" "$(peak cat "$japanese")"
# In place: a copy of the 1 GB file converted into itself, TABs to SPACEs and then back, so that
# both directions write; and checked after its conversion to SPACEs, when the check finds nothing
# to change and so reads it to the end.
copy=$dir/in-1GB-in-place.txt
cp "$dir/in-1GB.txt" "$copy"
toSpaces=$(peak "$cli" --in-place --to-spaces "$copy")
check=$(peak "$cli" --check --to-spaces "$copy")
printf '%-24s %11s KiB %11s KiB\n' "1GB --in-place" "$toSpaces" \
    "$(peak "$cli" --in-place --to-tabs "$copy")"
printf '%-24s %11s KiB\n' "1GB --check, unchanged" "$check"
echo
echo "reproduce: bench/memory.sh --build $build --dir $dir"
