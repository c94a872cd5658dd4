#!/usr/bin/env bash
# One edition of the real program, on an X server of its own, with a text editor of the
# user's own choosing in its settings: a stand-in that notes the file it was handed and
# then does as it is told. "fail": as a terminal editor started without a terminal, it
# says "Standard input is not a terminal" on its error output and ends with status 1;
# the user must be told so, in a message naming the editor and the file and giving what
# it said. "succeed": it ends with status 0; "run on": it runs until it is let go, past
# the first seconds, and then fails. Neither brings up a message.
#
# The file is opened in the editor from the consist chooser (Ctrl+click on its list), and
# in the full edition also from the main window (Edit > Edit eng/wag file on the engine
# list). The message is read by its window: another window of the program's in front,
# with the program's title, whose text a click, Ctrl+A and Ctrl+C put on the clipboard.
#
# usage: other-editor-on-desktop.sh PROGRAM MSTSGEN CLIPBOARD_TEXT full|light
# Exit 77 (skipped) only when no X server can be started here.
set -uo pipefail

program="$1"; mstsgen="$2"; clipboard_text="$3"; edition="$4"
step_timeout=30

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../first_start/desktop.sh"
start_desktop
# A stand-in still running when the test ends is let go first.
trap 'let_go "$work/editor/hold"; cleanup' EXIT

active() { xdotool getactivewindow 2>/dev/null; }
active_name() { xdotool getwindowname "$(active)" 2>/dev/null; }
fail() {
    echo "FAIL: $*" >&2
    echo "--- active window: '$(active_name)'; program output:" >&2
    tail -20 "$work/program.log" >&2
    exit 1
}

# ---- The installation, the settings and the stand-in -------------------------------
notes="$work/editor"
editor="$work/bin/editor"
mkdir -p "$work/program" "$work/config" "$work/bin" "$work/home" "$notes"
settings=()
[ "$edition" = full ] && settings=(--editor "$editor")
"$mstsgen" --out "$work/MSTS" --engines 3 --wagons 4 --consists 3 --seed 5 --program-folder "$work/program" \
    "${settings[@]}" >"$work/mstsgen.log" 2>&1 || { cat "$work/mstsgen.log"; fail "mstsgen failed"; }
if [ "$edition" = light ]; then
    mkdir -p "$work/config/Vantorel Light"
    cat >"$work/config/Vantorel Light/Vantorel Light.conf" <<CONF
[Paths]
Program%20Path=$work/MSTS
Consists%20Path=$work/MSTS/TRAINS/CONSISTS
Trainset%20Path=$work/MSTS/TRAINS/TRAINSET
Sound%20Path=$work/MSTS/SOUND
Editor%20Path=$editor
CONF
fi

cat >"$editor" <<'EDITOR'
#!/bin/sh
notes=${EDITOR_NOTES:?}
printf '%s\n' "$1" >>"$notes/handed"
read -r how <"$notes/how"
case $how in
fail)
    [ -t 0 ] || { echo 'Standard input is not a terminal' >&2; echo 1 >>"$notes/ended"; exit 1; }
    ;;
run-on)
    read -r _ <"$notes/hold"
    echo 'closed with unsaved changes' >&2
    echo 1 >>"$notes/ended"
    exit 1
    ;;
esac
echo "opened $1"
echo 0 >>"$notes/ended"
exit 0
EDITOR
chmod +x "$editor"
mkfifo "$notes/hold"

# One look, whatever desktop this machine has: message texts the mouse can select.
env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION QT_STYLE_OVERRIDE=Fusion \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    VANTOREL_HOME="$work/program" QT_QPA_PLATFORM=xcb EDITOR_NOTES="$notes" \
    "$program" </dev/null >>"$work/program.log" 2>&1 &
app=$!
pids+=($app)
main_window() {
    main="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null)"
    [ -n "$main" ] && [ "$main" = "$(active)" ]
}
wait_for "the main window did not come up" main_window
case "$edition" in
    full) title=Vantorel ;;
    *) title="Vantorel Light" ;;
esac

# ---- Opening a file, and what follows ----------------------------------------------
ended_runs() { lines_in "$notes/ended"; }
# Runs the gesture $1 (a function) with the stand-in told $2 and waits until the
# stand-in has been handed a file; $handed is that file.
open_in_editor() {
    local gesture="$1" runs_before
    echo "$2" >"$notes/how"
    runs_before=$(lines_in "$notes/handed")
    "$gesture"
    wait_for "$gesture handed no file to the editor" '[ "$(lines_in "$notes/handed")" -gt "$runs_before" ]'
    handed="$(tail -n1 "$notes/handed")"
}
# Another window of the program's in front of $front, the window the gesture was made in.
told() {
    local w
    w="$(active)" && [ "$w" != "$front" ] && xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -qx "$w"
}
# Nothing came up over $front: it is still in front, and the program shows no other window.
nothing_told() {
    local what="$1" w
    [ "$(active)" = "$front" ] || fail "$what: \"$(active_name)\" came up"
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$main" ] || [ "$w" = "$front" ] || fail "$what: the window \"$(xdotool getwindowname "$w")\" came up"
    done
}
# The message in front says what the editor said, naming the editor and the file.
check_message() {
    local what="$1" message clip expected WINDOW X Y WIDTH HEIGHT SCREEN
    message="$(active)"
    [ "$(xdotool getwindowname "$message")" = "$title" ] \
        || fail "$what: the message's title is \"$(xdotool getwindowname "$message")\", not \"$title\""
    # Its text is selectable: a click on it, then Ctrl+A and Ctrl+C copy it. The text
    # stands right of the icon and above the button, over most of the window.
    eval "$(xdotool getwindowgeometry --shell "$message")"
    xdotool mousemove --window "$message" $((WIDTH * 60 / 100)) $((HEIGHT * 35 / 100)) click 1
    xdotool key --delay 50 ctrl+a ctrl+c
    expected="$(printf 'The program\n%s\nended at once with the error status 1 while opening\n%s\nIt said:\nStandard input is not a terminal\n' \
        "$editor" "$handed")"
    local deadline=$((SECONDS + step_timeout))
    until clip="$(QT_QPA_PLATFORM=xcb "$clipboard_text" 2>/dev/null)"; [[ "$clip" == *"$expected"* ]]; do
        ((SECONDS < deadline)) || fail "$what: the message said"$'\n'"$clip"$'\n'"not"$'\n'"$expected"
        sleep 0.1
    done
    xdotool key --delay 50 Return
    wait_for "$what: the message did not go" '[ "$(active)" = "$front" ]'
}
# The three ways the editor ends, for one gesture made in the window $front.
each_ending() {
    local gesture="$1" ended_before
    echo "-- $gesture: an editor that fails at once"
    ended_before=$(ended_runs)
    open_in_editor "$gesture" fail
    wait_for "$gesture: the editor did not end" '[ "$(ended_runs)" -gt "$ended_before" ]'
    wait_for "$gesture: no message came up after the editor failed at once" told
    check_message "$gesture"

    echo "-- $gesture: an editor that succeeds"
    ended_before=$(ended_runs)
    open_in_editor "$gesture" succeed
    wait_for "$gesture: the editor did not end" '[ "$(ended_runs)" -gt "$ended_before" ]'
    sleep 1
    nothing_told "$gesture: after the editor's status 0"

    echo "-- $gesture: an editor that runs on and then fails"
    ended_before=$(ended_runs)
    open_in_editor "$gesture" run-on
    sleep 6 # past the first seconds, in which a failure is told
    [ "$(ended_runs)" -eq "$ended_before" ] || fail "$gesture: the editor did not run on"
    nothing_told "$gesture: while the editor runs"
    echo >"$notes/hold"
    wait_for "$gesture: the editor did not end once let go" '[ "$(ended_runs)" -gt "$ended_before" ]'
    sleep 1
    nothing_told "$gesture: after the editor ran on and failed"
}

# The full edition's Edit > Edit eng/wag file, on the engine list's current line.
edit_unit_file() {
    xdotool key --delay 50 alt+e
    sleep 0.3
    xdotool key --delay 50 f
}
# Ctrl+click in the consist chooser's list, on the chosen consist.
chooser=
chooser_window() { chooser="$(active)"; [ -n "$chooser" ] && [ "$chooser" != "$main" ]; }
open_chooser() {
    # Consists > Load: the first item of the first menu (the light edition's captions
    # have no access keys, and are in the user's language).
    xdotool mousemove --window "$main" 12 8 click 1
    sleep 0.3
    xdotool key --delay 50 Down Return
    wait_for "the consist chooser did not come up" chooser_window
}
ctrl_click_consist() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$chooser")"
    # The list fills the top and left of the window; its middle, wherever the window
    # and however large its letters.
    xdotool mousemove --window "$chooser" $((WIDTH * 45 / 100)) $((HEIGHT * 30 / 100)) \
        keydown ctrl click 1 keyup ctrl
}

if [ "$edition" = full ]; then
    front="$main"
    xdotool key --delay 50 Down # the engine list has the focus: a current line
    each_ending edit_unit_file
    case "$handed" in "$work/MSTS/TRAINS/TRAINSET/"*.[eE][nN][gG]) ;; *) fail "the editor was handed $handed, not an engine file" ;; esac
fi
open_chooser
front="$chooser"
xdotool key --delay 50 Down # its list has the focus: a chosen consist
each_ending ctrl_click_consist
case "$handed" in "$work/MSTS/TRAINS/CONSISTS/"*.[cC][oO][nN]) ;; *) fail "the editor was handed $handed, not a consist file" ;; esac
xdotool key --delay 50 Escape
echo "the $edition edition with an editor of the user's: told when it failed at once, with what it said; not told when it succeeded or ran on"
exit 0
