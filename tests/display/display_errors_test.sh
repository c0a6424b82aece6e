#!/usr/bin/env bash
# The program without a display it can reach: at start-up, and when its X server or its Wayland
# compositor goes away under it. Each case must end with status 1 and exactly one line on
# standard error, naming the display and the variable to set; nothing else, no core dump.
#   display_errors_test.sh PROGRAM startup|x11|wayland
# startup needs nothing; x11 needs Xvfb and xdotool; wayland needs sway and swaymsg, and as root
# runs sway as nobody (or RIDERAR_WAYLAND_USER). Exits 77 (skipped) when a tool is missing.
set -euo pipefail
program=$1
mode=$2
scratch=$(mktemp -d)
chmod 711 "$scratch" # sway may run as another user and must reach its own folder inside
pids=()
clean_up() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap clean_up EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
}

mkdir -m 700 "$scratch/runtime"
# Only what each case sets: no display, platform or session of the caller's. A runtime folder
# unless the first argument is --no-runtime-dir.
client() {
    local kept=("XDG_RUNTIME_DIR=$scratch/runtime") name
    if [ "${1:-}" == --no-runtime-dir ]; then
        kept=()
        shift
    fi
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [ -z "${!name:-}" ] || kept+=("$name=${!name}")
    done
    env -i PATH="$PATH" HOME="$scratch" "${kept[@]}" "$@"
}

# The status and the standard error of a run that has ended, against the expected line.
check_ending() {
    local name=$1 status=$2 expected=$3
    local stderr
    stderr=$(cat "$scratch/stderr")
    [ "$status" -eq 1 ] || fail "$name: status $status, not 1; it printed: $stderr"
    printf '%s\n' "$expected" | cmp -s - "$scratch/stderr" ||
        fail "$name: printed"$'\n'"$stderr"$'\n'"instead of"$'\n'"$expected"
    echo "ok: $name: $stderr"
}

check_start() {
    local name=$1 expected=$2
    shift 2
    local status=0
    client "$@" timeout 20 "$program" </dev/null >/dev/null 2>"$scratch/stderr" || status=$?
    check_ending "$name" "$status" "$expected"
}

# A display number that no X server answers on.
silent_display() {
    local number
    for number in $(seq 87 199); do
        if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
            echo ":$number"
            return
        fi
    done
    fail "no free display number"
}

# Starts the program in the background with its standard error kept; sets program_pid.
start_program() {
    client "$@" "$program" </dev/null >/dev/null 2>"$scratch/stderr" &
    program_pid=$!
    pids+=("$program_pid")
}

wait_for() {
    local what=$1
    shift
    local tries
    for tries in $(seq 300); do
        "$@" >/dev/null 2>&1 && return 0
        kill -0 "$program_pid" 2>/dev/null ||
            fail "the program ended before $what: $(cat "$scratch/stderr")"
        sleep 0.1
    done
    fail "no $what in 30 s"
}

# The program's own status, in ending_status, once its display is gone; it must end by itself.
wait_for_ending() {
    local tries
    for tries in $(seq 300); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$program_pid" 2>/dev/null || fail "the program still runs 30 s after its display went"
    ending_status=0
    wait "$program_pid" || ending_status=$?
}

# True once sway, whose runtime folder is $1, shows the program's window.
sway_shows_program() {
    local ipc
    ipc=$(find "$1" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
    [ -n "$ipc" ] && swaymsg -s "$ipc" -t get_tree | grep -q "\"app_id\": \"$RIDERAR_APP_ID\""
}

startup_cases() {
    local nowhere locale
    nowhere=$(silent_display)
    # Whatever the locale: Qt 6.5 and later would add a warning of their own where it is not
    # UTF-8, or names one that is not installed.
    for locale in "" LANG=C LC_ALL=C LC_ALL=POSIX LC_CTYPE=C LANG=C.UTF-8 LANG=de_DE.ISO-8859-1 \
        LC_ALL=zz_ZZ; do
        check_start "no display${locale:+, $locale}" \
            "riderar-typing: no display to open the window on; set DISPLAY for X11 or WAYLAND_DISPLAY for Wayland" \
            ${locale:+"$locale"}
    done
    check_start "DISPLAY with nothing on it" \
        "riderar-typing: cannot connect to the X11 display \"$nowhere\"; set DISPLAY to a running X server" \
        DISPLAY="$nowhere"
    check_start "Wayland with no compositor" \
        "riderar-typing: cannot connect to the Wayland display \"wayland-7\"; set WAYLAND_DISPLAY to a running Wayland compositor" \
        QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-7
    check_start "WAYLAND_DISPLAY with nothing on it" \
        "riderar-typing: cannot connect to the Wayland display \"wayland-7\" or an X11 display (DISPLAY is unset); set WAYLAND_DISPLAY to a running Wayland compositor or DISPLAY to a running X server" \
        WAYLAND_DISPLAY=wayland-7
    check_start "Wayland session, neither display answers" \
        "riderar-typing: cannot connect to the Wayland display \"wayland-7\" or the X11 display \"$nowhere\"; set WAYLAND_DISPLAY to a running Wayland compositor or DISPLAY to a running X server" \
        XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-7 DISPLAY="$nowhere"
    # The displays in the order they were tried.
    check_start "X11, then Wayland" \
        "riderar-typing: cannot connect to the X11 display \"$nowhere\" or the Wayland display \"wayland-7\"; set DISPLAY to a running X server or WAYLAND_DISPLAY to a running Wayland compositor" \
        "QT_QPA_PLATFORM=xcb;wayland" WAYLAND_DISPLAY=wayland-7 DISPLAY="$nowhere"
    check_start "WAYLAND_DISPLAY empty" \
        "riderar-typing: cannot connect to a Wayland display (WAYLAND_DISPLAY is empty) or the X11 display \"$nowhere\"; set WAYLAND_DISPLAY to a running Wayland compositor or DISPLAY to a running X server" \
        WAYLAND_DISPLAY= DISPLAY="$nowhere"
    # Without XDG_RUNTIME_DIR, a Wayland display that is not a path cannot be found: libwayland
    # would add a line of its own.
    local wayland_unset="the Wayland display \"wayland-0\" (XDG_RUNTIME_DIR is unset)"
    local wayland_set="XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a running Wayland compositor"
    local x11_nowhere="the X11 display \"$nowhere\""
    local x11_set="DISPLAY to a running X server"
    check_start "no XDG_RUNTIME_DIR, WAYLAND_DISPLAY empty" \
        "riderar-typing: cannot connect to a Wayland display (WAYLAND_DISPLAY is empty, XDG_RUNTIME_DIR is unset) or $x11_nowhere; set $wayland_set or $x11_set" \
        --no-runtime-dir WAYLAND_DISPLAY= DISPLAY="$nowhere"
    check_start "no XDG_RUNTIME_DIR, WAYLAND_DISPLAY set" \
        "riderar-typing: cannot connect to the Wayland display \"wayland-7\" (XDG_RUNTIME_DIR is unset) or $x11_nowhere; set $wayland_set or $x11_set" \
        --no-runtime-dir WAYLAND_DISPLAY=wayland-7 DISPLAY="$nowhere"
    check_start "no XDG_RUNTIME_DIR, Wayland session" \
        "riderar-typing: cannot connect to $wayland_unset or an X11 display (DISPLAY is unset); set $wayland_set or $x11_set" \
        --no-runtime-dir XDG_SESSION_TYPE=wayland
    check_start "no XDG_RUNTIME_DIR, Wayland asked for" \
        "riderar-typing: cannot connect to $wayland_unset; set $wayland_set" \
        --no-runtime-dir QT_QPA_PLATFORM=wayland
    check_start "no XDG_RUNTIME_DIR, X11 then Wayland" \
        "riderar-typing: cannot connect to $x11_nowhere or $wayland_unset; set $x11_set or $wayland_set" \
        --no-runtime-dir "QT_QPA_PLATFORM=xcb;wayland" DISPLAY="$nowhere"
    check_start "XDG_RUNTIME_DIR not a path, Wayland asked for" \
        "riderar-typing: cannot connect to the Wayland display \"wayland-0\" (XDG_RUNTIME_DIR is not an absolute path); set $wayland_set" \
        --no-runtime-dir XDG_RUNTIME_DIR=runtime QT_QPA_PLATFORM=wayland
}

x11_case() {
    need Xvfb xdotool
    Xvfb -noreset -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" \
        >"$scratch/xvfb.log" 2>&1 &
    local xvfb=$!
    pids+=("$xvfb")
    local tries
    for tries in $(seq 100); do
        [ -s "$scratch/display" ] && break
        sleep 0.1
    done
    local display
    display=":$(cat "$scratch/display")"
    [ "$display" != ":" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    # Without XDG_RUNTIME_DIR no Wayland display can be found: the window opens on X11, quietly.
    local status=0
    client --no-runtime-dir DISPLAY="$display" WAYLAND_DISPLAY=wayland-7 \
        timeout 3 "$program" </dev/null >/dev/null 2>"$scratch/stderr" || status=$?
    [ "$status" -eq 124 ] || fail "without XDG_RUNTIME_DIR: status $status: $(cat "$scratch/stderr")"
    [ ! -s "$scratch/stderr" ] || fail "without XDG_RUNTIME_DIR, it printed: $(cat "$scratch/stderr")"
    echo "ok: X11 without XDG_RUNTIME_DIR: the window opens and nothing is printed"
    # In a Wayland session whose compositor does not answer, Qt goes on to X11, quietly.
    start_program DISPLAY="$display" XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-7
    wait_for "window on $display" env DISPLAY="$display" \
        xdotool search --onlyvisible --classname riderar-typing
    [ ! -s "$scratch/stderr" ] || fail "the program printed: $(cat "$scratch/stderr")"
    kill "$xvfb"
    wait_for_ending
    check_ending "X server gone" "$ending_status" \
        "riderar-typing: lost the connection to the X11 display \"$display\"; run riderar-typing again with DISPLAY set to a running X server"
}

wayland_case() {
    need sway swaymsg setpriv
    local compositor="$scratch/compositor"
    mkdir -m 700 "$compositor"
    printf 'xwayland disable\nswaynag_command -\n' >"$scratch/sway.config"
    chmod 644 "$scratch/sway.config"
    local as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        # sway will not run as root.
        local user=${RIDERAR_WAYLAND_USER:-nobody}
        chown "$user" "$compositor"
        as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
    fi
    "${as_user[@]}" env -i PATH="$PATH" HOME="$compositor" XDG_RUNTIME_DIR="$compositor" \
        WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman sway --config "$scratch/sway.config" >"$scratch/sway.log" 2>&1 &
    local sway=$!
    pids+=("$sway")
    local tries socket=""
    for tries in $(seq 100); do
        socket=$(find "$compositor" -maxdepth 1 -name 'wayland-[0-9]*' -type s | head -n 1)
        [ -n "$socket" ] && break
        sleep 0.1
    done
    [ -n "$socket" ] || fail "sway did not start: $(tail -n 20 "$scratch/sway.log")"
    start_program QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket"
    wait_for "window under sway" sway_shows_program "$compositor"
    [ ! -s "$scratch/stderr" ] || fail "the program printed: $(cat "$scratch/stderr")"
    kill "$sway"
    wait_for_ending
    check_ending "Wayland compositor gone" "$ending_status" \
        "riderar-typing: lost the connection to the Wayland display \"$socket\"; run riderar-typing again with WAYLAND_DISPLAY set to a running Wayland compositor"
}

case "$mode" in
startup) startup_cases ;;
x11) x11_case ;;
wayland) wayland_case ;;
*) fail "unknown case $mode" ;;
esac
