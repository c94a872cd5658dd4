#!/usr/bin/env bash
# The desktop's opener as one edition of the real program starts it, on an X server of
# its own: F1 hands the help page to a stand-in for the opener, first on the search path,
# which notes what it was handed, the process it ran as and the line it read from its
# input (none: it has no input, not the program's), and ends with the status it is told
# (0: it opened the file; 3: it found no program; 4: the program it found ran and
# failed), or waits until it is let go. Only a failure is told to the user.
#
# The program runs in a session and process group of its own, as a job a shell runs in a
# terminal, with a file for its input and Ctrl+C not ignored (as a script's background
# jobs have it); a Ctrl+C typed in that terminal reaches the job's process group.
#
# usage: opener-on-desktop.sh PROGRAM MSTSGEN full|light
# Exit 77 (skipped) only when no X server can be started here.
set -uo pipefail

program="$1"; mstsgen="$2"; edition="$3"
step_timeout=30

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../first_start/desktop.sh"
start_desktop
# A stand-in still waiting when the test ends is let go first.
trap 'let_go "$work/opener/hold"; cleanup' EXIT

active_name() { xdotool getwindowname "$(xdotool getactivewindow 2>/dev/null)" 2>/dev/null; }
fail() {
    echo "FAIL: $*" >&2
    echo "--- active window: '$(active_name)'; program output:" >&2
    tail -20 "$work/program.log" >&2
    exit 1
}
stat_field() { # field $2 (1: pid, 5: process group, 6: session) of process $1
    local fields
    read -r -a fields 2>/dev/null <"/proc/$1/stat" || return 1
    echo "${fields[$(($2 - 1))]}"
}
gone() { local state; state="$(stat_field "$1" 3)" || return 0; [ "$state" = Z ]; }

# ---- The installation, the settings and the stand-in -------------------------------
mkdir -p "$work/program" "$work/config" "$work/bin" "$work/home" "$work/opener"
"$mstsgen" --out "$work/MSTS" --engines 3 --wagons 4 --seed 5 --program-folder "$work/program" \
    >"$work/mstsgen.log" 2>&1 || { cat "$work/mstsgen.log"; fail "mstsgen failed"; }
if [ "$edition" = light ]; then
    mkdir -p "$work/config/Vantorel Light"
    cat >"$work/config/Vantorel Light/Vantorel Light.conf" <<CONF
[Paths]
Program%20Path=$work/MSTS
Consists%20Path=$work/MSTS/TRAINS/CONSISTS
Trainset%20Path=$work/MSTS/TRAINS/TRAINSET
Sound%20Path=$work/MSTS/SOUND
Editor%20Path=$work/bin/xdg-open
CONF
fi

opener="$work/opener"
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
notes=${XDG_OPENER_NOTES:?}
printf '%s\n' "$1" >>"$notes/handed"
read -r pid _ _ _ group session _ </proc/$$/stat
printf '%s %s %s\n' "$pid" "$group" "$session" >>"$notes/runs"
line=; read -r line
printf '%s\n' "$line" >>"$notes/input"
[ -p "$notes/hold" ] && read -r _ <"$notes/hold"
read -r status <"$notes/status"
printf '%s\n' "$status" >>"$notes/ended"
exit "$status"
OPENER
chmod +x "$work/bin/xdg-open"
printf 'typed line 1\ntyped line 2\ntyped line 3\ntyped line 4\ntyped line 5\n' >"$work/typed"

start_program() {
    env --default-signal=INT,QUIT HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        VANTOREL_HOME="$work/program" PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb XDG_OPENER_NOTES="$opener" \
        setsid "$program" <"$work/typed" >>"$work/program.log" 2>&1 &
    app=$!
    pids+=($app)
    wait_for "the program did not lead a session of its own" '[ "$(stat_field "$app" 6)" = "$app" ]'
    # The program's one window, in front.
    main_window() {
        main="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null)"
        [ -n "$main" ] && [ "$main" = "$(xdotool getactivewindow 2>/dev/null)" ]
    }
    wait_for "the main window did not come up" main_window
}
# Presses F1 in the main window and waits until the stand-in has run that far.
press_help() {
    local runs_before
    runs_before=$(lines_in "$opener/runs")
    xdotool key --delay 50 F1
    wait_for "F1 did not hand anything to the opener" '[ "$(lines_in "$opener/runs")" -gt "$runs_before" ]'
    read -r -a run < <(tail -n1 "$opener/runs")
}
ended_runs() { lines_in "$opener/ended"; }

start_program

told() { # another window of the program's in front
    local w
    w="$(xdotool getactivewindow 2>/dev/null)" && [ "$w" != "$main" ] \
        && xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -qx "$w"
}
dismiss() {
    xdotool key --delay 50 Return
    wait_for "the message did not go" '[ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]'
}

# ---- It opened the file: nothing is said -------------------------------------------
echo 0 >"$opener/status"
press_help
wait_for "the opener did not end" '[ "$(ended_runs)" -eq 1 ]'
sleep 1
[ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] \
    || fail "after the opener's status 0 \"$(active_name)\" came up"
grep -q '/Vantorel\( Light\)\? help\.html$' "$opener/handed" || fail "the help page was not handed over: $(cat "$opener/handed")"
# Its own session and process group; no input, none of the program's.
[ "${run[2]}" = "${run[0]}" ] || fail "the opener does not lead a session of its own: ${run[*]}"
[ "${run[2]}" != "$app" ] && [ "${run[1]}" != "$app" ] || fail "the opener shares the program's session or group"
[ "$(lines_in "$opener/input")" -eq 1 ] && [ -z "$(head -n1 "$opener/input")" ] \
    || fail "the opener read a line of input: '$(cat "$opener/input")'"

# ---- The program it found ran and failed at once: the user is told -----------------
echo 4 >"$opener/status"
press_help
wait_for "the opener did not end" '[ "$(ended_runs)" -eq 2 ]'
wait_for "no message came up after the opener's status 4" told
dismiss

# ---- It found no program: the user is told -----------------------------------------
echo 3 >"$opener/status"
press_help
wait_for "the opener did not end" '[ "$(ended_runs)" -eq 3 ]'
wait_for "no message came up after the opener's status 3" told
dismiss

# ---- A Ctrl+C for the program it found does not reach this program -----------------
mkfifo "$opener/hold"
echo 0 >"$opener/status"
press_help
kill -INT -- "-${run[1]}" || fail "no process group ${run[1]} to interrupt"
wait_for "the interrupted opener did not end" 'gone "${run[0]}"'
sleep 0.5
gone "$app" && fail "a Ctrl+C meant for the opener ended the program"
[ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] \
    || fail "after the opener was interrupted \"$(active_name)\" came up"

# ---- The program ends: the opener goes on ------------------------------------------
# Closed as a user closes it, and then interrupted as a Ctrl+C in its terminal does.
for ending in close interrupt; do
    [ "$ending" = interrupt ] && start_program
    press_help
    if [ "$ending" = close ]; then
        xdotool key --delay 50 alt+F4
    else
        kill -INT -- "-$app"
    fi
    wait_for "the program did not end ($ending)" 'gone "$app"'
    sleep 0.5
    gone "${run[0]}" && fail "the opener ended with the program ($ending)"
    ended_before=$(ended_runs)
    echo >"$opener/hold" # let it go; it ends as it was told
    wait_for "the opener did not end once let go ($ending)" '[ "$(ended_runs)" -gt "$ended_before" ]'
done
echo "the opener of the $edition edition: told when it found no program or failed at once; a session of its own; no input; left running"
exit 0
