#!/usr/bin/env bash
# The practice window's accessibility tree as a screen reader reads it over AT-SPI: the program
# under its own Xvfb, on a private session bus that starts the accessibility bus on demand, with
# Qt's AT-SPI bridge switched on. See atspi_check.py for what is checked.
#   atspi_test.sh PROGRAM
# Exit status 77 (skipped) when Xvfb, dbus-daemon or Python's AT-SPI bindings are missing.
set -euo pipefail
program=$1
here=$(dirname "${BASH_SOURCE[0]}")
python=/usr/bin/python3

skip() { echo "SKIP: $*" >&2; exit 77; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed (xvfb)"
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (dbus)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "the accessibility bus is not installed (at-spi2-core)"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "Python's AT-SPI bindings are not installed (python3-gi, gir1.2-atspi-2.0)"

scratch=$(mktemp -d)
pids=()
# Stops only what this script started, the program first, by the ids it recorded.
# shellcheck disable=SC2317 # run by the trap
stop() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap stop EXIT

# The first line written to a file, once there is one.
first_line() {
    local line
    for _ in $(seq 100); do
        if [ -s "$1" ] && read -r line <"$1"; then
            echo "$line"
            return 0
        fi
        sleep 0.1
    done
    echo "FAIL: nothing was written to $1" >&2
    return 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
display=$(first_line "$scratch/display")

# The services it starts on demand write to its output; they end when it does.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$scratch/bus" \
    >"$scratch/dbus.log" 2>&1 &
pids+=($!)
bus=$(first_line "$scratch/bus")

export DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$scratch"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset AT_SPI_BUS_ADDRESS
"$program" 2>"$scratch/program.log" &
pids+=($!)

status=0
"$python" "$here/atspi_check.py" || status=$?
if [ "$status" -ne 0 ] && [ -s "$scratch/program.log" ]; then
    echo "the program printed:" >&2
    cat "$scratch/program.log" >&2
fi
exit "$status"
