#!/usr/bin/env bash
# Runs a program of the Windows build under wine, as a Japanese Windows would run it:
#   scripts/wine.sh PROGRAM [ARGS...]
# Standard input, output and error pass through untouched and the program's exit status is this
# script's, so it serves as CTest's emulator for the Windows build as well as by hand. Set DISPLAY
# for a program with windows.
#
# The project keeps its own wine prefix in build/wine/prefix (MORVANTEL_WINE_DIR moves the whole
# of build/wine), made on first use and kept for later runs:
#   - the ANSI code page is 932, from a Japanese locale built here with localedef, since wine
#     takes its code pages from the Unix locale and most machines have no Japanese one installed;
#   - the dialog font "ＭＳ Ｐゴシック" is drawn with IPAPGothic (package fonts-ipafont-gothic);
#   - no menu entries or file associations are written to the desktop, no prompt offers to
#     download Gecko or Mono, and wine's debug channels are silent.
# Creating the prefix takes several seconds; a lock keeps parallel test runs from racing to do it.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: scripts/wine.sh PROGRAM [ARGS...]" >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
state=${MORVANTEL_WINE_DIR:-$root/build/wine}
locale=ja_JP.UTF-8

export WINEPREFIX=$state/prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LOCPATH=$state/locale
unset WINELOADER WINESERVER

# Runs wine in the Japanese locale. LC_ALL outranks LANG, so both are set: a locale inherited from
# the caller would otherwise decide the code page. The character set stays UTF-8, in which wine
# reads Unix file names and arguments. They are set for wine alone: this shell would complain on
# standard error about a locale it cannot load yet.
wine_ja() {
    env LANG=$locale LC_ALL=$locale wine "$@"
}

ready=$WINEPREFIX/.morvantel-ready
if [ ! -e "$ready" ]; then
    mkdir -p "$state"
    exec 9>"$state/prefix.lock"
    flock 9
    # Another run may have finished the prefix while this one waited for the lock.
    if [ ! -e "$ready" ]; then
        # What a run cut short left behind is started over, never trusted.
        rm -rf "$WINEPREFIX" "$LOCPATH"
        mkdir -p "$LOCPATH"
        # localedef warns about characters it does not know in a few locale sources; the locale
        # it writes is complete.
        localedef -i ja_JP -f UTF-8 "$LOCPATH/$locale" >/dev/null 2>&1 || [ -e "$LOCPATH/$locale" ]
        wine_ja wineboot --init >/dev/null 2>&1
        wine_ja reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
        # The registry reaches the prefix's files only when the wine server stops.
        wineserver -w
        touch "$ready"
    fi
    exec 9>&-
fi

# wine's exit status is the program's own.
exec env LANG=$locale LC_ALL=$locale wine "$@"
