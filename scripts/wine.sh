#!/usr/bin/env bash
# Runs a program of the Windows build under wine, as a Japanese Windows would run it, or as an
# English one:
#   [MORVANTEL_WINE_LANGUAGE=ja|en] scripts/wine.sh PROGRAM [ARGS...]
#   [MORVANTEL_WINE_LANGUAGE=ja|en] scripts/wine.sh wineserver [ARGS...]
# Standard input, output and error pass through untouched and the program's exit status is this
# script's, so it serves as CTest's emulator for the Windows build as well as by hand. Set DISPLAY
# for a program with windows. The second form runs the prefix's wine server instead (-w waits
# until its session has ended).
#
# MORVANTEL_WINE_LANGUAGE picks the emulated Windows: ja (the default) a Japanese one, en an
# English (United States) one. It only chooses the system the program runs on; the program itself
# learns its language from that system, as on a real one. The project keeps its wine state in
# build/wine (MORVANTEL_WINE_DIR moves the whole of it), with one prefix per language, made on
# first use and kept for later runs: prefix for Japanese, prefix-en for English.
#   - The ANSI code page and the display language come from a Unix locale, built here with
#     localedef, since wine takes them from the locale and most machines have neither a Japanese
#     nor an American one installed: ja_JP.UTF-8 gives code page 932 and language 0x411,
#     en_US.UTF-8 code page 1252 and language 0x409.
#   - The dialog font "ＭＳ Ｐゴシック" is drawn with IPAPGothic (package fonts-ipafont-gothic) in
#     both, as on an English Windows with the Japanese fonts installed.
#   - No menu entries or file associations are written to the desktop, no prompt offers to
#     download Gecko or Mono, and wine's debug channels are silent.
# Creating a prefix takes several seconds; a lock keeps parallel test runs from racing to do it.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: scripts/wine.sh PROGRAM [ARGS...]" >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
state=${MORVANTEL_WINE_DIR:-$root/build/wine}
case ${MORVANTEL_WINE_LANGUAGE:-ja} in
    ja)
        locale=ja_JP.UTF-8 locale_source=ja_JP prefix=prefix
        ;;
    en)
        locale=en_US.UTF-8 locale_source=en_US prefix=prefix-en
        ;;
    *)
        echo "scripts/wine.sh: MORVANTEL_WINE_LANGUAGE must be ja or en, not" \
            "'$MORVANTEL_WINE_LANGUAGE'" >&2
        exit 2
        ;;
esac

export WINEPREFIX=$state/$prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LOCPATH=$state/locale
unset WINELOADER WINESERVER

# Runs a command in the prefix's locale. LC_ALL outranks LANG, so both are set: a locale inherited
# from the caller would otherwise decide the code page; LANGUAGE, which names languages for
# messages, is the caller's business and is taken away. The character set stays UTF-8, in which
# wine reads Unix file names and arguments. They are set for wine alone: this shell would complain
# on standard error about a locale it cannot load yet.
in_locale() {
    env -u LANGUAGE LANG=$locale LC_ALL=$locale "$@"
}

ready=$WINEPREFIX/.morvantel-ready
if [ ! -e "$ready" ]; then
    mkdir -p "$state"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    # Another run may have finished the prefix while this one waited for the lock.
    if [ ! -e "$ready" ]; then
        # What a run cut short left behind is started over, never trusted.
        rm -rf "$WINEPREFIX" "${LOCPATH:?}/$locale"
        mkdir -p "$LOCPATH"
        # localedef warns about characters it does not know in a few locale sources; the locale
        # it writes is complete.
        localedef -i "$locale_source" -f UTF-8 "$LOCPATH/$locale" >/dev/null 2>&1 ||
            [ -e "$LOCPATH/$locale" ]
        in_locale wine wineboot --init >/dev/null 2>&1
        in_locale wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
        # The registry reaches the prefix's files only when the wine server stops.
        wineserver -w
        touch "$ready"
    fi
    exec 9>&-
fi

if [ "$1" = wineserver ]; then
    shift
    exec wineserver "$@"
fi
# wine's exit status is the program's own.
exec env -u LANGUAGE LANG=$locale LC_ALL=$locale wine "$@"
