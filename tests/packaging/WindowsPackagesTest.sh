#!/usr/bin/env bash
# Checks the Windows packages as a user meets them, under wine:
#   - the zip holds exactly the two programs, the help and the readme, the programs and the help
#     byte for byte as built;
#   - the installer, run silently for the current user and then for all users, puts the same files
#     into the folder it registers, a command-line program there that runs, a Start menu entry for
#     the dialog, and an entry in the list of installed programs under HKCU or HKLM with the
#     version and a quiet uninstall command;
#   - that quiet uninstall leaves none of it behind: files, folder, shortcut or registry key.
#   WindowsPackagesTest.sh WINE_SH SETUP_EXE ZIP BIN_DIR VERSION
set -euo pipefail

wine_sh=$(realpath "$1") setup=$(realpath "$2") zip=$(realpath "$3") bin=$(realpath "$4") version=$5
programs=(Morvantel.exe morvantel-cli.exe Morvantel.chm)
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
[ "$listed" = "Morvantel.chm Morvantel.exe README.txt morvantel-cli.exe " ] ||
    fail "the zip holds: $listed"
for file in "${programs[@]}"; do
    cmp -s "$scratch/zip/$file" "$bin/$file" || fail "$file in the zip differs from the build's"
done
grep -q "$version" "$scratch/zip/README.txt" || fail "README.txt does not name version $version"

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
echo "PASS"
