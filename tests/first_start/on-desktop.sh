#!/usr/bin/env bash
# Runs a test program on a desktop of its own: usage: on-desktop.sh PROGRAM [ARGS...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop.sh"
start_desktop
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    QT_QPA_PLATFORM=xcb "$@" &
test_pid=$!
pids+=($test_pid)
wait "$test_pid"
