#!/usr/bin/env python3
"""Counts what one keystroke puts on the accessibility bus with Orca running: the events the
program sends (by kind) and the calls Orca makes back into the program, over 20 correct keys.

    tests/screenreader/orca_session.sh en_US.UTF-8 /usr/bin/python3 \\
        bench/screenreader_traffic.py --program build/bench/app/riderar-typing
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__))))
from screenreader_cost import keysym, passage_and_position  # noqa: E402

KEYS = 20


def bus_address():
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                          "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                         capture_output=True, text=True, check=True).stdout
    return re.search(r'string "([^"]+)"', out).group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    program = subprocess.Popen([options.program], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)
        subprocess.run(["xdotool", "key", "alt+s"], check=True)
        time.sleep(2)
        text, position = passage_and_position(True)
        log = os.path.join(os.environ["OUT"], "monitor.log")
        monitor = subprocess.Popen(["dbus-monitor", "--address", bus_address(), "--monitor"],
                                   stdout=open(log, "w"), stderr=subprocess.DEVNULL)
        time.sleep(1)
        for character in text[position:position + KEYS]:
            subprocess.run(["xdotool", "key", keysym(character)], check=True)
            time.sleep(0.3)
        time.sleep(1.5)
        monitor.terminate()
        monitor.wait()
    finally:
        program.terminate()
        program.wait()
    signals, calls = collections.Counter(), collections.Counter()
    for line in open(log, encoding="utf-8", errors="replace"):
        found = re.match(r"signal .*interface=(\S+); member=(\S+)", line)
        if found and found.group(1).startswith("org.a11y.atspi.Event"):
            signals[found.group(2)] += 1
        found = re.match(r"method call .*interface=(\S+); member=(\S+)", line)
        if found and found.group(1).startswith("org.a11y.atspi"):
            calls[found.group(1).rsplit(".", 1)[1] + "." + found.group(2)] += 1
    print("over %d keys: %d events, %d calls back" % (KEYS, sum(signals.values()),
                                                      sum(calls.values())))
    print("events:", dict(signals.most_common()))
    print("calls:", dict(calls.most_common(12)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
