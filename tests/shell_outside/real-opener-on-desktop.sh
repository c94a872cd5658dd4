#!/usr/bin/env bash
# This system's own opener (xdg-open), started by one edition of the real program that
# was itself started from a terminal, on an X server of its own: the handler for the
# help page is marked to run in a terminal, as text editors without a window are. The
# opener must start it in a terminal window of its own, not in the program's terminal
# (where it would share the program's Ctrl+C). The handler and the terminal window are
# stand-ins that only note how they were started.
#
# usage: real-opener-on-desktop.sh PROGRAM MSTSGEN full|light
# Exit 77 (skipped) when no X server can be started here, or this system has no opener
# or no way to give the program a terminal.
set -uo pipefail

program="$1"; mstsgen="$2"; edition="$3"
step_timeout=30

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../first_start/desktop.sh"
command -v xdg-open >/dev/null || skip "this system has no xdg-open"
command -v script >/dev/null || skip "no script command to start the program in a terminal"
start_desktop

fail() {
    echo "FAIL: $*" >&2
    echo "--- notes:" >&2; cat "$work/notes" >&2 2>/dev/null
    echo "--- program output:" >&2; tail -20 "$work/program.log" >&2
    exit 1
}

mkdir -p "$work/program" "$work/config/Vantorel Light" "$work/data/applications" "$work/bin" "$work/home"
"$mstsgen" --out "$work/MSTS" --engines 3 --wagons 4 --seed 5 --program-folder "$work/program" \
    >"$work/mstsgen.log" 2>&1 || { cat "$work/mstsgen.log"; fail "mstsgen failed"; }
cat >"$work/config/Vantorel Light/Vantorel Light.conf" <<CONF
[Paths]
Program%20Path=$work/MSTS
Consists%20Path=$work/MSTS/TRAINS/CONSISTS
Trainset%20Path=$work/MSTS/TRAINS/TRAINSET
Sound%20Path=$work/MSTS/SOUND
Editor%20Path=$(command -v xdg-open)
CONF
# The handler for HTML pages, marked to run in a terminal, and the terminal window.
cat >"$work/bin/page-reader" <<'READER'
#!/bin/sh
echo "the handler ran in the program's terminal: $*" >>"$VANTOREL_TEST_NOTES"
READER
cat >"$work/bin/x-terminal-emulator" <<'TERMINAL'
#!/bin/sh
echo "a terminal window: $*" >>"$VANTOREL_TEST_NOTES"
TERMINAL
chmod +x "$work/bin/page-reader" "$work/bin/x-terminal-emulator"
cat >"$work/data/applications/page-reader.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Page reader
Exec=page-reader %f
Terminal=true
MimeType=text/html;
ENTRY
printf '[Default Applications]\ntext/html=page-reader.desktop\n' >"$work/config/mimeapps.list"

# Started from a terminal: the program's own terminal (a pseudo-terminal script opens).
# No desktop named, so the opener looks for the handler itself.
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID -u BROWSER \
    --default-signal=INT,QUIT \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_DATA_DIRS=/usr/share \
    VANTOREL_HOME="$work/program" PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb \
    VANTOREL_TEST_NOTES="$work/notes" \
    script -qec "echo \$\$ >'$work/pid'; exec '$program'" /dev/null </dev/null >"$work/program.log" 2>&1 &
pids+=($!)
wait_for "the program did not start" '[ -s "$work/pid" ]'
app="$(cat "$work/pid")"
main_window() {
    main="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null)"
    [ -n "$main" ] && [ "$main" = "$(xdotool getactivewindow 2>/dev/null)" ]
}
wait_for "the main window did not come up" main_window
[ "$(ps -o tty= -p "$app" | tr -d ' ')" != "?" ] || fail "the program has no terminal"

xdotool key --delay 50 F1
wait_for "the opener started nothing" '[ -s "$work/notes" ]'
sleep 1
grep -q "^a terminal window: -e .*/page-reader .*/Vantorel\( Light\)\? help\.html$" "$work/notes" \
    || fail "the handler was not started in a terminal window of its own"
grep -q "program's terminal" "$work/notes" && fail "the handler ran in the program's terminal"
[ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] || fail "a message came up although the page was opened"
kill "$app"
echo "the $edition edition, started from a terminal: this system's opener started a terminal handler in a terminal window of its own"
exit 0
