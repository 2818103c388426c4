#!/usr/bin/env bash
# Checks that the Windows morvantel-cli, run under wine, writes exactly the bytes of the Linux one.
#
#     tests/windows/differential.sh LINUX_CLI WINDOWS_CLI [CORPUS_GENERATOR] [BYTES]
#
# Every benchmark corpus (made by morvantel-corpus, by default the one beside LINUX_CLI) and one of
# raw bytes, BYTES long each (default 3000000), goes through both programs in both directions (to
# TABs by the command line's rule and by the dialog's), at widths 1, 4, 8, 13 and 32, with both
# line ends; the Japanese corpora counted as UTF-8 (and at
# width 8 with the ambiguous characters two columns wide), the others by bytes. The Windows
# program reads and writes files by name for CR LF output and works as a filter on its standard
# streams for LF output, so that both of its ways through the file layer are compared. Any difference fails the run and names the
# first differing byte; the files of that case are kept.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 4 ]; then
    sed -n '4p' "$0" | sed 's/^# *//' >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
linux=$(realpath "$1")
windows=$(realpath "$2")
generator=$(realpath "${3:-$(dirname "$linux")/morvantel-corpus}")
size=${4:-3000000}
wine=$root/scripts/wine.sh
for program in "$linux" "$windows" "$generator"; do
    if [ ! -x "$program" ] && [ ! -f "$program" ]; then
        echo "differential.sh: $program is missing; build it first" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/morvantel-differential.XXXXXX")
keep=
cleanup() { [ -n "$keep" ] || rm -rf "$work"; }
trap cleanup EXIT
cd "$work"

kinds=(source prose blank-heavy long-lines japanese-source japanese-prose)
for kind in "${kinds[@]}"; do
    "$generator" "$kind" "$size" "$kind.txt"
done
# Every byte value, with TABs, SPACEs, CRs and LFs far more often than the rest, so that runs,
# both line ends and lone CRs meet zero bytes and bytes past 0x7F. A 0x1A ends the input, so only
# the last few bytes hold one, with more text behind it that neither program may write.
perl -e '
    srand(20260101);
    my @common = ("\t", " ", " ", " ", "\r", "\n", "\r\n", "x", "\0");
    my $text = "";
    while (length($text) < $ARGV[0] - 16) {
        my $r = rand();
        if ($r < 0.7) { $text .= $common[int(rand(@common))]; }
        else { my $b = int(rand(256)); $text .= chr($b == 0x1A ? 0x20 : $b); }
    }
    print $text, "end\x1Aafter\t\n";
' "$size" >bytes.txt
kinds+=(bytes)

# Runs the Windows program under wine, from file $1 (or - for standard input, read from the file
# that stdin_file names) to file $2, with the options that follow. The wine server of the tests
# before may still be ending, even after wineserver -w has returned: a program that meets it loses
# its connection and fails, sometimes with "wine client error: ... recvmsg" and sometimes with no
# word at all. So a failed run is made again, a few times, saying so; a program that really fails
# fails every time, and its last words end the comparison.
run_windows() {
    local input=$1 output=$2 attempt
    shift 2
    for attempt in 1 2 3 4 5; do
        if [ "$input" = - ]; then
            "$wine" "$windows" "$@" - - <"$stdin_file" >"$output" 2>windows.err && return 0
        else
            "$wine" "$windows" "$@" "$input" "$output" 2>windows.err && return 0
        fi
        echo "differential.sh: the Windows program failed under wine (attempt $attempt):" \
             "$(head -c 200 windows.err)" >&2
        sleep 2
    done
    return 1
}

cases=0
for kind in "${kinds[@]}"; do
    for direction in --to-spaces --to-tabs "--to-tabs --dialog-rule"; do
        for width in 1 4 8 13 32; do
            columns=bytes
            if [[ $kind == japanese-* ]]; then
                columns=$([ "$width" = 8 ] && echo utf-8-cjk || echo utf-8)
            fi
            for eol in crlf lf; do
                read -ra options <<<"$direction"
                options+=(-w "$width" "--eol=$eol" "--columns=$columns")
                "$linux" "${options[@]}" "$kind.txt" linux.out
                if [ "$eol" = crlf ]; then
                    run_windows "$kind.txt" windows.out "${options[@]}"
                else
                    stdin_file=$kind.txt run_windows - windows.out "${options[@]}"
                fi
                if ! cmp linux.out windows.out; then
                    keep=1
                    echo "differential.sh: $kind.txt ${options[*]}: the Windows output differs" \
                         "(files kept in $work)" >&2
                    exit 1
                fi
                cases=$((cases + 1))
            done
        done
    done
done
echo "differential.sh: $cases cases, ${#kinds[@]} corpora of $size bytes: Windows and Linux outputs identical"
