#!/usr/bin/env bash
# Checks make_cli_docs.py on a stand-in for morvantel-cli whose --help comes in English and in
# Japanese, chosen from the environment by a simpler rule than the real program's (the first of
# LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not empty; "ja..." is Japanese, anything
# else English), which agrees with it wherever LANGUAGE is empty, as make_cli_docs.py sets it:
#   - --locale=C makes the page from the English help and --locale=ja_JP.UTF-8 from the Japanese
#     one, whatever language the builder's own environment names;
#   - the lists titled "Examples:" and "Exit status:" become the sections of the English page as
#     "例:" and "終了コード:" do of the Japanese one, each item with its description;
#   - both pages render without a warning;
#   - a help without one of those lists is refused rather than turned into a page without it.
#   CliDocsTest.sh MAKE_CLI_DOCS PYTHON
set -uo pipefail

script=$(realpath "$1") python=$2
if ! command -v man >/dev/null; then
    echo "SKIP: man is not installed"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cat >"$scratch/help.en" <<'EOF'
Usage: morvantel-cli [options] INPUT OUTPUT
       morvantel-cli --check [options] FILE...

Converts between TABs and spaces in text files.

  --to-spaces         turn each TAB into spaces (the default)
  -w, --tab-width=N   the tab width (1 to 80, 4 by default)
  --eol=crlf          end lines with CR LF
  --eol=lf            end lines with LF alone
  --check             change nothing; name each FILE that the conversion
                      would change

Give - as INPUT or OUTPUT for standard input or standard output.

Examples:
  morvantel-cli --to-spaces -w 8 in.c out.c
      expand the TABs of a C file to a width of 8

Exit status:
  0  success
  1  a file could not be converted
  2  a wrong argument
EOF
cat >"$scratch/help.ja" <<'EOF'
使い方: morvantel-cli [オプション] INPUT OUTPUT
        morvantel-cli --check [オプション] FILE...

テキスト ファイルの TAB とスペースを相互に変換します。

  --to-spaces         TAB をスペースに変換する (既定)
  -w, --tab-width=N   タブ幅 (1 から 80、既定 4)
  --eol=crlf          行末を CR LF で書く
  --eol=lf            行末を LF だけで書く
  --check             何も変えず、変換で内容が変わる FILE の名前を
                      表示する

INPUT と OUTPUT に - を指定すると標準入力と標準出力を使います。

例:
  morvantel-cli --to-spaces -w 8 in.c out.c
      C のファイルの TAB を幅 8 で展開する

終了コード:
  0  成功
  1  変換できないファイルがある
  2  引数の誤り
EOF
# The stand-in prints the help of the language its environment names; HELP_FOLDER says where the
# texts are, so that a test can hand it a broken one.
cat >"$scratch/morvantel-cli" <<'EOF'
#!/usr/bin/env bash
for name in LANGUAGE LC_ALL LC_MESSAGES LANG; do
    value=${!name-}
    if [ -n "$value" ]; then
        break
    fi
done
language=en
[[ ${value%%:*} == ja* ]] && language=ja
[ "$1" = --help ] && cat "$HELP_FOLDER/help.$language"
EOF
chmod +x "$scratch/morvantel-cli"
export HELP_FOLDER=$scratch

cat >"$scratch/page.1.in" <<'EOF'
.TH MORVANTEL-CLI 1 "@DATE@" "Morvantel @VERSION@"
.SH SYNOPSIS
@SYNOPSIS@
.SH DESCRIPTION
@NOTES@
.SH OPTIONS
@OPTIONS@
.SH EXIT STATUS
@EXIT_STATUS@
.SH EXAMPLES
@EXAMPLES@
EOF

# Makes the page of one language under a builder's environment that names the other one, and
# prints it rendered, its lines' blanks squeezed to one SPACE.
render() {
    local locale=$1 out=$scratch/$2
    shift 2
    env "$@" "$python" "$script" "--locale=$locale" "$scratch/morvantel-cli" \
        "$scratch/page.1.in" 9.9 2030-01-01 "$out.1" "$out.bash" "$out.zsh" ||
        { fail "make_cli_docs.py --locale=$locale failed"; return; }
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l -Tutf8 "$out.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the page of --locale=$locale renders with warnings: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$out.1" 2>/dev/null | tr -s ' ' >"$out.txt"
}

render C en LANGUAGE=ja_JP LANG=ja_JP.UTF-8
render ja_JP.UTF-8 ja LANGUAGE=en_US:ja LC_ALL=C.UTF-8

# What each rendered page must say, as "language|text"; the text is matched as a whole line,
# leading blanks dropped.
while IFS='|' read -r language text; do
    sed 's/^ *//' "$scratch/$language.txt" | grep -qxF -- "$text" ||
        fail "the $language page lacks the line '$text'"
done <<'EOF'
en|morvantel-cli [options] INPUT OUTPUT
en|turn each TAB into spaces (the default)
en|change nothing; name each FILE that the conversion would change
en|Give - as INPUT or OUTPUT for standard input or standard output.
en|morvantel-cli --to-spaces -w 8 in.c out.c
en|expand the TABs of a C file to a width of 8
en|0 success
en|2 a wrong argument
ja|morvantel-cli [オプション] INPUT OUTPUT
ja|TAB をスペースに変換する (既定)
ja|何も変えず、変換で内容が変わる FILE の名前を表示する
ja|morvantel-cli --to-spaces -w 8 in.c out.c
ja|C のファイルの TAB を幅 8 で展開する
ja|0 成功
ja|2 引数の誤り
EOF
# Neither page holds a word of the other language's help.
grep -q 'タブ幅\|成功' "$scratch/en.txt" && fail "the English page holds Japanese text of --help"
grep -q 'success\|tab width' "$scratch/ja.txt" && fail "the Japanese page holds English text of --help"
# The completions of both languages offer the same options and choices.
grep -q -- "compgen -W 'crlf lf'" "$scratch/en.bash" ||
    fail "the bash completion does not offer the choices of --eol"
cmp -s "$scratch/en.bash" "$scratch/ja.bash" ||
    fail "the bash completions of the two languages differ"

# A help whose examples are titled otherwise is refused, in either language.
sed -i 's/^Examples:$/Samples:/' "$scratch/help.en"
if env LC_ALL=C "$python" "$script" --locale=C "$scratch/morvantel-cli" "$scratch/page.1.in" 9.9 \
    2030-01-01 "$scratch/broken.1" 2>"$scratch/broken.err"; then
    fail "a help without 'Examples:' was made into a page"
fi
grep -q "Examples:" "$scratch/broken.err" || fail "the refusal does not name the missing list"

if ((failures)); then
    exit 1
fi
echo "the English and the Japanese page are each made from the help of their language"
