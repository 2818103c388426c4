#!/usr/bin/env bash
# Prepares the wine prefix in which the dialog tests of the Windows build run without a display:
#   [MORVANTEL_WINE_LANGUAGE=ja|en] windowless_wine.sh WINE_DIR
# The prefix is scripts/wine.sh's own for that language, kept in WINE_DIR, with wine's null
# graphics driver: windows, fonts, focus and the dialog manager all work as usual, and nothing is
# drawn anywhere. An X server would make the tests wait for it and share its keyboard focus with
# whatever else runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export MORVANTEL_WINE_DIR=${1:?usage: windowless_wine.sh WINE_DIR}
unset DISPLAY
"$root/scripts/wine.sh" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
    >/dev/null
# The driver is chosen when wine's desktop starts; waiting for this session to end makes the next
# program start one with the null driver.
"$root/scripts/wine.sh" wineserver -w
