#!/usr/bin/env bash
# Drives Morvantel.exe under wine on a private X server the way a user would with the keyboard:
# set the tab width, press Enter, type the input path into the open chooser and the output path
# into the save chooser, dismiss the completion message and compare the output byte for byte;
# convert once more with the input as the output and see it refused; press F1 and see the help
# open; press Esc in the dialog, with the help still open, and see the program end.
#
#   [MORVANTEL_WINE_LANGUAGE=ja|en] [MORVANTEL_LINUX_CLI=PATH]
#       dialog_e2e_windows.sh MORVANTEL_EXE WINDOW_TEXTS_EXE [LINUX_CLI]
#
# The emulated Windows is a Japanese one, or an English one with MORVANTEL_WINE_LANGUAGE=en (see
# scripts/wine.sh); the program must speak its display language in every window, its own words
# and the system's choosers alike, and open the help of that language.
#
# WINDOW_TEXTS_EXE prints the texts of the windows on screen, so that the messages can be read.
# With the Linux morvantel-cli the expected output is what it writes for the same input; without
# it, the bytes written out below. Wine runs in a prefix of the test's own (MORVANTEL_WINE_DIR, by
# default beside the program), in which the program's windows are drawn by wine with their
# captions, since no window manager runs. Exits 77 (skipped) when a tool is missing. On failure
# the work folder is kept with a screenshot of every step; MORVANTEL_E2E_KEEP=1 keeps it after a
# pass too.
set -uo pipefail

for tool in Xvfb xdotool wine; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
program=$(realpath "${1:?usage: dialog_e2e_windows.sh MORVANTEL_EXE WINDOW_TEXTS_EXE [LINUX_CLI]}")
texts_tool=$(realpath "${2:?usage: dialog_e2e_windows.sh MORVANTEL_EXE WINDOW_TEXTS_EXE [LINUX_CLI]}")
# MORVANTEL_LINUX_CLI, set by ./test.sh to the Linux program it has just built, names the one
# program whose output must be matched; then a missing program is a failure, not a fallback.
linux_cli=${MORVANTEL_LINUX_CLI:-${3:-}}
if [ -n "${MORVANTEL_LINUX_CLI:-}" ] && [ ! -x "$MORVANTEL_LINUX_CLI" ]; then
    echo "FAIL: MORVANTEL_LINUX_CLI names no program: $MORVANTEL_LINUX_CLI"
    exit 1
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_sh=$root/scripts/wine.sh

# What each window says in the language of the emulated Windows: the dialog's controls, the
# system's choosers and their question before replacing a file, the program's messages, and the
# help, which is the compiled help file of that language (or the word that it is missing).
case ${MORVANTEL_WINE_LANGUAGE:-ja} in
    ja)
        controls=("変換" "終了" "TAB幅" "TAB → スペース" "スペース → TAB")
        open_title=開く save_title=名前を付けて保存 replace_question=上書き
        first_filter="テキスト ファイル (*.TXT)"
        done_message="変換が終了しました." same_file_message="入出力ファイルが同一です."
        help_title="Morvantel ヘルプ" help_file=Morvantel.chm
        help_missing="が見つからないか、読み込めません"
        ;;
    en)
        controls=("Convert" "Exit" "Width" "TAB → Spaces" "Spaces → TAB")
        open_title=Open save_title="Save As" replace_question=replace
        first_filter="Text Files (*.TXT)"
        done_message="Conversion finished." same_file_message="The input and output files are the same."
        help_title="Morvantel Help" help_file=Morvantel.en.chm
        help_missing="is missing or cannot be read"
        ;;
    *)
        echo "FAIL: MORVANTEL_WINE_LANGUAGE must be ja or en"
        exit 1
        ;;
esac
# wine wants its prefix as an absolute path.
MORVANTEL_WINE_DIR=$(realpath -m "${MORVANTEL_WINE_DIR:-$(dirname "$program")/../wine-e2e}")
export MORVANTEL_WINE_DIR

# shellcheck source=../e2e/e2e_session.sh
source "$root/tests/e2e/e2e_session.sh"
e2e_begin morvantel-e2e-windows

e2e_report_failure() {
    echo "--- windows on screen ---"
    window_texts
}

# Every visible window of the wine session with its controls' texts (see WindowTexts.cpp).
window_texts() {
    "$wine_sh" "$texts_tool" 2>/dev/null
}

# The X window with the exact title, other than the ones given after it; or nothing.
window_named() {
    local title=$1 window
    shift
    for window in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
        if ! [[ " $* " == *" $window "* ]]; then
            echo "$window"
            return
        fi
    done
}

# Waits until a window with the title (other than the ones given after it) is on screen, prints
# it, and gives it the keyboard, as the user's click would: no window manager runs to do it.
wait_for_window() {
    local deadline=$((SECONDS + kPatience)) window
    while ((SECONDS < deadline)); do
        window=$(window_named "$@")
        if [ -n "$window" ]; then
            xdotool windowfocus --sync "$window" 2>/dev/null
            echo "$window"
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

wait_until_gone() {
    local deadline=$((SECONDS + kPatience))
    while ((SECONDS < deadline)); do
        xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    return 1
}

# The Windows spelling of a file of the work folder: wine shows the Unix root as drive Z:.
windows_path() {
    echo "Z:${1//\//\\}"
}

e2e_start_x

# Without a window manager wine lets the X server place its windows undecorated; unmanaged, they
# are drawn by wine itself, caption and close box included, as on Windows. The setting is the
# program's own, in the test's own prefix.
"$wine_sh" reg add 'HKCU\Software\Wine\AppDefaults\Morvantel.exe\X11 Driver' \
    /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || fail "the wine prefix could not be prepared"

# TAB, then a CR LF line end; a line that starts with a TAB and ends in a lone LF; UTF-8 text
# with a TAB in the middle. At width 8 the first TAB reaches column 8 from column 1, which no
# other width between 2 and 80 gives.
printf 'a\tb\r\n\tx\n\xe3\x81\x82\t!\n' >"$work/input.txt"
printf 'a       b\r\n        x\r\n\xe3\x81\x82     !\r\n' >"$work/expected.txt"
if [ -n "$linux_cli" ] && [ -x "$linux_cli" ]; then
    # --eol=crlf asks the command line for the dialog's text mode, and --dialog-rule for its rule
    # of SPACEs to TABs, so that it writes what the dialog writes.
    "$linux_cli" --to-spaces --dialog-rule -w 8 --eol=crlf "$work/input.txt" "$work/linux.txt" ||
        fail "the Linux morvantel-cli failed"
    cmp -s "$work/linux.txt" "$work/expected.txt" ||
        fail "the Linux morvantel-cli does not write the expected bytes"
    cp "$work/linux.txt" "$work/expected.txt"
    echo "expected output: written by $linux_cli"
fi
cp "$work/input.txt" "$work/input.orig"
input=$(windows_path "$work/input.txt")
output=$(windows_path "$work/output.txt")

# Started in the work folder, so that the choosers open there and show only the test's files.
started=$SECONDS
(cd "$work" && exec "$wine_sh" "$program") >"$work/program.log" 2>&1 &
app_pid=$!

main=$(wait_for_window Morvantel) || fail "the dialog did not open"
screenshot dialog
window_texts >"$work/dialog.txt"
for text in "${controls[@]}"; do
    # A control's line: a tab, its class, a tab and its text.
    awk -F'\t' -v text="$text" '$1 == "" && $3 == text { found = 1 } END { exit !found }' \
        "$work/dialog.txt" || fail "the dialog shows no control that says '$text'"
done

# The focus starts on the Convert button; one Shift+Tab goes back round to the tab width field,
# the last control in tab order. Replace whatever it holds with 8, then press Enter.
xdotool key --clearmodifiers shift+Tab ctrl+a
xdotool type --delay 30 '8'
screenshot tab-width
xdotool key Return

# The choosers are the system's own, titled in its language.
opener=$(wait_for_window "$open_title") || fail "the open chooser did not appear"
sleep 0.5
screenshot open-chooser
window_texts >"$work/open-chooser.txt"
grep -qF "$first_filter" "$work/open-chooser.txt" ||
    fail "the open chooser does not offer the text files first"
xdotool type --delay 10 "$input"
xdotool key Return

saver=$(wait_for_window "$save_title") || fail "the save chooser did not appear"
sleep 0.5
screenshot save-chooser
xdotool type --delay 10 "$output"
xdotool key Return

message=$(wait_for_window Morvantel "$main") || fail "the completion message did not appear"
sleep 0.3
screenshot message
window_texts | grep -qF "$done_message" || fail "the completion message says something else"
xdotool key Return
wait_until_gone "$message" || fail "Enter did not close the message"

[ -f "$work/output.txt" ] || fail "no output file was written"
if ! cmp "$work/expected.txt" "$work/output.txt"; then
    echo "expected:" && od -c "$work/expected.txt"
    echo "written:" && od -c "$work/output.txt"
    fail "the output differs from the expected bytes"
fi

# Once more, with the input chosen as the output: the system asks before replacing it, then the
# program refuses and leaves it as it was.
xdotool windowfocus --sync "$main"
xdotool key Return
wait_for_window "$open_title" >/dev/null || fail "the open chooser did not appear again"
xdotool type --delay 10 "$input"
xdotool key Return
wait_for_window "$save_title" >/dev/null || fail "the save chooser did not appear again"
xdotool type --delay 10 "$input"
xdotool key Return
deadline=$((SECONDS + kPatience))
while ((SECONDS < deadline)); do
    window_texts >"$work/same-file.txt"
    grep -qF "$same_file_message" "$work/same-file.txt" && break
    # The chooser's own question whether to replace the existing file: yes.
    if grep -qF "$replace_question" "$work/same-file.txt"; then
        screenshot overwrite-question
        xdotool key Return
    fi
    sleep 0.3
done
grep -qF "$same_file_message" "$work/same-file.txt" || fail "the same file was not refused"
screenshot same-file
xdotool key Return
cmp -s "$work/input.txt" "$work/input.orig" || fail "the refused input was changed"

# F1 opens the help of the program's language at the dialog's topic in HTML Help's own window,
# whose title is the help's own. Where the build has no compiled help of that language, a box of
# the same title names the file that is missing, and is closed before the dialog goes on.
xdotool windowfocus --sync "$main"
xdotool key F1
help=""
deadline=$((SECONDS + kPatience))
while [ -z "$help" ] && ((SECONDS < deadline)); do
    help=$(xdotool search --onlyvisible --name "^$help_title\$" 2>/dev/null | head -n 1)
    [ -n "$help" ] || sleep 0.2
done
[ -n "$help" ] || fail "F1 did not open the help"
sleep 1
screenshot help
window_texts >"$work/help.txt"
if [ -f "$(dirname "$program")/$help_file" ]; then
    grep -q '^window	HH Parent	' "$work/help.txt" || fail "the help window is not HTML Help's"
else
    echo "no $help_file beside the program: expecting the word that it is missing"
    grep -F "$help_missing" "$work/help.txt" | grep -qF "\\$help_file" ||
        fail "the help did not say that $help_file is missing"
    xdotool windowfocus --sync "$help"
    xdotool key Return
    wait_until_gone "$help" || fail "Enter did not close the word that the help is missing"
fi

# The help stays open and the dialog goes on: the user moves the help aside and clicks the
# dialog's caption, which gives the dialog the keyboard back. Esc then ends the program, which
# closes the help on its way out.
xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -qx "$help" &&
    xdotool windowmove "$help" 700 600
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 40)) $((Y + 8)) click 1
xdotool key Escape
deadline=$((SECONDS + kPatience))
while kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)); do
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on Esc"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" = 0 ] || fail "the program ended with status $status"

passed=1
echo "PASS (${MORVANTEL_WINE_LANGUAGE:-ja}) in $((SECONDS - started)) s: converted at width 8" \
    "through both choosers, refused the same file, opened the help, and Esc ended the program"
