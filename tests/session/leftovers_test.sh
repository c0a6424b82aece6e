#!/usr/bin/env bash
# Under a bare X server with no session bus set (a kiosk, a plain Xvfb), the program starts no
# bus and writes no file: after it has run, its fresh HOME and runtime folder are empty and no
# process it started is left. A bus that dbus-launch started for the display earlier and that
# still runs is found and used, as a screen reader would need.
#   leftovers_test.sh PROGRAM
# Exits 77 (skipped) when Xvfb, dbus-launch or dbus-send is missing.
set -euo pipefail
program=$1
scratch=$(mktemp -d)
pids=()
clean_up() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap clean_up EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb dbus-launch dbus-send fc-list; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

Xvfb -noreset -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
display=":$(cat "$scratch/display")"
[ "$display" != ":" ] || fail "Xvfb did not start"

# Every process the program starts inherits this mark in its environment.
mark="RIDERAR_LEFTOVER_MARK=$$-$RANDOM"
marked_processes() {
    grep -lsxzF "$mark" /proc/[0-9]*/environ | cut -d/ -f3 || true
}

# run NAME HOME [VARIABLE=VALUE...]: the program for three seconds, then ended as a session ends
# it; it must have run and printed nothing.
run() {
    local name=$1 home=$2
    shift 2
    local status=0
    env -i PATH="$PATH" HOME="$home" DISPLAY="$display" "$mark" "$@" \
        timeout 3 "$program" </dev/null >/dev/null 2>"$scratch/stderr" || status=$?
    [ "$status" -eq 124 ] || fail "$name: status $status: $(cat "$scratch/stderr")"
    [ ! -s "$scratch/stderr" ] || fail "$name: it printed: $(cat "$scratch/stderr")"
}

# nothing_left NAME FOLDER...: the folders hold nothing but fontconfig's own cache (see below)
# and no marked process runs.
nothing_left() {
    local name=$1 folder left
    shift
    for folder in "$@"; do
        left=$(find "$folder" -mindepth 1 | sort | comm -13 "$scratch/fontconfig-files" -)
        [ -z "$left" ] || fail "$name: files were written: $left"
    done
    sleep 0.5 # a daemon started in the background may still be on its way
    left=$(marked_processes)
    [ -z "$left" ] || fail "$name: still running: $(ps -o pid,args -p "$(paste -sd, <<<"$left")")"
    echo "ok: $name: nothing written, nothing left running"
}

home="$scratch/home" runtime="$scratch/runtime"
mkdir -m 700 "$home" "$runtime"
# Where the system's font cache is older than a font folder (a font package installed after it was
# built), fontconfig keeps a cache of its own under HOME for any program that lists the fonts.
# fc-list writes that first, so that only what the program itself writes is counted.
env -i PATH="$PATH" HOME="$home" fc-list >/dev/null
find "$home" -mindepth 1 | sort >"$scratch/fontconfig-files"
run "no bus, a runtime folder" "$home" XDG_RUNTIME_DIR="$runtime"
nothing_left "no bus, a runtime folder" "$home" "$runtime"
run "no bus, no runtime folder" "$home"
nothing_left "no bus, no runtime folder" "$home"

# A bus that dbus-launch started for this display and recorded under HOME, as libdbus does.
machine_id=$(cat /etc/machine-id 2>/dev/null || cat /var/lib/dbus/machine-id)
env -i PATH="$PATH" HOME="$home" DISPLAY="$display" \
    dbus-launch --autolaunch="$machine_id" --close-stderr >"$scratch/bus" </dev/null
bus_pid=$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' "$scratch/bus")
bus_address=$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' "$scratch/bus")
if [ -z "$bus_pid" ] || [ -z "$bus_address" ]; then
    fail "dbus-launch started no bus: $(cat "$scratch/bus")"
fi
pids+=("$bus_pid")
env -i PATH="$PATH" HOME="$home" DISPLAY="$display" "$mark" XDG_RUNTIME_DIR="$runtime" \
    "$program" </dev/null >/dev/null 2>"$scratch/stderr" &
program_pid=$!
pids+=("$program_pid")
# The program's connection on the bus, once there is one.
bus_call() {
    dbus-send --bus="$bus_address" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus "org.freedesktop.DBus.$1" ${2:+"string:$2"} 2>/dev/null || true
}
connected=no
for _ in $(seq 100); do
    for name in $(bus_call ListNames | grep -o '":[0-9.]*"' | tr -d '"'); do
        if bus_call GetConnectionUnixProcessID "$name" | grep -qw "uint32 $program_pid"; then
            connected=yes
        fi
    done
    [ "$connected" == no ] || break
    sleep 0.1
done
[ "$connected" == yes ] || fail "the program did not connect to the running bus $bus_address"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
[ ! -s "$scratch/stderr" ] || fail "with a running bus, it printed: $(cat "$scratch/stderr")"
echo "ok: a bus started for the display earlier is found and used"
