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

# shellcheck source=SCRIPTDIR/../shell/started.sh
source "$here/../shell/started.sh"
command -v Xvfb >/dev/null || skip "Xvfb is not installed (xvfb)"
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (dbus)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "the accessibility bus is not installed (at-spi2-core)"
need_python_atspi

begin_scratch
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
