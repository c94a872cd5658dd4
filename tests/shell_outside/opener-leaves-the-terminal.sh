#!/usr/bin/env bash
# One edition of the real program, started from a shell in a terminal (a pseudo-terminal
# that script opens), on an X server of its own: F1 hands the help page to a stand-in
# for the desktop's opener, first on the search path, which, as a text browser it falls
# back to does, draws on the terminal and reads the keys typed there through /dev/tty,
# its input and any channel of its that is a terminal, noting every line it gets. After
# the program ends, the shell reads what the user types in that terminal: it must get
# every line, and the opener, still running, none; nothing it wrote shows there.
#
# usage: opener-leaves-the-terminal.sh PROGRAM MSTSGEN full|light
# Exit 77 (skipped) when no X server can be started here or no script command is there.
set -uo pipefail

program="$1"; mstsgen="$2"; edition="$3"
step_timeout=30

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../first_start/desktop.sh"
command -v script >/dev/null || skip "no script command to start the program in a terminal"
start_desktop
# The stand-in, in a session of its own, is let go and then ended with the test.
let_go_opener() {
    if [ -p "$work/opener/hold" ]; then
        exec 9<>"$work/opener/hold"
        printf '\n' >&9
        exec 9>&-
    fi
    local pid
    if [ -s "$work/opener/runs" ]; then
        read -r pid _ <"$work/opener/runs"
        sleep 0.2
        kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null # it leads a group of its own
    fi
}
trap 'let_go_opener; cleanup' EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- terminal:" >&2; tail -20 "$work/terminal.log" >&2
    exit 1
}
gone() { [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }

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
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
notes=${XDG_OPENER_NOTES:?}
read -r pid _ </proc/$$/stat
printf '%s\n' "$pid" >>"$notes/runs"
# As a text browser does: it draws on the terminal and reads the keys typed there,
# through /dev/tty when it can open it and through any channel of its that is a terminal.
keys() { while IFS= read -r line; do printf '%s\n' "$line" >>"$notes/input"; done; }
if (: </dev/tty) 2>/dev/null; then
    echo "opener drawing on /dev/tty" >/dev/tty
    keys </dev/tty &
fi
[ -t 1 ] && { keys <&1 & }
[ -t 2 ] && { keys <&2 & }
echo "opener drawing on its output"
echo "opener drawing on its error output" >&2
keys
echo "end of input" >>"$notes/ended"
read -r _ <"$notes/hold"
OPENER
chmod +x "$work/bin/xdg-open"
mkfifo "$work/opener/hold"

# The shell in the terminal runs the program in the foreground, then reads the lines
# the user types, as an interactive shell would.
cat >"$work/session.sh" <<'SESSION'
echo $$ >"$WORK/shell"
"$PROGRAM"
echo "$?" >"$WORK/program-ended"
while IFS= read -r line; do
    printf '%s\n' "$line" >>"$WORK/shell-got"
done
SESSION
# What is typed in the terminal; held open so the terminal never sees its end.
mkfifo "$work/keyboard"
exec 8<>"$work/keyboard"
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION --default-signal=INT,QUIT \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    VANTOREL_HOME="$work/program" PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb XDG_OPENER_NOTES="$work/opener" \
    WORK="$work" PROGRAM="$program" \
    script -qec "sh '$work/session.sh'" /dev/null <&8 >"$work/terminal.log" 2>&1 &
pids+=($!)
wait_for "the shell did not start" '[ -s "$work/shell" ]'
shell="$(cat "$work/shell")"
wait_for "the program did not start" 'app="$(pgrep -P "$shell" | head -n1)"; [ -n "$app" ]'
[ "$(ps -o tty= -p "$app" | tr -d ' ')" != "?" ] || fail "the program has no terminal"
main_window() {
    main="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null)"
    [ -n "$main" ] && [ "$main" = "$(xdotool getactivewindow 2>/dev/null)" ]
}
wait_for "the main window did not come up" main_window

xdotool key --delay 50 F1
wait_for "F1 did not hand anything to the opener" '[ "$(lines_in "$work/opener/runs")" -gt 0 ]'
read -r opener <"$work/opener/runs"
sleep 0.5
xdotool key --delay 50 alt+F4
wait_for "the program did not end" '[ -s "$work/program-ended" ]'
gone "$opener" && fail "the opener ended with the program"

# The user types six lines in the terminal, one after the other.
typed=("ls" "cd /tmp" "echo one" "make" "git status" "exit")
for line in "${typed[@]}"; do
    printf '%s\n' "$line" >&8
    sleep 0.3
done
deadline=$((SECONDS + 10))
until [ "$(lines_in "$work/shell-got")" -ge "${#typed[@]}" ]; do
    ((SECONDS < deadline)) \
        || fail "the shell got $(lines_in "$work/shell-got") of ${#typed[@]} lines typed; the opener read $(lines_in "$work/opener/input")"
    sleep 0.1
done
[ "$(cat "$work/shell-got")" = "$(printf '%s\n' "${typed[@]}")" ] \
    || fail "the shell got other lines: $(cat "$work/shell-got")"
[ "$(lines_in "$work/opener/input")" -eq 0 ] || fail "the opener read: $(cat "$work/opener/input")"
grep -q "end of input" "$work/opener/ended" 2>/dev/null || fail "the opener had input to wait for"
grep -q "opener drawing" "$work/terminal.log" && fail "the opener wrote on the terminal"
echo "the $edition edition, started from a shell in a terminal: the shell got every line typed after it ended; the opener read none and showed nothing there"
exit 0
