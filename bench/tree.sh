#!/usr/bin/env bash
# Checking real repositories whole, next to ripgrep looking for a TAB in the same trees: ripgrep
# also walks with the repositories' ignore rules on every processor and reads each file only up
# to its first match, so it is the peer to beat. Every command runs in one run, taking turns, so
# that a change in the machine's load falls on all of them alike.
#
#     bench/tree.sh [--build DIR] [--dir DIR] [--runs N] [--lists] [--against PROGRAM]
#                   REPOSITORY...
#
# Each REPOSITORY (a git work tree, such as those in /work/repos) is copied with its .git to --dir
# (default: DIR/tree) and the copies are removed afterwards; the originals are only read. In each
# copy, the commands are
#
#     rg --hidden -g '!.git' -l '\t' .
#     morvantel-cli --check --to-spaces .            (all processors)
#     morvantel-cli --check --to-spaces -j 1 .
#
# and, with --against, the two morvantel-cli commands again with PROGRAM (another build's morvantel-cli, such as
# the one before a change), in the same turns, so that a change is measured before and after in
# one run.
#
# With --lists, or where this build of morvantel-cli does not walk folders, morvantel-cli is given
# git's list of the work tree's files instead (git ls-files -z through --files0-from=-, which
# names what a walk would find where nothing is untracked), and that list is made outside the
# timing. Prints, for each repository, the median and best wall time of --runs runs (default 21)
# of each command and their ratio to ripgrep's median. Needs ripgrep (Debian's ripgrep).
set -euo pipefail

build=build/release
dir=
runs=21
lists=0
against=
repositories=()
while [[ $# -gt 0 ]]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --dir) dir=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --lists) lists=1; shift ;;
        --against) against=$(realpath "$2"); shift 2 ;;
        -h|--help) sed -n '2,26p' "$0"; exit 0 ;;
        -*) echo "tree.sh: unknown argument: $1" >&2; exit 2 ;;
        *) repositories+=("$(realpath "$1")"); shift ;;
    esac
done
if [[ ${#repositories[@]} -eq 0 ]]; then
    echo "tree.sh: name at least one repository" >&2
    exit 2
fi
command -v rg >/dev/null || { echo "tree.sh: needs ripgrep (apt-get install ripgrep)" >&2; exit 2; }
dir=${dir:-$build/tree}
cli=$(realpath "$build/bin/morvantel-cli")

rm -rf "$dir"
mkdir -p "$dir"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$dir"' EXIT

# A build that cannot walk takes "." for a file it cannot open.
if [[ $lists -eq 0 ]]; then
    mkdir -p "$dir/probe"
    if ! (cd "$dir/probe" && "$cli" --check --to-spaces . >/dev/null 2>&1); then
        echo "this morvantel-cli does not walk folders: giving it git's file lists"
        lists=1
    fi
    rm -rf "$dir/probe"
fi

echo "$(nproc) processors usable; median and best of $runs runs, in ms"
printf '%-36s %-52s %8s %8s %8s\n' tree command median best "x rg"
for repository in "${repositories[@]}"; do
    name=$(basename "$repository")
    copy=$dir/$name
    cp -a "$repository" "$copy"
    files=$(git -C "$copy" ls-files | wc -l)
    git -C "$copy" ls-files -z >"$dir/$name.list"
    if [[ $lists -eq 1 ]]; then
        target=(--files0-from=- )
    else
        target=(.)
    fi
    # The commands, as a tab-separated label and the command line, the standard input last.
    python3 - "$copy" "$runs" "$dir/$name.list" "$name ($files files)" "$lists" "$cli" \
        "$against" "${target[@]}" <<'PYTHON'
import statistics
import subprocess
import sys
import time

copy, runs, listing, label, lists, cli, against, *target = sys.argv[1:]
runs = int(runs)
stdin = listing if lists == "1" else None
commands = [
    ("rg --hidden -g '!.git' -l '\\t' .", ["rg", "--hidden", "-g", "!.git", "-l", "\t", "."], None),
    ("morvantel-cli --check --to-spaces", [cli, "--check", "--to-spaces", *target], stdin),
    ("morvantel-cli --check --to-spaces -j 1", [cli, "--check", "--to-spaces", "-j", "1", *target],
     stdin),
]
if against:
    commands += [
        ("against: --check --to-spaces", [against, "--check", "--to-spaces", *target], stdin),
        ("against: --check --to-spaces -j 1",
         [against, "--check", "--to-spaces", "-j", "1", *target], stdin),
    ]
times = {name: [] for name, _, _ in commands}
# One run of each, untimed, so that every file is in the page cache for all of them alike.
for name, argv, source in commands:
    with open(source or "/dev/null", "rb") as feed:
        subprocess.run(argv, cwd=copy, stdin=feed, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
for _ in range(runs):
    for name, argv, source in commands:
        with open(source or "/dev/null", "rb") as feed:
            start = time.perf_counter()
            subprocess.run(argv, cwd=copy, stdin=feed, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            times[name].append((time.perf_counter() - start) * 1000)
peer = statistics.median(times[commands[0][0]])
for name, _, _ in commands:
    median = statistics.median(times[name])
    suffix = " (files0-from)" if lists == "1" and not name.startswith("rg") else ""
    print(f"{label:<36} {name + suffix:<52} {median:8.1f} {min(times[name]):8.1f} "
          f"{median / peer:8.2f}")
PYTHON
    rm -rf "$copy"
done
