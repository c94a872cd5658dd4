# Sourced by the tests that need a real desktop: an X server of their own (on a free
# display the server picks itself) with the openbox window manager, both ended with
# the test. Sets $work (a fresh folder, removed at the end) and DISPLAY; exits 77
# (skipped) only when no X server can be started here.
work="$(mktemp -d "${TMPDIR:-/tmp}/vantorel-desktop.XXXXXX")"
pids=()
cleanup() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid="${pids[i]}"
        kill "$pid" 2>/dev/null && { timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null; }
    done
    rm -rf "$work"
}
trap cleanup EXIT
skip() { echo "SKIP: $*"; exit 77; }

start_desktop() {
    command -v Xvfb >/dev/null || skip "Xvfb is not installed (tools/install-deps.sh installs it)"
    local tool t
    for tool in openbox xdotool xprop xwininfo; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run tools/install-deps.sh" >&2; exit 1; }
    done
    # -displayfd: the server picks a free display number itself and tells it.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    for ((t = 0; t < 100; t++)); do
        [ -s "$work/display" ] && break
        kill -0 "${pids[0]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$work/display" ] || { cat "$work/xvfb.log"; skip "Xvfb could not start here"; }
    export DISPLAY=":$(head -n1 "$work/display")"
    unset WAYLAND_DISPLAY

    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for ((t = 0; t < 100; t++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    cat "$work/openbox.log"
    echo "FAIL: openbox did not start" >&2
    exit 1
}

# Waits until the condition $2 (shell text) holds, or calls the script's own fail
# with $1; each step may take step_timeout seconds.
wait_for() {
    local what="$1" condition="$2"
    local deadline=$((SECONDS + step_timeout))
    until eval "$condition"; do
        ((SECONDS < deadline)) || fail "$what"
        sleep 0.1
    done
}
lines_in() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
# Lets go a stand-in program that waits for lines on the FIFO $1.
let_go() {
    if [ -p "$1" ]; then
        exec 9<>"$1"
        printf '\n\n\n' >&9
        exec 9>&-
    fi
}
