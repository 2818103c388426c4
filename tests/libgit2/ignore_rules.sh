#!/usr/bin/env bash
# Holds the linked libgit2's answers against git's own for a repository that git makes here:
# ignore rules at two levels (a negation, an anchored pattern, a folder pattern, **), the
# repository's info/exclude, a core.excludesFile, a tracked file that the rules would ignore,
# untracked files, a hidden folder, and names with a space and with non-ASCII letters, in a
# repository whose own name has such letters.
#     tests/libgit2/ignore_rules.sh PROBE
# PROBE is the built libgit2_probe (for the Windows build, a script that starts it under wine).
# The files it lists must be those of `git ls-files --cached --others --exclude-standard`, and
# its answer for every path in the tree (and for some folders) that of `git check-ignore`.
set -euo pipefail

if [ $# -ne 1 ]; then
    sed -n '7p' "$0" | sed 's/^# *//' >&2
    exit 2
fi
probe=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/morvantel-libgit2.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Neither git nor libgit2 may read the machine's or the user's configuration: a global ignore
# file there would change both answers.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config GIT_CONFIG_NOSYSTEM=1
export LC_ALL=C
mkdir -p "$HOME"
# The repository's own name has letters that no single ANSI code page holds, as a user's folder
# may have.
repo=$work/リポジトリ-é
git init -q "$repo"
cd "$repo"
git config user.name test
git config user.email test@example.invalid
git config core.excludesFile "$work/global-ignore"
printf '*.bak\n' >"$work/global-ignore"
printf 'secret.txt\n' >>.git/info/exclude
printf '*.log\n!keep.log\n/build/\ndoc/**/*.tmp\n' >.gitignore
mkdir -p sub/deep sub/build build doc/a/b .github 'with space' 日本語
printf 'local.txt\n/anchored.txt\n' >sub/.gitignore
for f in a.c keep.log x.log tracked.log build/out.o sub/build/y.c sub/local.txt \
    sub/deep/local.txt sub/anchored.txt sub/deep/anchored.txt secret.txt notes.bak \
    doc/a/b/x.tmp doc/x.tmp .github/ci.yml 'with space/a b.c' 日本語/名前.c 日本語/ログ.log \
    café.c untracked.c; do
    printf 'x\n' >"$f"
done
git add .gitignore sub/.gitignore a.c 日本語/名前.c
git add -f tracked.log
git commit -q -m fixture

fail=0
compare() {
    if ! diff -u "$work/$1.expected" "$work/$1.actual"; then
        echo "ignore_rules.sh: libgit2 and git disagree on $2 (-git +libgit2)" >&2
        fail=1
    fi
}

git ls-files -z --cached --others --exclude-standard | tr '\0' '\n' | sort >"$work/files.expected"
"$probe" files "$repo" >"$work/files.raw"
sort "$work/files.raw" >"$work/files.actual"
compare files "the files of the repository"

# Every file and folder of the tree, and each folder with a slash, as a walk would ask.
find . -mindepth 1 -path ./.git -prune -o -printf '%P\n' >"$work/paths"
find . -mindepth 1 -path ./.git -prune -o -type d -printf '%P/\n' >>"$work/paths"
sort -o "$work/paths" "$work/paths"
# With -z neither side quotes a name with a space or a non-ASCII letter.
tr '\n' '\0' <"$work/paths" | { git check-ignore -z --no-index --stdin || true; } |
    tr '\0' '\n' >"$work/git-ignored"
while IFS= read -r path; do
    if grep -qxF -- "$path" "$work/git-ignored"; then
        printf '%s\tignored\n' "$path"
    else
        printf '%s\tkept\n' "$path"
    fi
done <"$work/paths" >"$work/ignored.expected"
"$probe" ignored "$repo" <"$work/paths" >"$work/ignored.actual"
compare ignored "which paths are ignored"

# The comparison above is only as strong as the fixture: it must hold both answers.
for want in $'x.log\tignored' $'keep.log\tkept' $'tracked.log\tignored' $'日本語/ログ.log\tignored' \
    $'sub/deep/anchored.txt\tkept' $'secret.txt\tignored' $'notes.bak\tignored'; do
    grep -qxF -- "$want" "$work/ignored.expected" ||
        { echo "ignore_rules.sh: git itself does not answer '$want'" >&2 && fail=1; }
done
exit "$fail"
