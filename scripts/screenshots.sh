#!/usr/bin/env bash
# Takes the screenshots that the AppStream metainfo shows in software centres, on a private X
# server with the same harness as the end-to-end tests, and writes them to res/screenshots/ (or to
# OUT_DIR):
#   dialog.png   the dialog as it opens
#   help.png     the dialog beside the help that F1 opens
#   scripts/screenshots.sh [BUILD_DIR [ja|en [OUT_DIR]]]    (default: build/release ja)
# The program speaks the language of the session it runs in: ja runs it in a Japanese locale, en
# in the C locale, whose pictures are named dialog.en.png and help.en.png.
# Look at the pictures before committing them.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
program=$(realpath "${1:-build/release}/bin/Morvantel")
case ${2:-ja} in
    ja) locale=ja_JP.UTF-8 help_title='Morvantel ヘルプ' suffix="" ;;
    en) locale=C.UTF-8 help_title='Morvantel Help' suffix=.en ;;
    *) echo "usage: scripts/screenshots.sh [BUILD_DIR [ja|en [OUT_DIR]]]"; exit 2 ;;
esac
out=$(realpath -m "${3:-res/screenshots}")
mkdir -p "$out"
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done

# shellcheck source=../tests/e2e/e2e_session.sh
source tests/e2e/e2e_session.sh
e2e_begin morvantel-screenshots
e2e_start_x
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER LANGUAGE

# The locale is the program's alone: this script and its tools read UTF-8 window titles in their
# own, and the Japanese one need not be installed for the program to take its language from it.
(cd "$work" && exec env LC_ALL="$locale" "$program") >"$work/program.log" 2>&1 &
app_pid=$!

# The only windows on this X server are the program's. Titles are compared as the program gives
# them in UTF-8: the legacy title that xdotool's search reads holds Japanese only in the encoding
# of the program's locale.
wait_for_window() {
    local deadline=$((SECONDS + kPatience)) window
    while ((SECONDS < deadline)); do
        kill -0 "$app_pid" 2>/dev/null || return 1
        for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            if [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; then
                echo "$window"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# A window's place and size on the screen: X Y WIDTH HEIGHT.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                             /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}

main=$(wait_for_window Morvantel) || fail "the dialog did not open"
xdotool windowfocus --sync "$main" || fail "the dialog did not take the focus"
sleep 0.5
import -display "$DISPLAY" -window "$main" -strip "$out/dialog$suffix.png" || fail "import failed"

# The help beside the dialog, each window taken alone and laid on a quiet background: there is no
# window manager on the private server to arrange them or to draw a desktop behind them.
xdotool key F1
help=$(wait_for_window "$help_title") || fail "F1 opened no help window"
xdotool windowsize --sync "$help" 560 420
sleep 0.5
import -display "$DISPLAY" -window "$help" "$work/help-window.png" || fail "import failed"
read -r _ _ width _ < <(geometry "$main")
convert -size "$((16 + 560 + 16 + width + 16))x$((16 + 420 + 16))" xc:'#dfe3e8' \
    "$work/help-window.png" -geometry +16+16 -composite \
    "$out/dialog$suffix.png" -geometry +$((16 + 560 + 16))+16 -composite \
    -strip "$out/help$suffix.png" || fail "convert failed"

xdotool windowfocus --sync "$main" && xdotool key Escape
wait "$app_pid" 2>/dev/null
app_pid=""
passed=1
echo "Wrote $out/dialog$suffix.png and $out/help$suffix.png"
