#!/usr/bin/env bash
# The program under a headless X server, as a desktop starts it: its window comes up, and Alt+E,
# the exit button's key, ends it with status 0 and without a word on its output. The package's
# autopkgtest (debian/tests/control) runs this against the installed program; the package test
# against the one it unpacks.
#   opens_window_test.sh PROGRAM
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
# shellcheck source=SCRIPTDIR/../shell/started.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell/started.sh"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
fail() { echo "FAIL: $*" >&2; exit 1; }
begin_scratch

Xvfb -noreset -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" \
    >/dev/null 2>&1 &
pids+=($!)
display=":$(first_line "$scratch/display")"

# A fresh home and runtime folder, so that what it would print about either is seen.
mkdir -m 700 "$scratch/home" "$scratch/runtime"
env -i PATH="$PATH" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" DISPLAY="$display" \
    LANG=C.UTF-8 "$program" </dev/null >"$scratch/output" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# Its window, once mapped; a program that ends before it shows one fails here.
export DISPLAY="$display"
window=
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -n 1) || true
    [ -z "$window" ] || break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || fail "no window came up; the program printed: $(cat "$scratch/output")"
echo "ok: window $window is shown: $(xdotool getwindowname "$window")"

# Alt+E to the window that has the keyboard; pressed again while the program still runs, in
# case the first came before the window had taken the keyboard.
for _ in $(seq 30); do
    kill -0 "$program_pid" 2>/dev/null || break
    xdotool key alt+e
    sleep 1
done
status=0
kill -0 "$program_pid" 2>/dev/null && fail "Alt+E did not end the program"
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$scratch/output")"
[ ! -s "$scratch/output" ] || fail "the program printed: $(cat "$scratch/output")"
echo "ok: Alt+E ended it with status 0, and it printed nothing"
