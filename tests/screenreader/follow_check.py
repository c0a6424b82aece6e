#!/usr/bin/python3
"""The program follows the screen reader: started before Orca, it says nothing; within two
seconds of Orca coming up it speaks, and within two seconds of Orca ending it is quiet again.
Run by orca_session.sh without its Orca, which this starts and ends itself:

    orca_session.sh --no-orca LOCALE follow_check.py --program PROGRAM

Nothing here touches the accessibility bus before Orca does, so that Orca is the one to bring it
up, as on a desktop where no assistive technology ran before.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

from keysyms import keysym
from practise_check import Speech, Window, application, expect, failures, from_program, xdo

FOLLOW_SECONDS = 2.0


def window_id(timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--name", "Riderar"], capture_output=True,
                               text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def program_words(heard):
    return [m for m in heard if from_program(m)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    out = os.environ["OUT"]
    others = []
    for _ in range(100):  # one that a run before this one is still ending is waited for
        others = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                                capture_output=True, text=True).stdout.split()
        if not others:
            break
        time.sleep(0.1)
    if others:
        print(f"SKIP: another Orca of this user runs (pid {others[0]})", flush=True)
        return 77
    speech = Speech(os.path.join(out, "heard.log"))
    program = subprocess.Popen([options.program],
                               stdout=open(os.path.join(out, "program.log"), "w"),
                               stderr=subprocess.STDOUT)
    orca = None
    try:
        expect(window_id() is not None, "the window is up")
        time.sleep(1.0)
        # No screen reader yet: a new passage and the scores are not said.
        xdo("key", "alt+s")
        time.sleep(1.0)
        xdo("key", "F2")
        time.sleep(1.0)
        expect(not program_words(speech.take()), "no screen reader: the program says nothing")

        orca = subprocess.Popen(["orca", "-u", os.path.join(out, "orca-prefs")],
                                stdout=open(os.path.join(out, "orca.log"), "w"),
                                stderr=subprocess.STDOUT)
        expect(application("orca") is not None, "Orca is up")
        ready = time.time()
        app = application("riderar-typing")
        if app is None:
            expect(False, "the window is on the accessibility bus once Orca is up")
            return 1
        window = Window(app)
        time.sleep(max(0.0, ready + FOLLOW_SECONDS - time.time()))
        speech.quiet()
        speech.take()
        nxt = window.next_character()
        xdo("key", keysym(nxt))
        speech.quiet()
        heard = program_words(speech.take())
        expect(bool(heard), f"{FOLLOW_SECONDS:.0f} s after Orca came up, the program speaks",
               heard)

        orca.send_signal(signal.SIGTERM)
        orca.wait(timeout=15)
        ended = time.time()
        orca = None
        time.sleep(FOLLOW_SECONDS)
        speech.take()
        xdo("key", keysym(window.next_character()))
        time.sleep(1.5)
        heard = program_words(speech.take())
        expect(not heard, f"{FOLLOW_SECONDS:.0f} s after Orca ended, the program says nothing",
               heard)
        print(f"Orca ended {time.time() - ended:.1f} s ago", flush=True)
    finally:
        if orca is not None:
            orca.kill()
        program.terminate()
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
