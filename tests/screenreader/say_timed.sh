#!/usr/bin/env bash
# Says one message as long as a listener would hear it, for the timed speech module of
# orca_session.sh: espeak-ng makes the voice (without the pause after a sentence) and this waits
# until it would have been said to its end. The speech server kills it when the message is
# cancelled, so a message cut short has a begin line in the log and no end line.
#   say_timed.sh OUT LANGUAGE RATE TEXT
# OUT/heard.log gets "time<TAB>language<TAB>text", as from the untimed module; OUT/spoken.log
# gets "B<TAB>time<TAB>language<TAB>text" as the message begins and the same line with "E" once
# its voice has ended. RATE is words a minute; RIDERAR_SPEECH_WPM, where set, is the rate
# of every message instead, as a listener who sets one rate for everything would hear it.
#
# The voice is taken to begin as the message reaches this script. A speech module keeps its
# synthesizer loaded and streams the sound as it makes it; here espeak-ng starts afresh for each
# message and makes all of it first, which takes 20 ms on an idle machine and 50 ms or more
# beside a build. That time is this harness's own, and the wait for the end is shortened by it.
# The times come from the shell itself, without starting a process.
set -u
out=$1 language=$2 rate=${RIDERAR_SPEECH_WPM:-${3:-175}} text=$4
log=$out/spoken.log
line=${text//$'\n'/ } # one line a message in spoken.log

# time_of_day VAR EPOCHREALTIME-VALUE: "HH:MM:SS.uuuuuu" into VAR. EPOCHREALTIME has six
# decimals, so without its decimal sign it is a count of microseconds.
time_of_day() { printf -v "$1" '%(%H:%M:%S)T.%s' "${2%[.,]*}" "${2#*[.,]}"; }

begun='' ended=''
begun_at=$EPOCHREALTIME
time_of_day begun "$begun_at"
printf '%s\t%s\t%s\n' "$begun" "$language" "$text" >>"$out/heard.log"
printf 'B\t%s\t%s\t%s\n' "$begun" "$language" "$line" >>"$log"
case $language in
zh* | cmn*) voice=cmn ;;
*) voice=en ;;
esac
[ "$rate" -ge 80 ] 2>/dev/null || rate=80
# 16-bit mono at 22,050 samples a second, after a 44-byte header.
bytes=$(espeak-ng -z -m -v "$voice" -s "$rate" --stdout "$text" 2>/dev/null | wc -c)
voice_us=$(((bytes > 44 ? bytes - 44 : 0) * 1000000 / 44100))
now=$EPOCHREALTIME
left_us=$((voice_us - (10#${now//[.,]/} - 10#${begun_at//[.,]/})))
if [ "$left_us" -gt 0 ]; then
    printf -v pause '%d.%06d' $((left_us / 1000000)) $((left_us % 1000000))
    sleep "$pause"
fi
time_of_day ended "$EPOCHREALTIME"
printf 'E\t%s\t%s\t%s\n' "$ended" "$language" "$line" >>"$log"
