#!/usr/bin/env bash
# Says one message as long as a listener would hear it, for the timed speech module of
# orca_session.sh: espeak-ng makes the voice (without the pause after a sentence) and this waits
# for as long as it lasts. The speech server kills it when the message is cancelled, so a
# message cut short has a begin line in the log and no end line.
#   say_timed.sh OUT LANGUAGE RATE TEXT
# OUT/heard.log gets "time<TAB>language<TAB>text", as from the untimed module; OUT/spoken.log
# gets "B<TAB>time<TAB>language<TAB>text" as the message begins and the same line with "E" once
# its voice has ended. RATE is words a minute; RIDERAR_SPEECH_WPM, where set, is the rate
# of every message instead, as a listener who sets one rate for everything would hear it.
set -u
out=$1 language=$2 rate=${RIDERAR_SPEECH_WPM:-${3:-175}} text=$4
log=$out/spoken.log
line=${text//$'\n'/ } # one line a message in spoken.log
now() { date +%H:%M:%S.%N; }
begun=$(now)
printf '%s\t%s\t%s\n' "$begun" "$language" "$text" >>"$out/heard.log"
printf 'B\t%s\t%s\t%s\n' "$begun" "$language" "$line" >>"$log"
case $language in
zh* | cmn*) voice=cmn ;;
*) voice=en ;;
esac
[ "$rate" -ge 80 ] 2>/dev/null || rate=80
# 16-bit mono at 22,050 samples a second, after a 44-byte header.
bytes=$(espeak-ng -z -m -v "$voice" -s "$rate" --stdout "$text" 2>/dev/null | wc -c)
sleep "$(awk -v bytes="$bytes" 'BEGIN { printf "%.3f", (bytes > 44 ? bytes - 44 : 0) / 44100 }')"
printf 'E\t%s\t%s\t%s\n' "$(now)" "$language" "$line" >>"$log"
