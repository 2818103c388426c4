# The harness that the end-to-end tests of the dialog share: a work folder, a private X server,
# screenshots of every step, and a failure that keeps all of it for a look afterwards. Sourced by
# a test script after it has checked its tools; it defines:
#   e2e_begin NAME    makes the work folder $work (under $TMPDIR) and sets the exit trap
#   e2e_start_x       starts Xvfb on a display number of its own choosing and exports DISPLAY
#   screenshot STEP   saves the screen as $work/NN-STEP.png
#   fail MESSAGE      says why, takes a screenshot, shows the program's log, and exits 1
# The script sets app_pid when it starts the program (the trap ends it), passed=1 at the end, and
# may define e2e_report_failure to add what it knows to a failure's report. MORVANTEL_E2E_KEEP=1
# keeps the work folder after a pass too.

# How long to wait for a window or the process before calling it a failure. Every wait polls and
# returns as soon as its condition holds, so a healthy run never waits this long.
readonly kPatience=30

xvfb_pid=""
app_pid=""
step=0
passed=0

e2e_cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    if [ "$passed" = 1 ] && [ -z "${MORVANTEL_E2E_KEEP:-}" ]; then
        rm -rf "$work"
    else
        echo "Screenshots and logs: $work"
    fi
}

e2e_begin() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap e2e_cleanup EXIT
}

screenshot() {
    step=$((step + 1))
    if command -v import >/dev/null; then
        import -display "$DISPLAY" -window root "$work/$(printf '%02d' "$step")-$1.png" 2>/dev/null
    fi
}

fail() {
    echo "FAIL: $*"
    screenshot failure
    if declare -F e2e_report_failure >/dev/null; then
        e2e_report_failure
    fi
    if [ -s "$work/program.log" ]; then
        echo "--- program output ---"
        cat "$work/program.log"
    fi
    exit 1
}

# A private X server on a display number that the server picks itself, so that parallel runs and
# other servers on the machine never collide.
e2e_start_x() {
    local display_number="" deadline=$((SECONDS + kPatience))
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    while ((SECONDS < deadline)) && kill -0 "$xvfb_pid" 2>/dev/null; do
        read -r display_number <"$work/display"
        [ -n "$display_number" ] && break
        sleep 0.1
    done
    if [ -z "$display_number" ]; then
        cat "$work/xvfb.log"
        fail "Xvfb did not start"
    fi
    export DISPLAY=":$display_number"
}
