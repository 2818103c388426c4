#!/usr/bin/env bash
# Checks the Windows packages as a user meets them, under wine:
#   - the zip holds exactly the two programs, the help in Japanese and in English and the readme,
#     the programs and the help byte for byte as built, and the readme is UTF-8 text with CR LF
#     line ends, in English and then in Japanese, each naming every file of the zip;
#   - the installer's version information is given in English and in Japanese;
#   - the installer, run silently for the current user and then for all users, puts the same files
#     into the folder it registers, a command-line program there that runs, a Start menu entry for
#     the dialog, described in Japanese on this Japanese system, and an entry in the list of
#     installed programs under HKCU or HKLM with the version and a quiet uninstall command;
#   - that quiet uninstall leaves none of it behind: files, folder, shortcut or registry key;
#   - run on a system whose display language is English, the installer speaks English: the Start
#     menu entry it makes is described in English.
#   WindowsPackagesTest.sh WINE_SH SETUP_EXE ZIP BIN_DIR VERSION
set -euo pipefail

wine_sh=$(realpath "$1") setup=$(realpath "$2") zip=$(realpath "$3") bin=$(realpath "$4") version=$5
programs=(Morvantel.exe morvantel-cli.exe Morvantel.chm Morvantel.en.chm)
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvantel'
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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
[ "$listed" = "Morvantel.chm Morvantel.en.chm Morvantel.exe README.txt morvantel-cli.exe " ] ||
    fail "the zip holds: $listed"
for file in "${programs[@]}"; do
    cmp -s "$scratch/zip/$file" "$bin/$file" || fail "$file in the zip differs from the build's"
done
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
    for file in "${programs[@]}"; do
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
# The prefix is made, used and left for the scratch folder to take with it; its server ends first.
trap 'WINEPREFIX=$english_prefix wineserver -k 2>/dev/null; rm -rf "$scratch"' EXIT
english_wine wineboot --init >/dev/null 2>&1 || fail "wine could not make an English prefix"
english_wine "$setup" /S /CurrentUser || fail "the silent install on an English system ended with $?"
appdata=$(english_wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
shortcut="$(english_wine winepath -u "$appdata" 2>/dev/null)/Microsoft/Windows/Start Menu/Programs/Morvantel.lnk"
[ -f "$shortcut" ] || fail "no Start menu entry at $shortcut on an English system"
holds_utf16 "$shortcut" "TAB <-> Space Converter" ||
    fail "the Start menu entry is not described in English on an English system"
echo "the installer speaks English there"
echo "PASS"
