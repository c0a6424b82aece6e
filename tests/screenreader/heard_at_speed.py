#!/usr/bin/python3
"""A learner typing whole lines at a steady speed with Orca, and what they heard of the
program's words: run by orca_session.sh with RIDERAR_SPEECH=timed, so that each message is said
in real time and $OUT/spoken.log tells whether it was said to the end.

    RIDERAR_SPEECH=timed [RIDERAR_SPEECH_WPM=320] orca_session.sh LOCALE \\
        heard_at_speed.py --program PROGRAM --keys-per-second 2 [--lines 3] [--json FILE]
        [--expect-next 90 --expect-missed 90 --expect-line-end 100]

It starts a passage with Alt+S, waits until its announcement has been said, then types the
number of lines asked for, one key every 1/keys-per-second seconds, with one wrong key in ten
(a letter that is not the one due) and Enter at each line end. A message of the program's is
heard when it began before the next key and its voice was said to the end. Counted:

- next character: after each correct key that leaves a character of the line due, the
  message naming that character;
- missed character: after each wrong key, the message that names what was due instead;
- line end: after the key that leaves Enter due, the message naming Enter;
- stale: a message naming a character that begins after the learner has typed past it.

The speech server's own hold-ups are not the program's: now and then speech-dispatcher takes
until the end of the message being said to pass on a stop asked of it (more often on a busy
machine, a build beside the tests), and until then holds back every client's words, the
program's with the rest. Its log ($OUT/speechd) says when: the keys typed while it held speech
up are not counted, nor is a stale message that began as it let go, unless so many keys were
held up that the run says too little of the program.

Prints the figures, writes them as JSON where asked, and fails where a figure is below the
percentage expected of it or anything stale was said. A run that falls short says so and types
the lines once more, and the second run decides: load beside the tests can still cost a run a
character or two, a program that says too little or too late misses in both.
"""

import argparse
import json
import os
import re
import sys
import time
from datetime import datetime

from keysyms import keysym
from practise_check import NAMES, WRONG, program_running, xdo

WRONG_EVERY = 10
# A key takes this long to reach the program and be handled (the X server, the screen reader's
# look at it, the window): a message the speech server begins within it was sent before the
# program could know of the key.
IN_FLIGHT = 0.06
# The speech server passes a stop on to its output module within a few milliseconds; one that
# took longer than this held back every client's words until the module was done.
HELD_STOP = 0.1
# As the server lets go it says at once what it was sent meanwhile, however out of date.
HOLD_RELEASE = 0.1
# A run where the server held up more of the keys than this says too little of the program.
HELD_AT_MOST = 0.25
# speech-dispatcher's log: "[Mon Dec 14 05:19:31 2026 : 224170] speechd:    Module stop!".
SERVER_LINE = re.compile(
    r"\[(?P<stamp>\w+ \w+ +\d+ [\d:]+ \d+) : (?P<us>\d+)\] speechd: +(?P<what>.*)")


def said_text(text):
    """What a message says, without SSML tags and with its spaces as one."""
    return " ".join(re.sub(r"<[^>]*>", " ", text).split())


def clock(stamp, day):
    """A spoken.log time of day on the day the run began, as seconds since the epoch."""
    return datetime.strptime(f"{day} {stamp[:15]}", "%Y-%m-%d %H:%M:%S.%f").timestamp()


def spoken_messages(path, day):
    """spoken.log as messages in the order they began: begin time, language, text, and
    whether their voice was said to the end."""
    messages = []
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            parts = line.rstrip("\n").split("\t", 3)
            if len(parts) != 4:
                continue
            mark, stamp, language, text = parts
            if mark == "B":
                messages.append({"begin": clock(stamp, day), "language": language,
                                 "text": said_text(text), "ended": False})
            elif mark == "E" and messages and messages[-1]["text"] == said_text(text):
                messages[-1]["ended"] = True
    return messages


def server_holds(path):
    """The times the speech server held every client's words back, from its log: from asking
    its output module to stop a message to the module being done with it, where that took longer
    than HELD_STOP."""
    holds, stop = [], None
    try:
        log = open(path, encoding="utf-8", errors="replace")
    except FileNotFoundError:
        return holds
    with log:
        for line in log:
            found = SERVER_LINE.match(line)
            if not found:
                continue
            at = (datetime.strptime(" ".join(found["stamp"].split()), "%a %b %d %H:%M:%S %Y")
                  .timestamp() + int(found["us"]) / 1e6)
            if found["what"].startswith("Module stop!"):
                stop = at if stop is None else stop
            elif found["what"].startswith("finished getting data from output module"):
                if stop is not None and at - stop > HELD_STOP:
                    holds.append((stop, at))
                stop = None
    return holds


def from_program(message):
    """The program tags its speech with a bare language code; Orca with its locale's."""
    return message["language"] in ("zh", "en")


def wait_until_said(path, settle=1.0, stuck=8.0, limit=90.0):
    """Until the last message has been said to the end and nothing new has begun for `settle`
    seconds, or nothing at all has happened for `stuck` seconds (a message cut short leaves no
    end line)."""
    end = time.time() + limit
    last, still_since = None, time.time()
    while time.time() < end:
        try:
            with open(path, "rb") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            lines = []
        tail = lines[-1] if lines else b""
        if tail != last:
            last, still_since = tail, time.time()
        quiet = time.time() - still_since
        if (quiet >= settle and (not tail or tail.startswith(b"E"))) or quiet >= stuck:
            return
        time.sleep(0.1)


def wrong_key_for(due):
    """A key that types a character other than the one due: a letter, never a line end."""
    return "x" if due.lower() != "x" else "q"


def plan_keys(text, start, lines):
    """The keys that type `lines` lines of the passage from `start`, one in ten wrong:
    (key, due character, wrong) per key."""
    plan, position, ends = [], start, 0
    while position < len(text) and ends < lines:
        due = text[position]
        if due == "\n":
            plan.append(("Return", due, False))
            ends += 1
        elif len(plan) % WRONG_EVERY == WRONG_EVERY // 2:
            plan.append((wrong_key_for(due), due, True))
        else:
            plan.append((keysym(due), due, False))
        position += 1
    return plan


def names_character(message, character, names):
    """Whether the message is, or ends in, the name of the character."""
    name = names.get(character, character)
    return message["text"] == name or message["text"].endswith(" " + name)


def judge(plan, sent, text, start, messages, lang, holds=()):
    """Counts of what was heard, per kind, as (heard, of); the stale messages; what was not
    heard; and the keys not judged because the speech server held speech up while they were
    typed."""
    names = NAMES[lang]
    program = [m for m in messages if from_program(m)]
    counts = {"next": [0, 0], "missed": [0, 0], "line_end": [0, 0]}
    stale, missing, held = [], [], []
    step = sent[-1] - sent[-2] if len(sent) > 1 else 0.0
    for k, (key, due, wrong) in enumerate(plan):
        begin = sent[k]
        until = sent[k + 1] if k + 1 < len(sent) else float("inf")
        # Held up: the server held speech up between this key and the next.
        next_key = until if k + 1 < len(sent) else begin + step
        if any(hold_begin < next_key and hold_end >= begin for hold_begin, hold_end in holds):
            held.append(k)
            continue
        after = [m for m in program if begin <= m["begin"] < until]
        following = text[start + k + 1] if start + k + 1 < len(text) else ""
        if wrong:
            counts["missed"][1] += 1
            if due.isupper():
                # A capital is said at its raised pitch, after "wrong", in a message of its own.
                # It may begin after the next key: no key cuts either.
                pairs = list(zip(program, program[1:]))
                cue = [(m, n) for m, n in pairs
                       if begin <= m["begin"] < until and m["text"] == WRONG[lang]
                       and n["text"] == due]
                heard = any(m["ended"] and n["ended"] for m, n in cue)
                cue = [m for pair in cue for m in pair]
            else:
                cue = [m for m in after
                       if WRONG[lang] in m["text"] and names_character(m, due, names)]
                heard = any(m["ended"] for m in cue)
            counts["missed"][0] += heard
            if not heard:
                later = [m for m in program if WRONG[lang] in m["text"] and m["begin"] >= begin]
                missing.append((k, "missed", due, cue or later[:1]))
            continue
        if not following:
            continue
        kind = "line_end" if following == "\n" else "next"
        counts[kind][1] += 1
        hint = [m for m in after if names_character(m, following, names)]
        heard = any(m["ended"] for m in hint)
        counts[kind][0] += heard
        if not heard:
            missing.append((k, kind, following, hint))
    # Stale: a message that names the character the learner has just typed past, begun after
    # the key that did had reached the program. Where the character now due is the same, the
    # two cannot be told apart.
    for i, m in enumerate(program):
        typed = [k for k in range(len(sent)) if sent[k] <= m["begin"]]
        if not typed or WRONG[lang] in m["text"]:
            continue
        # A missed capital, said after "wrong" in a message of its own, is part of the cue.
        if i > 0 and program[i - 1]["text"] == WRONG[lang] and len(m["text"]) == 1:
            continue
        k = typed[-1]
        if m["begin"] < sent[k] + IN_FLIGHT:
            continue
        if any(hold_begin <= m["begin"] <= hold_end + HOLD_RELEASE
               for hold_begin, hold_end in holds):
            continue
        passed = text[start + k] if start + k < len(text) else ""
        due_now = text[start + k + 1] if start + k + 1 < len(text) else ""
        if passed and passed != due_now and m["text"] == names.get(passed, passed):
            stale.append(m)
    return counts, stale, missing, held


def percent(pair):
    heard, of = pair
    return 100.0 * heard / of if of else 100.0


# What each try leaves in OUT: the run as judged, and the keys with the time each was sent.
TRIES = (("run.json", "keys.log"), ("run-2.json", "keys-2.log"))
KINDS = (("next", "next characters"), ("missed", "missed characters"), ("line_end", "line ends"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--keys-per-second", type=float, default=2.0)
    parser.add_argument("--lines", type=int, default=3)
    parser.add_argument("--json")
    parser.add_argument("--expect-next", type=float)
    parser.add_argument("--expect-missed", type=float)
    parser.add_argument("--expect-line-end", type=float)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--report", metavar="OUT",
                        help="judge the runs that left their files in OUT again, and nothing else")
    options = parser.parse_args()
    if options.report:
        return report(options.report, options)
    out = os.environ["OUT"]
    wait_until_said(os.path.join(out, "spoken.log"))
    # Only a run judged against targets is taken again.
    tries = TRIES if any(wanted is not None for wanted in (
        options.expect_next, options.expect_missed, options.expect_line_end)) else TRIES[:1]
    failures = None
    for try_number, (run_file, keys_file) in enumerate(tries, start=1):
        if not type_lines(options, out, run_file, keys_file):
            print("FAIL: the program's window is not on the accessibility bus", flush=True)
            return 1
        failures = judge_run(out, run_file, options)
        if not failures or try_number == len(tries):
            break
        print(f"first run: {'; '.join(failures)}; running once more", flush=True)
    for failure in failures:
        print("FAIL:", failure, flush=True)
    return 1 if failures else 0


def type_lines(options, out, run_file, keys_file):
    """Starts the program and a passage, types the lines, and writes the run to run_file for
    judging; False where the window never showed."""
    lang = "zh" if os.environ.get("LANG", "").startswith("zh") else "en"
    spoken = os.path.join(out, "spoken.log")
    day = datetime.now().strftime("%Y-%m-%d")
    with program_running(options.program, out) as window:
        if window is None:
            return False
        wait_until_said(spoken)
        xdo("key", "alt+s")
        time.sleep(1.0)
        wait_until_said(spoken)
        text = window.text()
        caret = window.position()
        plan = plan_keys(text, caret, options.lines)
        interval = 1.0 / options.keys_per_second
        sent, handed = [], []
        t0 = time.time() + 0.2
        for k, (key, _due, _wrong) in enumerate(plan):
            pause = t0 + k * interval - time.time()
            if pause > 0:
                time.sleep(pause)
            sent.append(time.time())
            xdo("key", key)
            handed.append(time.time())
        time.sleep(interval)
        wait_until_said(spoken)
        until = time.time()
        # With each key, how long xdotool took to hand it to the X server.
        with open(os.path.join(out, keys_file), "w", encoding="utf-8") as log:
            for at, back, (key, due, wrong) in zip(sent, handed, plan):
                stamp = datetime.fromtimestamp(at).strftime("%H:%M:%S.%f")
                log.write(f"{stamp}\t{key}\t{due!r}\t{'wrong' if wrong else ''}\t"
                          f"{1000 * (back - at):.0f} ms\n")

    with open(os.path.join(out, run_file), "w", encoding="utf-8") as f:
        json.dump({"plan": plan, "sent": sent, "until": until, "text": text, "start": caret,
                   "lang": lang, "day": day, "keys_per_second": options.keys_per_second,
                   "wpm": os.environ.get("RIDERAR_SPEECH_WPM") or "client's rate"}, f,
                  ensure_ascii=False)
    return True


def report(out, options):
    """Judges again each run that left its files in `out`; the last decides."""
    failures = []
    for run_file, _keys_file in TRIES:
        if os.path.exists(os.path.join(out, run_file)):
            print(f"{run_file}:", flush=True)
            failures = judge_run(out, run_file, options)
    for failure in failures:
        print("FAIL:", failure, flush=True)
    return 1 if failures else 0


def judge_run(out, run_file, options):
    """Judges a run from what it left in `out`: run_file, spoken.log and the speech server's
    log. Prints the figures; returns what fell short."""
    with open(os.path.join(out, run_file), encoding="utf-8") as f:
        run = json.load(f)
    plan, sent, text, caret, lang = (run["plan"], run["sent"], run["text"], run["start"],
                                     run["lang"])
    # A later run in the same log is no part of this one.
    messages = [m for m in spoken_messages(os.path.join(out, "spoken.log"), run["day"])
                if m["begin"] <= run.get("until", float("inf"))]
    holds = [(begin, end) for begin, end in
             server_holds(os.path.join(out, "speechd", "speech-dispatcher.log"))
             if sent[0] <= end and begin <= run.get("until", float("inf"))]
    counts, stale, missing, held = judge(plan, sent, text, caret, messages, lang, holds)
    short = any(wanted is not None and percent(counts[kind]) < wanted
                for kind, wanted in (("next", options.expect_next),
                                     ("missed", options.expect_missed),
                                     ("line_end", options.expect_line_end)))
    if options.verbose or short or stale or held:
        for begin, end in holds:
            print("the speech server held speech up for %.0f ms from %s" %
                  (1000 * (end - begin), datetime.fromtimestamp(begin).strftime("%H:%M:%S.%f")),
                  flush=True)
    if held:
        print(f"not judged: keys {', '.join(map(str, held))}, typed while the speech server "
              "held speech up", flush=True)
    if options.verbose or short or stale:
        for k, kind, due, hint in missing:
            state = ("not said" if not hint else "began %.0f ms after the key, %s" %
                     (1000 * (hint[0]["begin"] - sent[k]),
                      "said to the end" if hint[0]["ended"] else "cut"))
            print(f"not heard: key {k} {plan[k][0]}: {kind} {due!r}, {state}", flush=True)
        for m in stale:
            print("stale:", datetime.fromtimestamp(m["begin"]).strftime("%H:%M:%S.%f"),
                  m["text"], flush=True)
    result = {"locale": lang, "keys_per_second": run["keys_per_second"], "wpm": run["wpm"],
              "keys": len(plan), "counts": counts, "stale": [m["text"] for m in stale],
              "held": len(held)}
    print(json.dumps(result, ensure_ascii=False), flush=True)
    if options.json:
        with open(options.json, "w", encoding="utf-8") as f:
            json.dump(result, f, ensure_ascii=False)
    failures = []
    wanted_of = {"next": options.expect_next, "missed": options.expect_missed,
                 "line_end": options.expect_line_end}
    for kind, said in KINDS:
        wanted = wanted_of[kind]
        if wanted is not None and percent(counts[kind]) < wanted:
            failures.append(f"{counts[kind][0]}/{counts[kind][1]} {said} heard "
                            f"({percent(counts[kind]):.1f} %), below {wanted:g} %")
    if stale:
        failures.append(f"{len(stale)} stale: named a character already typed past")
    if len(held) > HELD_AT_MOST * len(plan) and any(w is not None for w in wanted_of.values()):
        failures.append(f"the speech server held speech up through {len(held)} of {len(plan)} "
                        "keys, too many to judge the program by")
    return failures


if __name__ == "__main__":
    sys.exit(main())
