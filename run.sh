#!/usr/bin/env bash
# Installs what is missing, builds the optimised programs, and opens the dialog.
# Arguments are passed to the program; the dialog itself takes none.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh release

bin=build/release/bin
if [ -x "$bin/Morvantel" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin/Morvantel" "$@"
fi
if [ -x "$bin/Morvantel" ]; then
    echo "No display is available, so the dialog cannot open here."
    echo "With a display:            $bin/Morvantel"
else
    echo "The dialog program is not built yet."
fi
echo "The command-line converter:  $bin/morvantel-cli --help"
echo "For example:                 $bin/morvantel-cli --to-spaces -w 4 input.txt output.txt"
