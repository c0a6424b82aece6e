#!/usr/bin/env python3
"""What typing costs with the Orca screen reader running, against the same desktop without one.

Runs the program on the private desktop of tests/screenreader/orca_session.sh (Xvfb, a window
manager, a session bus with the accessibility bus, speech-dispatcher writing to a log), once
with Orca and once without, and measures in each:

- a burst: 150 correct keys sent at once (one xdotool call, no delay between keys), timed from
  the first key until the program and Orca have both used no CPU for half a second;
- a steady rate: 100 correct keys at 10 keys a second, the program's CPU per keystroke (and
  Orca's), from the scheduler's on-CPU time of every thread.

Writes the figures to the screen-reader section of docs/performance.md, which bench/measure.py
keeps when it writes the rest of that file.

    python3 bench/screenreader_cost.py [--program build/bench/app/riderar-typing] [--runs 3]

With --heard it measures instead what a learner typing whole lines hears to the end, each message
said in real time (tests/screenreader/heard_at_speed.py with RIDERAR_SPEECH=timed): at 2 keys a
second with Orca's rate, and at 4 and 8 keys a second at 320 words a minute, under a Chinese and
an English desktop, with Orca's key echo on (its default) and off. Those figures go to a section
of their own, one row per Debian release: --heard-json FILE writes this release's rows to FILE
as well, and --add-heard FILE takes rows measured elsewhere (another release, in
scripts/in-debian) into the table.
"""

import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "screenreader"))
from keysyms import keysym  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
SESSION = ROOT / "tests" / "screenreader" / "orca_session.sh"
DOCUMENT = ROOT / "docs" / "performance.md"
BEGIN = "<!-- screen-reader figures: bench/screenreader_cost.py -->"
END = "<!-- end of screen-reader figures -->"
HEARD_BEGIN = "<!-- heard figures: bench/screenreader_cost.py --heard -->"
HEARD_END = "<!-- end of heard figures -->"
HEARD_DATA = re.compile(r"<!-- heard data: (.*?) -->")
HEARD_SCRIPT = ROOT / "tests" / "screenreader" / "heard_at_speed.py"
# (keys a second, words a minute or None for Orca's rate, lines typed, the targets as
# (next character, missed character, line end) percentages, None where none is set)
HEARD_SPEEDS = [(2, None, 3, (90, 90, 100)), (4, 320, 3, (75, 90, 90)), (8, 320, 3, (None, 90, None))]
HEARD_LOCALES = ["zh_CN.UTF-8", "en_US.UTF-8"]
# Orca's settings with its key echo off, which it takes over its defaults.
ECHO_OFF = {"general": {"enableKeyEcho": False},
            "profiles": {"default": {"profile": ["Default", "default"]}},
            "pronunciations": {}, "keybindings": {}}
BURST = 150
STEADY = 100
STEADY_RATE = 10.0  # keys a second
IDLE_SECONDS = 0.5


# ---------------------------------------------------------------------------------------------
# Inside the session


def cpu_ns(pid):
    """On-CPU time of every thread of the process so far, in ns."""
    total = 0
    for task in Path("/proc/%d/task" % pid).iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def wait_idle(pids, limit=300.0):
    """Seconds until every process has used no CPU for IDLE_SECONDS; the time its last use
    ended, measured from the call."""
    start = time.monotonic()
    last = {pid: cpu_ns(pid) for pid in pids}
    last_busy = start
    while time.monotonic() - start < limit:
        time.sleep(0.05)
        now = {pid: cpu_ns(pid) for pid in pids}
        if now != last:
            last, last_busy = now, time.monotonic()
        elif time.monotonic() - last_busy >= IDLE_SECONDS:
            return last_busy - start
    raise RuntimeError("still busy after %.0f s" % limit)


def accessibility(enabled):
    subprocess.run(["dbus-send", "--session", "--type=method_call", "--print-reply",
                    "--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:" + ("true" if enabled else "false")],
                   stdout=subprocess.DEVNULL, check=True)


def passage_box(timeout=30):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    end = time.time() + timeout
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        while GLib.MainContext.default().iteration(False):
            pass
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None or app.get_name() != "riderar-typing":
                continue
            stack = [app]
            while stack:
                node = stack.pop()
                if node.get_role() == Atspi.Role.TEXT:
                    return Atspi, node
                stack.extend(c for c in (node.get_child_at_index(j)
                                         for j in range(node.get_child_count())) if c)
        time.sleep(0.2)
    raise RuntimeError("the passage box is not on the accessibility bus")


def passage_and_position(with_orca):
    """The passage shown and where typing stands in it, read over AT-SPI. Without a screen
    reader, accessibility is switched on for the reading only."""
    if not with_orca:
        accessibility(True)
        time.sleep(1.0)
    atspi, box = passage_box()
    text = atspi.Text.get_text(box, 0, atspi.Text.get_character_count(box))
    position = atspi.Text.get_selection(box, 0).start_offset if \
        atspi.Text.get_n_selections(box) else atspi.Text.get_caret_offset(box)
    if not with_orca:
        accessibility(False)
        time.sleep(1.0)
    return text, position


def keys_for(text):
    return [keysym(c) for c in text]


def measure_inside(program, with_orca):
    orca_pid = int(os.environ["ORCA_PID"]) if with_orca else None
    process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pids = [process.pid] + ([orca_pid] if orca_pid else [])
    try:
        time.sleep(3.0)
        subprocess.run(["xdotool", "key", "alt+s"], check=True)
        time.sleep(1.0)
        wait_idle(pids)
        text, position = passage_and_position(with_orca)
        wait_idle(pids)

        burst = keys_for(text[position:position + BURST])
        started = time.monotonic()
        cpu_before = {pid: cpu_ns(pid) for pid in pids}
        subprocess.run(["xdotool", "key", "--delay", "0", *burst], check=True)
        sent = time.monotonic() - started
        idle = wait_idle(pids) + sent
        burst_cpu = {pid: (cpu_ns(pid) - cpu_before[pid]) / 1e6 for pid in pids}

        text2, position2 = passage_and_position(with_orca)
        handled = position2 - position if text2 == text else None

        steady = keys_for(text[position2:position2 + STEADY])
        cpu_before = {pid: cpu_ns(pid) for pid in pids}
        gap = 1.0 / STEADY_RATE
        next_at = time.monotonic()
        for key in steady:
            subprocess.run(["xdotool", "key", key], check=True)
            next_at += gap
            time.sleep(max(0.0, next_at - time.monotonic()))
        wait_idle(pids)
        steady_cpu = {pid: (cpu_ns(pid) - cpu_before[pid]) / 1e6 for pid in pids}
        return {
            "with_orca": with_orca,
            "burst_keys": len(burst),
            "burst_handled": handled,
            "burst_idle_s": idle,
            "burst_program_ms": burst_cpu[process.pid],
            "burst_orca_ms": burst_cpu.get(orca_pid),
            "steady_keys": len(steady),
            "program_ms_per_key": steady_cpu[process.pid] / len(steady),
            "orca_ms_per_key": steady_cpu[orca_pid] / len(steady) if orca_pid else None,
        }
    finally:
        process.terminate()
        process.wait(timeout=10)


# ---------------------------------------------------------------------------------------------
# Outside: one session per run, with and without Orca, in turn


def run_session(program, with_orca, locale):
    command = [str(SESSION)] + ([] if with_orca else ["--no-orca"]) + [
        locale, "/usr/bin/python3", str(Path(__file__).resolve()), "--inside", "--program",
        str(program)] + (["--with-orca"] if with_orca else [])
    done = subprocess.run(command, capture_output=True, text=True, timeout=900)
    for line in done.stdout.splitlines():
        if line.startswith("{"):
            return json.loads(line)
    raise RuntimeError("no figures from the session (status %d):\n%s%s"
                       % (done.returncode, done.stdout, done.stderr))


def traffic(program, locale):
    """What 20 keystrokes put on the accessibility bus with Orca: bench/screenreader_traffic.py."""
    command = [str(SESSION), locale, "/usr/bin/python3",
               str(Path(__file__).resolve().parent / "screenreader_traffic.py"), "--program",
               str(program)]
    done = subprocess.run(command, capture_output=True, text=True, timeout=600)
    return [line for line in done.stdout.splitlines()
            if line.startswith(("over ", "events:", "calls:"))]


def median(runs, key):
    values = [r[key] for r in runs if r[key] is not None]
    return statistics.median(values) if values else None


def report(program, locale, orca_runs, bare_runs, bus):
    def fmt(value, digits=2):
        return "—" if value is None else "%.*f" % (digits, value)

    orca_key, bare_key = median(orca_runs, "program_ms_per_key"), median(bare_runs,
                                                                          "program_ms_per_key")
    ratio = orca_key / bare_key if orca_key and bare_key else None
    burst = median(orca_runs, "burst_idle_s")
    rows = [
        "| figure | with Orca | without a screen reader | target |",
        "| --- | --- | --- | --- |",
        "| %d correct keys at once: all handled, program and Orca idle again after | %s s | %s s"
        " | ≤ 10 s with Orca (%s) |" % (BURST, fmt(burst), fmt(median(bare_runs, "burst_idle_s")),
                                       "met" if burst is not None and burst <= 10 else
                                       "**missed**"),
        "| the burst's keys handled (of %d) | %s | — | all |"
        % (BURST, ", ".join(str(r["burst_handled"]) for r in orca_runs)),
        "| the burst: program CPU | %s ms | %s ms | |"
        % (fmt(median(orca_runs, "burst_program_ms"), 0),
           fmt(median(bare_runs, "burst_program_ms"), 0)),
        "| the burst: Orca CPU | %s ms | — | |" % fmt(median(orca_runs, "burst_orca_ms"), 0),
        "| program CPU per keystroke at %.0f keys a second | %s ms | %s ms | ≤ 2× without (%s: "
        "%s×) |" % (STEADY_RATE, fmt(orca_key), fmt(bare_key),
                    "met" if ratio is not None and ratio <= 2 else "**missed**", fmt(ratio)),
        "| Orca CPU per keystroke at %.0f keys a second | %s ms | — | |"
        % (STEADY_RATE, fmt(median(orca_runs, "orca_ms_per_key"))),
    ]
    now = datetime.datetime.now().astimezone()
    return "\n".join([
        BEGIN,
        "## Typing with a screen reader",
        "",
        "Generated by `bench/screenreader_cost.py` on %s with %s, locale %s, %d run(s) each "
        "with %s and without a screen reader, medians." % (
            now.strftime("%Y-%m-%d %H:%M %Z"), os.path.relpath(program, ROOT), locale,
            len(orca_runs), orca_version()),
        "",
        *rows,
        "",
        "- Each run is the private desktop of tests/screenreader/orca_session.sh: Xvfb, openbox,",
        "  a session bus that starts the accessibility bus, speech-dispatcher with an output",
        "  module that logs instead of speaking, and Orca with its default settings (key echo on).",
        "- The keys are the passage's own characters (Enter at a line end), read over AT-SPI after",
        "  Alt+S. Without a screen reader, accessibility is switched on for that reading only and",
        "  off again before any key is sent.",
        "- Burst: one `xdotool key --delay 0` call with %d keys; the time runs from the call until"
        % BURST,
        "  neither the program nor Orca has been on a CPU for %.1f s (the scheduler's on-CPU time"
        % IDLE_SECONDS,
        "  of every thread, `/proc/PID/task/*/schedstat`), minus that half second.",
        "- Steady rate: %d keys, one every %.0f ms; CPU is that on-CPU time over the keys and "
        "until both are idle, divided by the keys." % (STEADY, 1000 / STEADY_RATE),
        "- On the accessibility bus with Orca (bench/screenreader_traffic.py, 20 keys, one every"
        " 0.3 s): " + " ".join(bus) + ". The key events themselves (`NotifyListenersSync`, a"
        " press and a release per key) are how Orca 43 hears keys; the window's own changes are"
        " not announced while it speaks the next character itself.",
        "- Per run: " + "; ".join(
            "%s: burst %.2f s, %.2f ms/key" % ("Orca" if r["with_orca"] else "none",
                                               r["burst_idle_s"], r["program_ms_per_key"])
            for r in orca_runs + bare_runs) + ".",
        END,
    ])


# ---------------------------------------------------------------------------------------------
# What is heard


def debian_release():
    try:
        return "Debian " + Path("/etc/debian_version").read_text().strip()
    except OSError:
        return "this system"


def heard_run(program, locale, kps, wpm, lines, echo):
    """One run of heard_at_speed.py; its counts."""
    env = dict(os.environ, RIDERAR_SPEECH="timed", RIDERAR_SPEECH_WPM=str(wpm or ""))
    settings = None
    if not echo:
        settings = Path(tempfile.mkstemp(suffix=".conf")[1])
        settings.write_text(json.dumps(ECHO_OFF))
        env["RIDERAR_ORCA_SETTINGS"] = str(settings)
    result = Path(tempfile.mkstemp(suffix=".json")[1])
    try:
        subprocess.run([str(SESSION), locale, "/usr/bin/python3", str(HEARD_SCRIPT), "--program",
                        str(program), "--keys-per-second", str(kps), "--lines", str(lines),
                        "--json", str(result)], env=env, capture_output=True, text=True,
                       timeout=900)
        return json.loads(result.read_text() or "null")
    finally:
        result.unlink(missing_ok=True)
        if settings:
            settings.unlink()


def measure_heard(program):
    rows = []
    release, orca = debian_release(), orca_version()
    for echo in (True, False):
        for locale in HEARD_LOCALES:
            for kps, wpm, lines, _targets in HEARD_SPEEDS:
                if not echo and kps == 8:
                    continue
                counts = heard_run(program, locale, kps, wpm, lines, echo)
                row = {"release": release, "orca": orca, "locale": locale, "kps": kps,
                       "wpm": wpm, "echo": echo,
                       "counts": counts["counts"] if counts else None,
                       "stale": len(counts["stale"]) if counts else None}
                rows.append(row)
                print("%s %s %d keys/s %s echo %s: %s" % (release, locale, kps,
                      wpm or "Orca's rate", "on" if echo else "off", row["counts"]),
                      file=sys.stderr, flush=True)
    return rows


def heard_report(rows):
    def cell(counts, kind, target):
        if not counts:
            return "—"
        heard, of = counts[kind]
        if not of:
            return "—"
        share = 100.0 * heard / of
        mark = "" if target is None else (" ✓" if share >= target else " **✗**")
        return "%d of %d (%.0f %%)%s" % (heard, of, share, mark)

    targets = {(kps, wpm): t for kps, wpm, _lines, t in HEARD_SPEEDS}
    table = ["| release, Orca | desktop | keys a second, rate | key echo | next character | "
             "after a wrong key, what was missed | line end | stale |",
             "| --- | --- | --- | --- | --- | --- | --- | --- |"]
    order = {locale: i for i, locale in enumerate(HEARD_LOCALES)}
    for row in sorted(rows, key=lambda r: (r["release"], not r["echo"], order.get(r["locale"], 9),
                                          r["kps"])):
        t = targets.get((row["kps"], row["wpm"]), (None, None, None))
        table.append("| %s, %s | %s | %d, %s | %s | %s | %s | %s | %s |" % (
            row["release"], row["orca"], row["locale"], row["kps"],
            "%d words a minute" % row["wpm"] if row["wpm"] else "Orca's rate",
            "on" if row["echo"] else "off", cell(row["counts"], "next", t[0]),
            cell(row["counts"], "missed", t[1]), cell(row["counts"], "line_end", t[2]),
            "—" if row["stale"] is None else row["stale"]))
    now = datetime.datetime.now().astimezone()
    return "\n".join([
        HEARD_BEGIN,
        "## What a learner hears",
        "",
        "Generated by `bench/screenreader_cost.py --heard`, last on %s." % now.strftime(
            "%Y-%m-%d %H:%M %Z"),
        "",
        *table,
        "",
        "- Each run: `tests/screenreader/heard_at_speed.py` on the private desktop of",
        "  tests/screenreader/orca_session.sh with `RIDERAR_SPEECH=timed`: every message is said in",
        "  real time, from when it reaches the speech module for as long as espeak-ng's voice for it",
        "  lasts (without the pause after it), at the rate its client asked for, or at 320 words a",
        "  minute for every client where the row says so. Orca with its default settings, or with",
        "  only its key echo off.",
        "- Three lines of a passage typed at a steady rate, one key in ten a wrong letter, Enter at",
        "  each line end. Heard: the message began before the next key and was said to the end.",
        "  Next character: after each correct key that leaves a character due. After a wrong key:",
        "  the message naming what was due instead. Line end: Enter, once it is due. Stale: a",
        "  message naming a character begun more than 60 ms after the key that typed past it.",
        "- ✓ and ✗ against the targets: at 2 keys a second 90 %, 90 % and every line end; at 4",
        "  keys a second 75 %, 90 % and 90 %; at 8 keys a second 90 % after a wrong key.",
        "<!-- heard data: %s -->" % json.dumps(rows, ensure_ascii=False),
        HEARD_END,
    ])


def write_heard(rows):
    text = DOCUMENT.read_text(encoding="utf-8") if DOCUMENT.exists() else "# Performance\n"
    pattern = re.compile(re.escape(HEARD_BEGIN) + ".*?" + re.escape(HEARD_END), re.S)
    old = pattern.search(text)
    kept = []
    if old:
        data = HEARD_DATA.search(old.group(0))
        releases = {row["release"] for row in rows}
        kept = [row for row in (json.loads(data.group(1)) if data else [])
                if row["release"] not in releases]
    section = heard_report(kept + rows)
    if old:
        text = pattern.sub(lambda _m: section, text)
    else:
        text = text.rstrip("\n") + "\n\n" + section + "\n"
    DOCUMENT.write_text(text, encoding="utf-8")
    return section


def orca_version():
    """"Orca 43.1": what `orca --version` says, asked with a scratch home, since Orca's sound
    library would otherwise leave its cache in the real one."""
    with tempfile.TemporaryDirectory() as home:
        try:
            out = subprocess.run(["orca", "--version"], capture_output=True, text=True,
                                 env=dict(os.environ, HOME=home, XDG_CACHE_HOME=home)).stdout
        except OSError:
            return "Orca"
    found = re.search(r"(\d+\.\d+(\.\d+)?)", out)
    return "Orca " + found.group(1) if found else "Orca"


def write_section(section):
    text = DOCUMENT.read_text(encoding="utf-8") if DOCUMENT.exists() else "# Performance\n"
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
    if pattern.search(text):
        text = pattern.sub(lambda _m: section, text)
    else:
        text = text.rstrip("\n") + "\n\n" + section + "\n"
    DOCUMENT.write_text(text, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", type=Path,
                        default=ROOT / "build" / "bench" / "app" / "riderar-typing")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--locale", default="en_US.UTF-8")
    parser.add_argument("--no-write", action="store_true", help="print only")
    parser.add_argument("--heard", action="store_true",
                        help="measure what is heard at typing speed instead")
    parser.add_argument("--heard-json", type=Path, help="also write this release's heard rows here")
    parser.add_argument("--add-heard", type=Path, action="append", default=[],
                        help="heard rows measured elsewhere, to put in the table")
    parser.add_argument("--no-measure", action="store_true",
                        help="with --heard: write the table from --add-heard alone")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--with-orca", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.inside:
        print(json.dumps(measure_inside(str(options.program), options.with_orca)), flush=True)
        return 0
    program = options.program.resolve()
    if not program.exists() and not options.no_measure:
        print("screenreader_cost.py: build %s first" % program, file=sys.stderr)
        return 1
    if options.heard:
        rows = [] if options.no_measure else measure_heard(program)
        if options.heard_json:
            options.heard_json.write_text(json.dumps(rows, ensure_ascii=False))
        for extra in options.add_heard:
            rows += json.loads(extra.read_text())
        if options.no_write:
            print(heard_report(rows))
        else:
            print(write_heard(rows))
        return 0
    orca_runs, bare_runs = [], []
    for i in range(options.runs):
        for with_orca, runs in ((True, orca_runs), (False, bare_runs)):
            result = run_session(program, with_orca, options.locale)
            runs.append(result)
            print("run %d/%d %s: burst %s of %d keys, idle after %.2f s; %.2f ms per key"
                  % (i + 1, options.runs, "with Orca" if with_orca else "without",
                     result["burst_handled"], result["burst_keys"], result["burst_idle_s"],
                     result["program_ms_per_key"]), file=sys.stderr, flush=True)
    section = report(program, options.locale, orca_runs, bare_runs,
                     traffic(program, options.locale))
    print(section)
    if not options.no_write:
        write_section(section)
    return 0


if __name__ == "__main__":
    sys.exit(main())
