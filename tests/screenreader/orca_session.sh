#!/usr/bin/env bash
# A desktop with the Orca screen reader, heard as a learner hears it: a private Xvfb with a
# window manager, a private session bus that starts the accessibility bus on demand, Orca, and
# speech-dispatcher speaking through an output module that writes each message, with its
# language, to $OUT/heard.log instead of a sound card. COMMAND runs in it, with DISPLAY, OUT and
# the locale set, and its status is the script's.
#   orca_session.sh [--no-orca] LOCALE COMMAND [ARGUMENT...]    (LOCALE: zh_CN.UTF-8, ...)
# RIDERAR_ORCA_DEBUG=1 has Orca write its debug log, with the braille it shows, to
# $OUT/orca-debug.out; COMMAND gets Orca's process as ORCA_PID, to end it and read the log whole.
# RIDERAR_ORCA_SETTINGS names a settings file that Orca starts with, over its defaults.
# RIDERAR_SPEECH=timed says every message in real time, as long as espeak-ng's voice takes to
# say it at the rate asked for (or at RIDERAR_SPEECH_WPM words a minute for every client), and
# logs to $OUT/spoken.log when each began and whether it was said to the end (say_timed.sh).
# --no-orca leaves Orca out: the same desktop with no screen reader. The locale is compiled into
# the scratch folder, so none need be installed. Exit status 77 (skipped) where Orca or a tool
# it needs is missing. OUT is a scratch folder unless RIDERAR_HEARD_DIR names one to keep.
set -euo pipefail
python=/usr/bin/python3

# Inside the session: Orca first, ready once it shows on the accessibility bus, then COMMAND.
if [ "${1:-}" = --inner ]; then
    shift
    debug=()
    [ "${RIDERAR_ORCA_DEBUG:-}" = 1 ] && debug=(--debug-file "$OUT/orca-debug.out")
    # The settings go where Orca keeps them by default, not in a folder named with -u: Orca
    # rewrites its command line to "orca" alone where python3-setproctitle is installed (Orca 48
    # on Debian 13 depends on it), and the program, which finds Orca's folder from that command
    # line, would then read the default folder instead.
    if [ -n "${RIDERAR_ORCA_SETTINGS:-}" ]; then
        mkdir -p "$XDG_DATA_HOME/orca"
        cp "$RIDERAR_ORCA_SETTINGS" "$XDG_DATA_HOME/orca/user-settings.conf"
    fi
    orca "${debug[@]}" >"$OUT/orca.log" 2>&1 &
    orca_pid=$!
    "$python" - <<'PY' || { echo "FAIL: Orca did not start (see $OUT/orca.log)" >&2; kill "$orca_pid"; exit 1; }
import sys, time, gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
for _ in range(300):
    desktop = Atspi.get_desktop(0)
    if any(desktop.get_child_at_index(i) is not None
           and desktop.get_child_at_index(i).get_name() == "orca"
           for i in range(desktop.get_child_count())):
        sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
PY
    status=0
    ORCA_PID=$orca_pid "$@" || status=$?
    kill "$orca_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$orca_pid" 2>/dev/null || true
    exit $status
fi

with_orca=1
if [ "${1:-}" = --no-orca ]; then
    with_orca=0
    shift
fi
locale_name=$1
shift

# shellcheck source=SCRIPTDIR/../shell/started.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell/started.sh"
speech_mode=${RIDERAR_SPEECH:-heard}
tools=(orca speech-dispatcher Xvfb openbox dbus-run-session xdotool localedef)
[ "$speech_mode" = timed ] && tools+=(espeak-ng)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
generic=
for module in /usr/lib/*/speech-dispatcher-modules/sd_generic \
    /usr/lib/speech-dispatcher-modules/sd_generic; do
    [ -x "$module" ] && generic=$module
done
[ -n "$generic" ] || skip "speech-dispatcher's generic output module is not installed"
# Orca refuses to start beside another Orca of the same user, on any display; one that a run
# before this one is still ending is waited for.
if [ "$with_orca" = 1 ]; then
    for _ in $(seq 100); do
        pgrep -u "$(id -u)" -x orca >/dev/null || break
        sleep 0.1
    done
    other=$(pgrep -u "$(id -u)" -x orca | head -n 1 || true)
    [ -z "$other" ] || skip "another Orca of this user runs: $(ps -o pid=,args= -p "$other")"
fi
need_python_atspi

begin_scratch
out=${RIDERAR_HEARD_DIR:-$scratch/out}
mkdir -p "$out"

# The locale, compiled from Debian's sources into the scratch folder.
locales="$scratch/locales"
mkdir -p "$locales"
localedef -i "${locale_name%%.*}" -f "${locale_name#*.}" "$locales/$locale_name" 2>"$out/localedef.log" ||
    skip "cannot compile the locale $locale_name (locales): $(cat "$out/localedef.log")"

Xvfb -noreset -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
    2>"$out/xvfb.log" &
pids+=($!)
display=":$(first_line "$scratch/display")"

home="$scratch/home"
mkdir -p "$home" "$scratch/run"
chmod 700 "$scratch/run"
export DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export LOCPATH="$locales" LANG="$locale_name" LANGUAGE='' LC_ALL=''
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS SPEECHD_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export QT_QPA_PLATFORM=xcb

openbox >"$out/openbox.log" 2>&1 &
pids+=($!)

# speech-dispatcher, started on demand by Orca in the session below, reads this configuration.
# Its output module writes every message it is asked to say: time, language, text.
modules="$XDG_CONFIG_HOME/speech-dispatcher/modules"
mkdir -p "$modules" "$out/speechd"
: >"$out/heard.log"
languages='GenericLanguage "en" "en" "utf-8"
GenericLanguage "en-us" "en-us" "utf-8"
GenericLanguage "zh" "zh" "utf-8"
GenericLanguage "zh-cn" "zh-cn" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "zh" "MALE1" "zh"'
cat >"$modules/heard.conf" <<'CONF'
GenericExecuteSynth "printf '%s\\t%s\\t%s\\n' \"$(date +%H:%M:%S.%N)\" \"$LANGUAGE\" \'$DATA\' >> '@OUT@/heard.log'"
CONF
echo "$languages" >>"$modules/heard.conf"
sed -i "s#@OUT@#$out#" "$modules/heard.conf"
# The timed module logs each message as heard.conf does, then says it (say_timed.sh); the
# server puts a message's text in place of the first $DATA only. Its rate
# is words a minute: 175 at the server's rate 0, 180 at Orca's default.
cat >"$modules/timed.conf" <<'CONF'
GenericExecuteSynth "'@HERE@/say_timed.sh' '@OUT@' \"$LANGUAGE\" \"$RATE\" \'$DATA\'"
GenericRateAdd 175
GenericRateMultiply 2.75
GenericRateForceInteger 1
CONF
echo "$languages" >>"$modules/timed.conf"
sed -i "s#@OUT@#$out#g; s#@HERE@#$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)#g" "$modules/timed.conf"
# At log level 4 the server's log says when it asks its output module to stop a message and
# when the module is done with it: heard_at_speed.py reads there when the server held speech up.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
LogLevel 4
LogDir "$out/speechd"
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "heard" "sd_generic" "$modules/heard.conf"
AddModule "timed" "sd_generic" "$modules/timed.conf"
DefaultModule $speech_mode
# As Debian's own configuration: characters and symbols named by the server, in the message's
# language, before the output module gets them.
SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
SymbolsPreprocFile "orca-chars.dic"
CONF

export OUT="$out" RIDERAR_SPEECH_WPM="${RIDERAR_SPEECH_WPM:-}"
status=0
if [ "$with_orca" = 1 ]; then
    dbus-run-session -- "$0" --inner "$@" || status=$?
else
    dbus-run-session -- "$@" || status=$?
fi
# speech-dispatcher ends with the session's last client; make sure.
sd_pid=$(cat "$XDG_RUNTIME_DIR/speech-dispatcher/pid" 2>/dev/null || true)
if [ -n "$sd_pid" ]; then kill "$sd_pid" 2>/dev/null || true; fi
# A failure keeps what was heard and logged, for a look afterwards.
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -z "${RIDERAR_HEARD_DIR:-}" ]; then
    kept=$(mktemp -d "${TMPDIR:-/tmp}/riderar-screen-reader.XXXXXX")
    cp -a "$out/." "$kept/"
    echo "The logs of this run are kept in $kept" >&2
fi
exit $status
