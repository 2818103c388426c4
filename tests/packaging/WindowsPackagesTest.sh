#!/usr/bin/env bash
# Checks the Windows packages as a user meets them, under wine:
#   - the zip holds exactly the two programs, the help in Japanese and in English, the readme and
#     the licence, the programs and the help byte for byte as built, the licence as LICENSE.txt,
#     the text of LICENSE with CR LF line ends, and the readme is UTF-8 text with CR LF line ends,
#     in English and then in Japanese, each naming every file of the zip;
#   - the installer's version information is given in English and in Japanese;
#   - the installer's first page shows LICENSE, word for word, under a heading in Japanese on this
#     Japanese system;
#   - the installer, run silently for the current user and then for all users, puts the same files
#     and the same LICENSE.txt into the folder it registers, a command-line program there that
#     runs, a Start menu entry for the dialog, described in Japanese on this Japanese system, and
#     an entry in the list of installed programs under HKCU or HKLM with the version and a quiet
#     uninstall command;
#   - that quiet uninstall leaves none of it behind: files, folder, shortcut or registry key;
#   - run on a system whose display language is English, the installer speaks English: the Start
#     menu entry it makes is described in English, and the licence page, with the same LICENSE, is
#     headed in English.
# The installer's pages are read on a private X server (Xvfb) with CONTROL_TEXTS_EXE, which prints
# what the windows on screen show, and closed with keys that xdotool types.
#   WindowsPackagesTest.sh WINE_SH SETUP_EXE ZIP BIN_DIR VERSION LICENSE CONTROL_TEXTS_EXE
set -euo pipefail

wine_sh=$(realpath "$1") setup=$(realpath "$2") zip=$(realpath "$3") bin=$(realpath "$4") version=$5
licence=$(realpath "$6") texts=$(realpath "$7")
programs=(Morvantel.exe morvantel-cli.exe Morvantel.chm Morvantel.en.chm)
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvantel'
scratch=$(mktemp -d)
xvfb_pid="" setup_pid="" english_prefix=""
cleanup() {
    [ -z "$setup_pid" ] || kill "$setup_pid" 2>/dev/null || true
    # The English prefix is left for the scratch folder to take with it; its server ends first.
    [ -z "$english_prefix" ] || WINEPREFIX=$english_prefix wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done

# LICENSE.txt as the packages must carry it: LICENSE with every line ended by CR LF for Notepad.
sed 's/$/\r/' "$licence" >"$scratch/LICENSE.txt"

# wine's console programs end their lines with CR LF.
win() { "$wine_sh" "$@" 2>/dev/null | tr -d '\r'; }

# The value of one registry entry, empty when the key or the value is missing.
reg_value() {
    win reg query "$1\\$uninstall_key" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" || true
}

key_exists() { "$wine_sh" reg query "$1\\$uninstall_key" >/dev/null 2>&1; }

unix_path() { win winepath -u "$1"; }

# Windows's folder for a known environment name, as a path on this machine.
folder_of() { unix_path "$(win cmd /c echo "%$1%")"; }

echo "== zip: $zip"
mkdir "$scratch/zip"
(cd "$scratch/zip" && unzip -q "$zip")
listed=$(cd "$scratch/zip" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt Morvantel.chm Morvantel.en.chm Morvantel.exe README.txt morvantel-cli.exe " ] ||
    fail "the zip holds: $listed"
for file in "${programs[@]}"; do
    cmp -s "$scratch/zip/$file" "$bin/$file" || fail "$file in the zip differs from the build's"
done
cmp -s "$scratch/zip/LICENSE.txt" "$scratch/LICENSE.txt" ||
    fail "LICENSE.txt in the zip is not LICENSE with CR LF line ends"
readme=$scratch/zip/README.txt
grep -q "$version" "$readme" || fail "README.txt does not name version $version"
iconv -f UTF-8 -t UTF-16LE "$readme" >/dev/null 2>&1 || fail "README.txt is not UTF-8"
# Notepad of old wants CR LF; every line must end so, none in a bare LF.
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has lines without CR LF"
# The English part comes first and the Japanese one after it, from the first line in Japanese on.
tr -d '\r' <"$readme" >"$scratch/readme.txt"
split=$(grep -n -m 1 'テキスト' "$scratch/readme.txt" | cut -d: -f1)
[ -n "$split" ] || fail "README.txt has no Japanese part"
head -n "$((split - 1))" "$scratch/readme.txt" >"$scratch/readme.en"
tail -n "+$split" "$scratch/readme.txt" >"$scratch/readme.ja"
grep -q 'converts between TAB characters and spaces' "$scratch/readme.en" ||
    fail "README.txt does not start in English"
for part in en ja; do
    for file in "${programs[@]}" LICENSE.txt; do
        grep -q "^  $file " "$scratch/readme.$part" ||
            fail "the $part part of README.txt does not name $file"
    done
done

echo "== the installer's version information"
mkdir "$scratch/pe"
7z x -tPE "-o$scratch/pe" "$setup" '.rsrc/*' >/dev/null || fail "7z cannot read the installer's resources"
# Each VERSIONINFO as 7z writes it out in UTF-16, read as "language|name=value" lines.
values=$(find "$scratch/pe" -name version.txt -exec iconv -f UTF-16LE -t UTF-8 {} \; | tr -d '\r' |
    sed -nE 's/^ *BLOCK "(04[0-9a-fA-F]{2})[0-9a-fA-F]{4}".*/block \1/p
              s/^ *VALUE "([A-Za-z]+)", *"(.*)" *$/\1=\2/p' |
    awk '/^block / { block = $2; next } { print block "|" $0 }')
for expected in '0409|FileDescription=Morvantel Setup' '0411|FileDescription=Morvantel セットアップ' \
    "0409|ProductVersion=${version//./, }" "0411|ProductVersion=${version//./, }"; do
    grep -qxF "$expected" <<<"$values" || fail "the installer's version information lacks $expected"
done

# Text with every run of blanks and line ends made one space, for texts that wrap differently.
squeeze() { tr -s '\r\n\t ' ' ' | sed 's/^ //; s/ $//'; }

# The licence page comes first, so the installer started without /S shows it at once. It must
# show LICENSE in its text box (English on every system: that text is the licence) under the
# heading that NSIS gives the page in the system's language. The installer is then left as a user
# leaves it, with Cancel (Esc) and Yes (Enter) to the question whether to quit, which clears away
# the files it unpacked to run.
#   check_licence_page RUN HEADING      (RUN runs a Windows program on the system in question)
check_licence_page() {
    local run=$1 heading=$2 page="" shown window="" question=""
    "$run" "$setup" >/dev/null 2>&1 &
    setup_pid=$!
    # The text box's line comes once it holds its text; the helper lists no empty control.
    for _ in $(seq 60); do
        page=$("$run" "$texts" 2>/dev/null) || true
        grep -q $'^\tRichEdit' <<<"$page" && break
        sleep 1
    done
    grep -qxF $'\tStatic\t'"$heading" <<<"$page" ||
        fail "the installer's first page is not headed $heading; it shows: $page"
    # The text box's text runs from its own line to the next control's or window's.
    shown=$(awk '/^\t/ || /^window\t/ { shown = sub(/^\tRichEdit[^\t]*\t/, "") } shown' <<<"$page" |
        squeeze)
    [ "$shown" = "$(squeeze <"$licence")" ] || fail "the licence page does not show LICENSE: $shown"

    window=$(xdotool search --onlyvisible --name '^Morvantel' | head -n 1) || true
    [ -n "$window" ] || fail "found no window of the installer on the X server"
    xdotool windowfocus --sync "$window" key Escape
    for _ in $(seq 60); do
        question=$(xdotool search --onlyvisible --name '^Morvantel' | grep -vx "$window" |
            head -n 1) || true
        [ -n "$question" ] && break
        sleep 0.5
    done
    [ -n "$question" ] || fail "Cancel on the licence page asked nothing"
    xdotool windowfocus --sync "$question" key Return
    for _ in $(seq 60); do
        kill -0 "$setup_pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -0 "$setup_pid" 2>/dev/null && fail "the installer did not end on Cancel and Yes"
    setup_pid=""
}

echo "== the installer's licence page"
# A private X server on a display number that the server picks itself, kept to the end: wine
# stays connected to it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
read -r display_number <"$scratch/display"
export DISPLAY=":$display_number"
check_licence_page "$wine_sh" 使用許諾契約
echo "the licence page shows LICENSE, headed in Japanese"

# Whether a file holds a text in UTF-16, as a shortcut keeps its description.
holds_utf16() {
    python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$1" "$2"
}

for mode in CurrentUser AllUsers; do
    [ "$mode" = CurrentUser ] && root=HKCU || root=HKLM
    [ "$mode" = CurrentUser ] && menu_folder=APPDATA || menu_folder=ProgramData
    echo "== /$mode ($root)"
    key_exists "$root" && fail "Morvantel is installed already under $root; uninstall it first"

    "$wine_sh" "$setup" /S "/$mode" || fail "the silent install ended with status $?"
    key_exists "$root" || fail "no uninstall key under $root"

    place=$(reg_value "$root" InstallLocation)
    [ -n "$place" ] || fail "the uninstall key has no InstallLocation"
    folder=$(unix_path "$place")
    echo "installed in $place"
    for file in "${programs[@]}"; do
        cmp -s "$folder/$file" "$bin/$file" || fail "$place\\$file is missing or differs"
    done
    cmp -s "$folder/LICENSE.txt" "$scratch/LICENSE.txt" ||
        fail "$place\\LICENSE.txt is missing or is not LICENSE with CR LF line ends"
    [ -f "$folder/Uninstall.exe" ] || fail "no Uninstall.exe in $place"
    # Run from where it was put, the program must find everything it needs (no missing DLLs).
    said=$(win "$place\\morvantel-cli.exe" --version) || true
    [[ "$said" == *"$version"* ]] ||
        fail "the installed morvantel-cli.exe does not run or does not say $version: $said"

    shortcut="$(folder_of "$menu_folder")/Microsoft/Windows/Start Menu/Programs/Morvantel.lnk"
    [ -f "$shortcut" ] || fail "no Start menu entry at $shortcut"
    # A shortcut stores its target's path; in UTF-16 when the path needs it.
    target=$(strings -a "$shortcut"; strings -a -el "$shortcut")
    [[ "$target" == *Morvantel.exe* ]] || fail "the Start menu entry does not lead to Morvantel.exe"
    holds_utf16 "$shortcut" "TAB <-> スペース 相互コンバータ" ||
        fail "the Start menu entry is not described in Japanese on a Japanese system"

    [ "$(reg_value "$root" DisplayName)" = Morvantel ] || fail "DisplayName is not Morvantel"
    [ "$(reg_value "$root" DisplayVersion)" = "$version" ] || fail "DisplayVersion is not $version"
    for value in Publisher DisplayIcon UninstallString EstimatedSize; do
        [ -n "$(reg_value "$root" "$value")" ] || fail "the uninstall key has no $value"
    done
    [ "$(reg_value "$root" EstimatedSize)" != 0x0 ] || fail "EstimatedSize is 0"
    quiet=$(reg_value "$root" QuietUninstallString)
    [[ "$quiet" =~ ^\"(.*)\"\ (.*)$ ]] || fail "QuietUninstallString reads '$quiet'"
    uninstaller=${BASH_REMATCH[1]}
    read -r -a arguments <<<"${BASH_REMATCH[2]}"

    # The uninstaller copies itself away to be able to delete its own file, and returns at once;
    # the copy removes the key last, so the key's going marks its end.
    "$wine_sh" "$uninstaller" "${arguments[@]}" || fail "the quiet uninstall ended with status $?"
    for _ in $(seq 60); do
        key_exists "$root" || break
        sleep 1
    done
    key_exists "$root" && fail "the uninstall key under $root is still there after a minute"
    [ ! -e "$folder" ] || fail "the uninstall left $place: $(ls -A "$folder")"
    [ ! -e "$shortcut" ] || fail "the uninstall left the Start menu entry"
    echo "installed, checked and uninstalled without a trace"
done

# scripts/wine.sh always runs a Japanese Windows; an English one is a prefix of its own, started
# in a locale whose language is English, which wine takes as the display language.
echo "== an English system"
english_prefix=$scratch/english
english_wine() {
    env WINEPREFIX="$english_prefix" WINEARCH=win64 WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LANGUAGE= LANG=C.UTF-8 \
        LC_ALL=C.UTF-8 wine "$@"
}
english_wine wineboot --init >/dev/null 2>&1 || fail "wine could not make an English prefix"
english_wine "$setup" /S /CurrentUser || fail "the silent install on an English system ended with $?"
appdata=$(english_wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
shortcut="$(english_wine winepath -u "$appdata" 2>/dev/null)/Microsoft/Windows/Start Menu/Programs/Morvantel.lnk"
[ -f "$shortcut" ] || fail "no Start menu entry at $shortcut on an English system"
holds_utf16 "$shortcut" "TAB <-> Space Converter" ||
    fail "the Start menu entry is not described in English on an English system"
check_licence_page english_wine "License Agreement"
echo "the installer speaks English there, and shows the same licence"
echo "PASS"
