# shellcheck shell=bash
# The option names that a --help text on standard input lists, one a line, read independently of
# the script that makes the manual page and the completions from the same text. The options stand
# in the first block of lines indented by one to eight spaces and starting with "-", each line cut
# where its description starts, two or more spaces on; lines indented further continue a
# description, and any other line ends the block. Sourced by the packaging tests.
options_in_help() {
    awk '{ n = match($0, /[^ ]/) - 1 }
         n >= 1 && n <= 8 && substr($0, n + 1, 1) == "-" { started = 1; print; next }
         started && n >= 9 { next }
         started { exit }' |
        sed -E 's/^ +//; s/ {2,}.*//' |
        grep -oE -- '(^|[ ,])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}
