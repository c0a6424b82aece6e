#!/usr/bin/env bash
# Nothing on disk or on a socket can hang the start, start a program or write a file: with a
# record of dbus-launch's under HOME, a runtime folder's bus or DBUS_SESSION_BUS_ADDRESS set to
# something hostile, the window shows within a few seconds, at most one line is printed, nothing
# is written to HOME or the runtime folder, and no process the program started is left.
#   hostile_start_test.sh PROGRAM
# Exits 77 (skipped) when Xvfb, xdotool, dbus-launch or python3 is missing.
set -euo pipefail
program=$1
# shellcheck source=SCRIPTDIR/../shell/started.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell/started.sh"
for tool in Xvfb xdotool dbus-launch fc-list /usr/bin/python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
begin_scratch
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

Xvfb -noreset -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
display=":$(first_line "$scratch/display")"
machine_id=$(cat /etc/machine-id 2>/dev/null || cat /var/lib/dbus/machine-id)
record_name="$machine_id-${display#:}"

# A Unix socket that takes connections and never answers, owned by this user.
silent_socket() {
    /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(8)
held = []
while True:
    held.append(s.accept()[0])
' "$1" &
    pids+=($!)
    for _ in $(seq 50); do [ -S "$1" ] && return 0; sleep 0.1; done
    fail "no socket at $1"
}

# Every process the program starts inherits this mark in its environment.
mark="RIDERAR_LEFTOVER_MARK=$$-$RANDOM"
marked_processes() {
    grep -lsxzF "$mark" /proc/[0-9]*/environ | cut -d/ -f3 || true
}

# case_ NAME [VARIABLE=VALUE...]: the program with the HOME and runtime folder that setup made
# and the caller filled; it must show its window within 3 seconds and print at most one line;
# then nothing new may be in either folder and nothing it started may run.
case_() {
    local name=$1
    shift
    local home="$scratch/home" runtime="$scratch/runtime"
    (cd "$scratch" && find home runtime | sort) >"$scratch/before"
    env -i PATH="$PATH" HOME="$home" DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" "$mark" "$@" \
        timeout 6 "$program" </dev/null >/dev/null 2>"$scratch/stderr" &
    local program_pid=$! started=$EPOCHREALTIME window= shown
    for _ in $(seq 30); do
        window=$(DISPLAY="$display" xdotool search --onlyvisible --name Riderar 2>/dev/null || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "$name: no window within 3 s: $(cat "$scratch/stderr")"
    shown=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    wait "$program_pid" || true
    [ "$(wc -l <"$scratch/stderr")" -le 1 ] || fail "$name: it printed: $(cat "$scratch/stderr")"
    (cd "$scratch" && find home runtime | sort) >"$scratch/after"
    written=$(comm -13 "$scratch/before" "$scratch/after")
    [ -z "$written" ] || fail "$name: files were written: $written"
    sleep 0.5 # a daemon started in the background may still be on its way
    left=$(marked_processes)
    [ -z "$left" ] || fail "$name: still running: $(ps -o pid,args -p "$(paste -sd, <<<"$left")")"
    [ ! -e "$scratch/ran" ] || fail "$name: a command of the record ran"
    echo "ok: $name: the window after $shown s, $(wc -l <"$scratch/stderr") line(s) printed, nothing written or left"
}

# A fresh HOME, with the folder of dbus-launch's records, and runtime folder. Where the system's
# font cache is older than a font folder (a font package installed after it was built), fontconfig
# keeps a cache of its own under HOME for any program that lists the fonts; fc-list writes that
# first, so that only what the program itself writes is counted.
setup() {
    rm -rf "$scratch/home" "$scratch/runtime"
    mkdir -m 700 -p "$scratch/home/.dbus/session-bus" "$scratch/runtime"
    env -i PATH="$PATH" HOME="$scratch/home" fc-list >/dev/null
}
record="$scratch/home/.dbus/session-bus/$record_name"

setup
mkfifo "$record"
case_ "the record is a FIFO"

setup
printf 'DBUS_SESSION_BUS_ADDRESS=autolaunch:\nDBUS_SESSION_BUS_PID=%s\n' $$ >"$record"
case_ "the record names autolaunch: with a live process"

setup
printf "DBUS_SESSION_BUS_ADDRESS='unixexec:path=/bin/sh,argv1=-c,argv2=touch%%20%s/ran'\nDBUS_SESSION_BUS_PID=%s\n" \
    "$scratch" $$ >"$record"
case_ "the record runs a command (unixexec:)"

setup
printf 'DBUS_SESSION_BUS_ADDRESS=tcp:host=127.0.0.1,port=9\nDBUS_SESSION_BUS_PID=%s\n' $$ >"$record"
case_ "the record names a TCP bus"

setup
truncate -s 100M "$record"
case_ "the record is 100 MB"

# A real bus, recorded with a process that is not its daemon.
env -i PATH="$PATH" HOME="$scratch" DISPLAY="$display" \
    dbus-launch --close-stderr >"$scratch/bus" </dev/null
bus_pid=$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' "$scratch/bus")
bus_address=$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' "$scratch/bus")
[ -n "$bus_pid" ] && [ -n "$bus_address" ] || fail "dbus-launch started no bus"
pids+=("$bus_pid")
for pid in 1 4294967297; do
    setup
    printf 'DBUS_SESSION_BUS_ADDRESS=%s\nDBUS_SESSION_BUS_PID=%s\n' "$bus_address" "$pid" >"$record"
    case_ "the record's process is $pid, not its bus"
done

setup
silent_socket "$scratch/silent"
printf 'DBUS_SESSION_BUS_ADDRESS=unix:path=%s\nDBUS_SESSION_BUS_PID=%s\n' "$scratch/silent" \
    "${pids[-1]}" >"$record"
case_ "the record's socket takes connections and never answers"
case_ "DBUS_SESSION_BUS_ADDRESS takes connections and never answers" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/silent"

# The runtime folder's bus belongs to another user: only root, or a user who may use sudo
# without a password, can make one.
setup
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
if "${as_root[@]}" true 2>/dev/null; then
    silent_socket "$scratch/runtime/bus"
    "${as_root[@]}" chown nobody "$scratch/runtime/bus"
    case_ "the runtime folder's bus is another user's socket"
    "${as_root[@]}" chown "$(id -u)" "$scratch/runtime/bus"
else
    echo "skipped: the runtime folder's bus of another user (needs root or sudo -n)"
fi
