#!/usr/bin/env bash
# Checks the Debian package as a user's machine would meet it:
#   - lintian finds no error and no warning in it;
#   - its copyright file gives the whole package the licence of LICENSE, word for word, under
#     the holder that LICENSE names;
#   - it holds exactly the expected files, with the help of both languages in the package's data
#     folder rather than beside the programs, an icon of each size in the folder of that size, and
#     a desktop entry and metainfo that the freedesktop validators accept;
#   - its manual pages, English in man1 and Japanese in ja/man1 where `man -L ja` finds them,
#     render without a warning, and each of morvantel-cli's is made from the --help of its
#     language and lists every option;
#   - unpacked with dpkg -x into a scratch root, its morvantel-cli converts, and its dialog, started
#     from there on a private X server, opens the help of the unpacked data folder on F1.
# Installing into a clean system is not possible here; the scratch root stands in for it, with
# the libraries of this machine, which has what the package depends on.
#   DebianPackageTest.sh DEB VERSION LICENSE
set -uo pipefail

deb=$(realpath "$1") version=$2 licence=$(realpath "$3")
here=$(dirname "$(realpath "$0")")

for tool in lintian dpkg-deb desktop-file-validate appstreamcli man Xvfb xdotool strace; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

# shellcheck source=../e2e/e2e_session.sh
source "$here/../e2e/e2e_session.sh"
e2e_begin morvantel-deb
root=$work/root

echo "== lintian $(basename "$deb")"
# Running as root is all a container offers; lintian's remark on it is no finding.
lintian --display-info --display-experimental --pedantic "$deb" 2>&1 |
    grep -v 'running with root privileges is not recommended' | tee "$work/lintian.txt"
if grep -qE '^[EW]: ' "$work/lintian.txt"; then
    fail "lintian reports errors or warnings"
fi

dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not version $version"

listed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(sort <<'EOF'
usr/bin/Morvantel
usr/bin/morvantel-cli
usr/share/applications/morvantel.desktop
usr/share/bash-completion/completions/morvantel-cli
usr/share/doc/morvantel/changelog.gz
usr/share/doc/morvantel/copyright
usr/share/icons/hicolor/16x16/apps/morvantel.xpm
usr/share/icons/hicolor/32x32/apps/morvantel.xpm
usr/share/icons/hicolor/48x48/apps/morvantel.png
usr/share/icons/hicolor/64x64/apps/morvantel.png
usr/share/icons/hicolor/128x128/apps/morvantel.png
usr/share/icons/hicolor/256x256/apps/morvantel.png
usr/share/icons/hicolor/scalable/apps/morvantel.svg
usr/share/man/ja/man1/Morvantel.1.gz
usr/share/man/ja/man1/morvantel-cli.1.gz
usr/share/man/man1/Morvantel.1.gz
usr/share/man/man1/morvantel-cli.1.gz
usr/share/metainfo/org.morvantel.Morvantel.metainfo.xml
usr/share/morvantel/Morvantel.HLP
usr/share/morvantel/Morvantel.en.HLP
usr/share/zsh/vendor-completions/_morvantel-cli
EOF
)
if [ "$listed" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$listed")
    fail "the package holds other files than expected (- expected, + found)"
fi

# The copyright file is where a Debian user finds the licence: its "Files: *" paragraph must name
# a licence whose stand-alone paragraph holds the text of LICENSE (Debian wraps it, marks empty
# lines with a dot and indents it by a space), and the holder LICENSE names.
licence_check=$(python3 - "$root/usr/share/doc/morvantel/copyright" "$licence" 2>&1 <<'EOF'
import sys

def paragraphs(text):
    """Each paragraph of text as one line of its words; paragraphs are parted by empty lines."""
    return [" ".join(p.split()) for p in "\n".join(text).split("\n\n") if p.strip()]

copyright_lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
stanzas, stanza = [], {}
for line in copyright_lines + [""]:
    if not line.strip():
        if stanza:
            stanzas.append(stanza)
        stanza, field = {}, None
    elif line[0] in " \t":
        stanza[field].append("" if line.strip() == "." else line.strip())
    else:
        field, _, value = line.partition(":")
        stanza[field] = [value.strip()]
whole = [s for s in stanzas if s.get("Files") == ["*"]]
if len(whole) != 1:
    sys.exit("no single 'Files: *' paragraph")
name = whole[0].get("License", [""])[0]
texts = [s["License"][1:] for s in stanzas if "Files" not in s and s.get("License", [""])[0] == name]
if not name or len(texts) != 1:
    sys.exit(f"no stand-alone paragraph for the licence '{name}' of 'Files: *'")

licence = open(sys.argv[2], encoding="utf-8").read().splitlines()
holder = next((l[len("Copyright (c) "):] for l in licence if l.startswith("Copyright (c) ")), None)
body = licence[next(i for i, l in enumerate(licence) if l.startswith("Permission")):]
if paragraphs(texts[0]) != paragraphs(body):
    sys.exit(f"the text of '{name}' is not the text of LICENSE")
if whole[0].get("Copyright") != [holder]:
    sys.exit(f"'Files: *' names the holder {whole[0].get('Copyright')}, LICENSE '{holder}'")
print(name)
EOF
) || fail "the package's copyright file does not carry LICENSE: $licence_check"
[ "$licence_check" = Expat ] ||
    fail "the package's copyright file calls the licence $licence_check, not Expat (Debian's MIT)"

# A PNG file gives its width and height as two big-endian numbers from byte 16 on.
for png in "$root"/usr/share/icons/hicolor/*/apps/morvantel.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [ "${width}x${height}" = "$size" ] || fail "${png#"$root"/} is ${width}x${height}"
done
desktop-file-validate "$root/usr/share/applications/morvantel.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net --pedantic \
    "$root/usr/share/metainfo/org.morvantel.Morvantel.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo"

cli=$root/usr/bin/morvantel-cli
man=$root/usr/share/man
for page in "$man"/man1/*.1.gz "$man"/ja/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "${page#"$man"/} renders with warnings: $warnings"
done
for page in morvantel-cli Morvantel; do
    found=$(MANPATH=$man man -L ja -w "$page" 2>/dev/null)
    [ "$found" = "$man/ja/man1/$page.1.gz" ] || fail "man -L ja $page finds '$found'"
done
# shellcheck source=help_options.sh
source "$here/help_options.sh"
# Each page against the help of its language, as the program prints it in that environment: every
# option, and the description of the first, which tells the languages apart once they differ.
while read -r page locale; do
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$man/$page" 2>/dev/null | tr -s ' ')
    help=$(env LANGUAGE= LC_ALL="$locale" "$cli" --help)
    for option in $(options_in_help <<<"$help"); do
        grep -qe "$option" <<<"$rendered" || fail "$page does not describe $option"
    done
    first=$(sed -nE '/^ {1,8}-/ { s/^ +[^ ]+( [^ ]+)? {2,}//p; q }' <<<"$help" | tr -s ' ')
    [ -n "$first" ] || fail "found no option description in the --help of $locale"
    grep -qF -- "$first" <<<"$rendered" ||
        fail "$page lacks '$first' from the --help of $locale: it is made from another language"
done <<'EOF'
man1/morvantel-cli.1.gz C
ja/man1/morvantel-cli.1.gz ja_JP.UTF-8
EOF

echo "== the unpacked morvantel-cli"
# The first line names the program and its version; the next one the Unicode version of its widths.
said=$("$cli" --version | head -n 1)
[ "$said" = "morvantel-cli $version" ] || fail "the unpacked cli says $said"
converted=$(printf 'a\tb\n' | "$cli" --to-spaces -w 4 --eol=lf - - | od -An -c | tr -s ' ')
[ "$converted" = " a b \n" ] || fail "the unpacked cli converts 'a<TAB>b' to '$converted'"

echo "== the unpacked dialog's help"
e2e_start_x
# The dialog is asked for Japanese, whose help window's title ends in ヘルプ, through LANGUAGE,
# which comes before LC_ALL in its choice of language.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
export LANGUAGE=ja
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER
# The system call trace tells which help file the program opened.
strace -f -qq -e trace=openat -o "$work/openat.log" "$root/usr/bin/Morvantel" \
    >"$work/program.log" 2>&1 &
app_pid=$!

# The only windows on this X server are the program's.
wait_for_window() {
    local deadline=$((SECONDS + kPatience)) window=""
    while [ -z "$window" ] && ((SECONDS < deadline)); do
        kill -0 "$app_pid" 2>/dev/null || return 1
        window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$window" ] || sleep 0.1
    done
    [ -n "$window" ] && echo "$window"
}
main=$(wait_for_window '^Morvantel$') || fail "the dialog did not open"
xdotool windowfocus --sync "$main" || fail "the dialog did not take the focus"
screenshot dialog
xdotool key F1
wait_for_window 'ヘルプ$' >/dev/null || fail "F1 opened no help window"
screenshot help
packaged_help="$root/usr/share/morvantel/Morvantel.HLP"
grep -qE "openat\([^,]*, \"$packaged_help\", [^)]*\) = [0-9]+$" "$work/openat.log" ||
    fail "the dialog did not open $packaged_help; it tried: $(grep -F '.HLP' "$work/openat.log")"
# Esc ends the dialog and with it the program, which ends the trace.
xdotool windowfocus --sync "$main" && xdotool key Escape
deadline=$((SECONDS + kPatience))
while kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)); do
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on Esc"
app_pid=""
passed=1
echo "lintian has no error or warning; the unpacked programs run and find their help"
