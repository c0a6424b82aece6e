# What the end-to-end test scripts that start servers of their own share. Sourced, it gives
# skip and the checks for Python's AT-SPI bindings; begin_scratch makes the script's scratch
# folder and has everything the script records in pids stopped, last started first, and the
# folder removed when the script ends; first_line waits for what a server writes at start.
# shellcheck shell=bash

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

need_python_atspi() {
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
        skip "Python's AT-SPI bindings are not installed (python3-gi, gir1.2-atspi-2.0)"
}

begin_scratch() {
    scratch=$(mktemp -d)
    pids=()
    trap stop_started EXIT
}

# Stops only what this script started, by the ids it recorded.
# shellcheck disable=SC2317 # run by the trap
stop_started() {
    local pid i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}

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
