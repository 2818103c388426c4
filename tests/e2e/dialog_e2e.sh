#!/usr/bin/env bash
# Drives the dialog program on a private X server the way a user would with the keyboard: set the
# tab width, press Enter, type the input path into the open chooser and the output path into the
# save chooser, dismiss the completion message, compare the output byte for byte, press F1 and see
# the help open, press Esc and see the process end.
#
#   dialog_e2e.sh PATH/TO/Morvantel [ja|en]
#
# The program runs in a Japanese locale (ja, the default) or in the C locale (en), as a user's
# session would start it, and every window must speak that language: the choosers' titles, which
# are Qt's own words, and the help viewer's.
# Exits 77 (skipped) when Xvfb or xdotool is missing. On failure the work folder is kept, with a
# screenshot of every step and the program's output, and its path is printed; set
# MORVANTEL_E2E_KEEP=1 to keep it after a pass too.
set -uo pipefail

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
program=$(realpath "${1:?usage: dialog_e2e.sh PATH/TO/Morvantel [ja|en]}")
case ${2:-ja} in
    ja)
        locale=ja_JP.UTF-8 open_title=開く save_title=名前を付けて保存 help_title="Morvantel ヘルプ"
        ;;
    en)
        locale=C.UTF-8 open_title=Open save_title="Save As" help_title="Morvantel Help"
        ;;
    *)
        echo "usage: dialog_e2e.sh PATH/TO/Morvantel [ja|en]"
        exit 2
        ;;
esac

# shellcheck source=e2e_session.sh
source "$(dirname "$(realpath "$0")")/e2e_session.sh"
e2e_begin morvantel-e2e

# Whether the window is one of the program's top-level windows and is on screen.
is_on_screen() {
    xdotool search --all --onlyvisible --pid "$app_pid" --name '' 2>/dev/null | grep -qx "$1"
}

# The window that has the keyboard focus, or nothing while no window has it.
focused_window() {
    xdotool getwindowfocus 2>/dev/null
}

# Waits until a window other than the given ones has the focus, and prints it. Every dialog of the
# program takes the focus when it opens, as a modal dialog must for the keyboard to reach it.
wait_for_new_focus() {
    local deadline=$((SECONDS + kPatience)) window
    while ((SECONDS < deadline)); do
        window=$(focused_window)
        if [ -n "$window" ] && ! [[ " $* " == *" $window "* ]] && is_on_screen "$window"; then
            echo "$window"
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits until the given window is no longer on screen.
wait_until_gone() {
    local deadline=$((SECONDS + kPatience))
    while ((SECONDS < deadline)); do
        is_on_screen "$1" || return 0
        sleep 0.1
    done
    return 1
}

window_name() {
    xdotool getwindowname "$1" 2>/dev/null
}

e2e_start_x

# The program runs with a home of its own, so that the check at the end can see every file that it
# writes there; it must write none.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY SESSION_MANAGER LANGUAGE
# In a sanitizer build, leaks of the system's libraries are not the program's to answer for. The
# asan test preset names the same file already; LeakSanitizer reads one only.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(dirname "$(realpath "$0")")/../lsan.supp}"

# TAB, then a CR LF line end; a line that starts with a TAB and ends in a lone LF. At width 8 the
# first TAB reaches column 8 from column 1, which no other width between 2 and 80 gives.
printf 'a\tb\r\n\tx\n' >"$work/input.txt"
printf 'a       b\r\n        x\r\n' >"$work/expected.txt"
output="$work/output.txt"

# Started in the work folder, so that the choosers open there and show only the test's files.
# The locale is the program's alone: this script and xdotool read UTF-8 window titles in their
# own, and the Japanese one need not be installed for the program to take its language from it.
(cd "$work" && exec env LC_ALL="$locale" "$program") >"$work/program.log" 2>&1 &
app_pid=$!

main=""
deadline=$((SECONDS + kPatience))
while [ -z "$main" ] && ((SECONDS < deadline)); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its dialog opened"
    main=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Morvantel$' 2>/dev/null |
        head -n 1)
    [ -n "$main" ] || sleep 0.1
done
[ -n "$main" ] || fail "the dialog did not open"
# As a click on the window would, give it the focus; there is no window manager to do it.
xdotool windowfocus --sync "$main" || fail "the dialog did not take the focus"
screenshot dialog

# The focus starts on the Convert button; one Shift+Tab goes back round to the tab width field,
# the last control in tab order. Replace whatever it holds with 8, then press Enter.
xdotool key --clearmodifiers shift+Tab ctrl+a
xdotool type --delay 30 '8'
screenshot tab-width
xdotool key Return

opener=$(wait_for_new_focus "$main") || fail "the open chooser did not appear"
screenshot open-chooser
[ "$(window_name "$opener")" = "$open_title" ] ||
    fail "the open chooser is titled '$(window_name "$opener")', not '$open_title'"
xdotool type --delay 10 "$work/input.txt"
xdotool key Return

saver=$(wait_for_new_focus "$main" "$opener") || fail "the save chooser did not appear"
screenshot save-chooser
[ "$(window_name "$saver")" = "$save_title" ] ||
    fail "the save chooser is titled '$(window_name "$saver")', not '$save_title'"
xdotool type --delay 10 "$output"
xdotool key Return

message=$(wait_for_new_focus "$main" "$opener" "$saver") ||
    fail "the completion message did not appear"
[ "$(window_name "$message")" = Morvantel ] ||
    fail "the message is captioned '$(window_name "$message")', not Morvantel"
screenshot message
xdotool key Return
wait_until_gone "$message" || fail "Enter did not close the message"
# Without a window manager nobody hands the focus back to the dialog when the message closes; give
# it back as the user's click would.
[ "$(focused_window)" = "$main" ] || xdotool windowfocus --sync "$main"

[ -f "$output" ] || fail "no output file was written"
if ! cmp "$work/expected.txt" "$output"; then
    echo "expected:" && od -c "$work/expected.txt"
    echo "written:" && od -c "$output"
    fail "the output differs from the expected bytes"
fi
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the conversion"
screenshot after-conversion

# F1 opens the help in a window of its own, titled in the program's language, whether it shows the
# help file or says that the file is missing. The help stays open beside the dialog, whose
# keyboard the user takes back with a click.
xdotool key F1
help=$(wait_for_new_focus "$main") || fail "F1 opened no help window"
[ "$(window_name "$help")" = "$help_title" ] ||
    fail "the help window is titled '$(window_name "$help")', not '$help_title'"
sleep 0.3
screenshot help
xdotool windowfocus --sync "$main"

xdotool key Escape
deadline=$((SECONDS + kPatience))
while kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)); do
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on Esc"
wait "$app_pid" 2>/dev/null
app_pid=""
# A sanitizer build reports memory errors and leaks on its way out; any report fails the test.
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/program.log"; then
    fail "the sanitizers reported errors"
fi

# Nothing is remembered between runs: no settings, no recent folders, no chooser history. Caches
# (fonts, for one) are the toolkit's business and are not counted.
written=$(find "$HOME" -path "$XDG_CACHE_HOME" -prune -o -type f -print)
[ -z "$written" ] || fail "the program wrote files of its own: $written"

passed=1
echo "PASS ($locale): converted at width 8 through both choosers, opened the help, and Esc" \
    "ended the program"
