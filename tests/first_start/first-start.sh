#!/usr/bin/env bash
# The first start of one edition as a new user meets it: on an X server of its own
# with a small window manager, on a fresh synthetic installation, with a fresh program
# folder and configuration folder. Every start-up question must come up in front, with
# the keyboard focus and its whole frame on the screen; it is answered with keys typed
# into whatever window has the focus, as a user would.
#
# usage: first-start.sh PROGRAM MSTSGEN full|light [fifo-settings]
# fifo-settings (light edition): a FIFO lies where its settings file belongs; the
# program must say so once and still start, asking everything.
# Exit 77 (skipped) only when no X server can be started here.
set -uo pipefail

program="$1"; mstsgen="$2"; edition="$3"; variant="${4:-}"
step_timeout=30

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop.sh"
start_desktop

# ---- Looking at the screen ---------------------------------------------------------
fail() { echo "FAIL: $*" >&2; describe_screen >&2; exit 1; }
window_name() { xdotool getwindowname "$1" 2>/dev/null; }
stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/,//g'; }
describe_screen() {
    echo "--- windows, bottom to top:"
    local w
    for w in $(stacking); do echo "  $w '$(window_name "$w")'"; done
    w="$(xdotool getactivewindow 2>/dev/null)" && echo "--- active: $w '$(window_name "$w")'"
    echo "--- program output:"; cat "$work/program.log" 2>/dev/null | tail -20
}
# The frame of a window (title bar included) as "left top right bottom"; xwininfo
# gives the window's own place (xdotool adds the frame to it under some managers).
frame_of() {
    local w="$1" info x y width height extents l r t b
    info="$(xwininfo -id "$w" 2>/dev/null)"
    x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    width="$(sed -n 's/^ *Width: *//p' <<<"$info")"
    height="$(sed -n 's/^ *Height: *//p' <<<"$info")"
    extents="$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)"
    read -r l r t b <<<"${extents:-0 0 0 0}"
    echo "$((x - l)) $((y - t)) $((x + width + r)) $((y + height + b))"
}

# Waits for a window titled $1 to be the active one, on top of every other window of
# the screen, with its whole frame on the screen; prints its id.
expect_front() {
    local title="$1" w top frame
    local deadline=$((SECONDS + step_timeout))
    while ((SECONDS < deadline)); do
        kill -0 "$app" 2>/dev/null || fail "the program ended while waiting for \"$title\""
        w="$(xdotool getactivewindow 2>/dev/null)"
        if [ -n "$w" ] && [ "$(window_name "$w")" = "$title" ] \
            && ! xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q SPLASH; then
            top="$(stacking | awk '{print $NF}')"
            if [ -n "$top" ] && [ $((top)) -eq $((w)) ]; then
                read -r left up right down <<<"$(frame_of "$w")"
                if ((left < 0 || up < 0 || right > 1280 || down > 1024)); then
                    fail "\"$title\" opened with its frame off the screen: $left,$up - $right,$down"
                fi
                sleep 0.3 # let it take the keys it is about to get
                echo "$w"
                return 0
            fi
        fi
        sleep 0.2
    done
    fail "\"$title\" did not come up in front with the keyboard focus"
}
type_text() { xdotool type --delay 10 -- "$1"; }
key() { xdotool key --delay 50 "$@"; }

# ---- What the program sees ---------------------------------------------------------
"$mstsgen" --out "$work/MSTS" --engines 12 --wagons 20 --seed 7 --faults >"$work/mstsgen.log" 2>&1 \
    || { cat "$work/mstsgen.log"; fail "mstsgen failed"; }
mkdir -p "$work/program" "$work/config" "$work/bin" "$work/home"
# The editor Wordpad stands for: any program will do, it is only stored.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# ---- The first start ---------------------------------------------------------------
if [ "$variant" = fifo-settings ]; then
    mkdir -p "$work/config/Vantorel Light"
    mkfifo "$work/config/Vantorel Light/Vantorel Light.conf"
fi
env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    VANTOREL_HOME="$work/program" PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb \
    "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)

if [ "$edition" = light ]; then title="Vantorel Light"; else title="Vantorel"; fi
if [ "$variant" = fifo-settings ]; then
    # Said once, before anything else: the settings file cannot be used.
    expect_front "$title" >/dev/null
    key Return
fi

# The MSTS folder: typed into the folder box, which has the focus; Enter is Set. A
# folder without TRAINS/TRAINSET first: the error comes in front, then the dialog again.
# The text editor: the focus is on "Wordpad"; Space ticks it. The light edition asks for
# it within each pass of the folder loop, before the folder is tested.
answer_folder() {
    expect_front "MSTS path" >/dev/null
    key ctrl+a
    type_text "$1"
    key Return
}
answer_editor() {
    expect_front "Default Editor" >/dev/null
    key space
}
answer_folder "$work/program"
[ "$edition" = light ] && answer_editor
expect_front "ERROR" >/dev/null
key Return
answer_folder "$work/MSTS"
if [ "$edition" = full ]; then
    answer_editor
    # The shape viewer question: Tab to "No", Space ticks it.
    expect_front "SFV" >/dev/null
    key Tab space
fi
# The scan found the broken units and asks whether to keep the report: Yes.
expect_front "$title" >/dev/null
key Return

# The main window, alone, in front.
deadline=$((SECONDS + step_timeout))
while ((SECONDS < deadline)); do
    main="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1)"
    [ -n "$main" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && break
    main=""
    sleep 0.2
done
[ -n "$main" ] || fail "the main window did not come up after the start-up questions"
read -r left up right down <<<"$(frame_of "$main")"
((left >= 0 && up >= 0)) || fail "the main window's frame starts off the screen: $left,$up"

# What was answered is stored where the next start finds it.
if [ "$variant" = fifo-settings ]; then
    [ -p "$work/config/Vantorel Light/Vantorel Light.conf" ] || fail "the FIFO in place of the settings file was replaced"
elif [ "$edition" = light ]; then
    conf="$work/config/Vantorel Light/Vantorel Light.conf"
    grep -q "MSTS" "$conf" 2>/dev/null || fail "the MSTS folder was not stored in $conf"
else
    grep -q "$work/MSTS" "$work/program/settings.bin" 2>/dev/null || fail "the MSTS folder was not stored in settings.bin"
    grep -q "NO" "$work/program/settings.bin" || fail "the viewer answer was not stored"
fi
[ -f "$work/program/Reports/StartErrors.txt" ] || fail "the start-up error report was not kept"
echo "first start of $edition edition: every question came up in front with the focus"
exit 0
