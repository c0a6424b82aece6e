#!/usr/bin/env python3
"""Whole-program figures for riderar-typing, read against three floors: a bare Qt window
(riderar-floor), the same window with one label of every caption the program shows, in its
fonts (riderar-content-floor), and that label with a digit in each of the passage's two fonts
besides (riderar-content-floor --passage-fonts).

Runs the program and the three floors in turn, each started fresh under its own Xvfb with no
window manager, and measures start-up time, memory, idle CPU and key-to-screen latency; counts
each one's instructions from its start to its first painted frame with callgrind. Prints a
markdown table and writes it, with how each figure was taken, to docs/performance.md.

    python3 bench/measure.py [--runs 10] [--keystrokes 200] [--output docs/performance.md]

Build the four executables first:
    cmake --preset bench && cmake --build --preset bench
"""

import argparse
import contextlib
import datetime
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "bench"  # the optimised build: cmake --preset bench

SCREEN = "1280x1024x24"
IDLE_SECONDS = 10.0
SETTLE_SECONDS = 2.0  # after the window appears, before memory is read
TYPED_FOR_MEMORY = 1000
LIGHT_TIMEOUT_MS = 2000
TARGETS = {
    "startup": 1.3,  # times the bare floor
    "rss": 1.3,  # times the bare floor
    "instructions": 1.05,  # times the fonts floor
    "typed_rss": 1.06,  # times the fonts floor
    "idle_ms": 2.0,  # ms of CPU per 10 s
    "p99_ms": 8.0,
}


class MeasureError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# The window's layout, read from the program's own tables so that the probe looks where the
# program draws.


def twips_to_pixels(twips):
    # As app/window/twips.h: to the nearest pixel, halves away from zero.
    return (twips * 2 + 15) // 30 if twips >= 0 else -((-twips * 2 + 15) // 30)


def read_form_size():
    text = (ROOT / "app" / "window" / "formlayout.h").read_text(encoding="utf-8")
    sizes = {}
    for name in ("Width", "Height"):
        match = re.search(r"formClient%sTwips\s*=\s*(\d+)" % name, text)
        if not match:
            raise MeasureError("cannot find formClient%sTwips in app/window/formlayout.h" % name)
        sizes[name] = twips_to_pixels(int(match.group(1)))
    return sizes["Width"], sizes["Height"]


def read_keys():
    """Working key buttons by index: (left, top, width, height) in pixels."""
    text = (ROOT / "app" / "window" / "keyboardlayout.h").read_text(encoding="utf-8")
    row = re.compile(
        r'\{\s*(\d+),\s*(Keys|Key),\s*(\d+),\s*"((?:[^"\\]|\\.)*)",\s*(\d+),\s*(\d+),\s*(\d+),')
    keys = {}
    for match in row.finditer(text):
        top, array, index, _caption, left, width, height = match.groups()
        if array != "Keys":
            continue
        keys[int(index)] = tuple(twips_to_pixels(int(v)) for v in (left, top, width, height))
    for needed in [8] + [ord(c) for c in "abcdefghijklmnopqrstuvwxyz"]:
        if needed not in keys:
            raise MeasureError("app/window/keyboardlayout.h has no key button %d" % needed)
    return keys


def centre_region(rect):
    """The middle half of a key button each way: inside its bevel, round its caption."""
    left, top, width, height = rect
    w, h = max(1, width // 2), max(1, height // 2)
    return (left + (width - w) // 2, top + (height - h) // 2, w, h)


def face_point(rect):
    """A point of a key button's face, clear of its bevel and caption."""
    left, top, _width, _height = rect
    return (left + 4, top + 4)


# ---------------------------------------------------------------------------------------------
# Processes


def sample_cpu(pid):
    """(utime+stime in ms from /proc/PID/stat, on-CPU ns summed over /proc/PID/task/*/schedstat
    or None)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime: fields 14 and 15
    stat_ms = ticks * 1000.0 / os.sysconf("SC_CLK_TCK")
    total_ns = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total_ns += int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        total_ns = None
    return stat_ms, total_ns


def sample_memory(pid):
    """(VmRSS, VmHWM) in kB."""
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values["VmRSS"], values["VmHWM"]


def idle_cpu(pid, seconds):
    stat0, ns0 = sample_cpu(pid)
    time.sleep(seconds)
    stat1, ns1 = sample_cpu(pid)
    precise = None if ns0 is None or ns1 is None else (ns1 - ns0) / 1e6
    return stat1 - stat0, precise


def free_display(start):
    n = start
    while os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
        n += 1
    return n


class Xvfb:
    def __init__(self, number, log):
        self.number = number
        self.process = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-screen", "0", SCREEN, "-nolisten", "tcp"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        socket = "/tmp/.X11-unix/X%d" % number
        deadline = time.monotonic() + 10
        while not os.path.exists(socket):
            if self.process.poll() is not None:
                raise MeasureError("Xvfb :%d exited at once (see %s)" % (number, log.name))
            if time.monotonic() > deadline:
                self.stop()
                raise MeasureError("Xvfb :%d did not come up within 10 s" % number)
            time.sleep(0.01)
        # The socket appears a little before the server answers; let it settle so that its
        # start-up does not land in the client's.
        time.sleep(0.2)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Probe:
    """riderar-xprobe running one client; see bench/xprobe.c for its protocol."""

    def __init__(self, probe, command, title, points, env, log):
        argv = [str(probe), "--title", title, "--timeout", "30"]
        for x, y in points:
            argv += ["--point", "%d,%d" % (x, y)]
        argv += ["--"] + [str(c) for c in command]
        self.log = log
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, env=env, text=True, bufsize=1)
        self.info = {}
        while True:
            line = self._line()
            word, _, rest = line.partition(" ")
            if word == "ready":
                break
            if word == "error":
                raise MeasureError("%s: %s (see %s)" % (command[0], rest, log.name))
            self.info[word] = rest
        self.pid = int(self.info["pid"])
        self.mapped_ms = float(self.info["mapped_ms"])
        self.painted_ms = float(self.info["painted_ms"])

    def _line(self):
        line = self.process.stdout.readline()
        if not line:
            raise MeasureError("riderar-xprobe ended unexpectedly (see %s)" % self.log.name)
        return line.strip()

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self._line()
        if answer.startswith("error"):
            raise MeasureError("probe: %s: %s" % (command, answer))
        return answer

    def light(self, keysym, region, timeout_ms=LIGHT_TIMEOUT_MS):
        """ms from the press until the region showed the lit colour, and whether it did."""
        x, y, w, h = region
        answer = self.ask("light %s %d %d %d %d %d" % (keysym, x, y, w, h, timeout_ms))
        word, _, value = answer.partition(" ")
        return float(value), word == "lit"

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.stdout.readline()
            except (BrokenPipeError, OSError):
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# ---------------------------------------------------------------------------------------------
# One run of each


class Keystrokes:
    """Letters a..z in turn, each followed by Backspace: the caret never gets far, so the passage
    never ends, and the lit key changes with every keystroke."""

    def __init__(self, keys):
        self.keys = keys
        self.count = 0

    def next(self):
        n = self.count
        self.count += 1
        if n % 2:
            return "BackSpace", centre_region(self.keys[8])
        letter = "abcdefghijklmnopqrstuvwxyz"[(n // 2) % 26]
        return letter, centre_region(self.keys[ord(letter)])


def start_and_settle(probe_path, command, points, env, log, result):
    """Starts the client under the probe and takes the figures of its first seconds: start-up,
    memory once it has settled, and CPU over the idle time after."""
    probe = Probe(probe_path, command, "Riderar", points, env, log)
    appeared = time.monotonic()
    result["mapped_ms"] = probe.mapped_ms
    result["startup_ms"] = probe.painted_ms
    time.sleep(max(0.0, appeared + SETTLE_SECONDS - time.monotonic()))
    result["rss_kb"], result["hwm_kb"] = sample_memory(probe.pid)
    result["idle_start_ms"], result["idle_start_precise_ms"] = idle_cpu(probe.pid, IDLE_SECONDS)
    return probe


@contextlib.contextmanager
def probed_client(options, name, command, points, display, workdir, result):
    """A client started under an Xvfb of its own and settled, with the probe that watches it and
    the log they write; the client, the probe and the server go when the block ends."""
    with open(workdir / ("%s-%d.log" % (name, display)), "w") as log:
        server = Xvfb(display, log)
        probe = None
        try:
            env = client_env(display, workdir)
            probe = start_and_settle(options.probe, command, points, env, log, result)
            yield probe, log
        finally:
            if probe:
                probe.close()
            server.stop()


def run_program(options, layout, display, workdir):
    keys = layout["keys"]
    points = [face_point(keys[i]) for i in (ord("a"), 8, 92, 32)]
    result = {}
    with probed_client(options, "program", [options.program], points, display, workdir,
                       result) as (probe, log):
        # A passage, a keystroke that is surely wrong (no passage holds a backslash) so that
        # the accuracy warning comes now rather than in the middle of the timing, and Enter
        # to close it.
        probe.ask("focus")
        probe.ask("key s Alt_L")
        time.sleep(0.5)
        probe.ask("key backslash")
        time.sleep(0.3)
        probe.ask("key Return")
        time.sleep(0.3)
        probe.ask("focus")
        typed = 3
        strokes = Keystrokes(keys)
        for _ in range(4):
            keysym, region = strokes.next()
            _ms, lit = probe.light(keysym, region)
            typed += 1
            if not lit:
                raise MeasureError(
                    "the program did not light the %s key after Alt+S (see %s)"
                    % (keysym, log.name))
        result["idle_passage_ms"], result["idle_passage_precise_ms"] = idle_cpu(
            probe.pid, IDLE_SECONDS)

        latencies, timeouts = [], 0
        for _ in range(options.keystrokes):
            keysym, region = strokes.next()
            ms, lit = probe.light(keysym, region)
            typed += 1
            latencies.append(ms)
            if not lit:
                timeouts += 1
                recover(probe)
            time.sleep(options.gap_ms / 1000.0)
        result["latencies"] = latencies
        result["timeouts"] = timeouts

        while typed < TYPED_FOR_MEMORY:
            keysym, region = strokes.next()
            _ms, lit = probe.light(keysym, region)
            typed += 1
            if not lit:
                recover(probe)
        time.sleep(1.0)
        result["typed_rss_kb"], result["typed_hwm_kb"] = sample_memory(probe.pid)
    return result


def recover(probe):
    # A key that never lit most likely went to a message box: Enter closes one, and the focus
    # goes back to the window.
    probe.ask("key Return")
    time.sleep(0.3)
    probe.ask("focus")


FLOORS = ("floor", "content", "fonts")  # bare, content, and content with the passage fonts


def floor_command(options, name):
    return {"floor": [options.floor], "content": [options.content_floor],
            "fonts": [options.content_floor, "--passage-fonts"]}[name]


def run_floor(options, layout, display, workdir, name):
    """The bare floor ("floor"), the content floor ("content") or the content floor with the
    passage fonts ("fonts"): each is sent the program's keystrokes, to no effect. The probe
    watches points that each one paints: the bare floor is grey from edge to edge, and the
    labels' text starts at the top left, so the centre and the bottom right are grey there too."""
    width, height = layout["size"]
    points = [(width // 2, height // 2), (2, 2), (width - 3, height - 3)]
    result = {}
    with probed_client(options, name, floor_command(options, name), points, display, workdir,
                       result) as (probe, _log):
        probe.ask("focus")
        strokes = Keystrokes(layout["keys"])
        for _ in range(TYPED_FOR_MEMORY):
            keysym, _region = strokes.next()
            probe.ask("key " + keysym)
        time.sleep(1.0)
        result["typed_rss_kb"], result["typed_hwm_kb"] = sample_memory(probe.pid)
    return result


def client_env(display, workdir):
    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"):
        env.pop(name, None)
    env["DISPLAY"] = ":%d" % display
    env["QT_QPA_PLATFORM"] = "xcb"
    runtime = workdir / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    return env


def count_instructions(command, workdir):
    """Instructions from the client's start to its first painted frame, offscreen: with
    RIDERAR_EXIT_AFTER_FIRST_PAINT set, each client ends once its first frame is painted
    (app/firstpaintexit.h)."""
    client, args = command[0], command[1:]
    out = workdir / ("callgrind-%s%s.out" % (client.name, "".join(args)))
    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "DISPLAY"):
        env.pop(name, None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["RIDERAR_EXIT_AFTER_FIRST_PAINT"] = "1"
    runtime = workdir / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    with open(workdir / ("callgrind-%s%s.log" % (client.name, "".join(args))), "w") as log:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=%s" % out,
                               str(client), *args], env=env, stdin=subprocess.DEVNULL, stdout=log,
                              stderr=log, timeout=600)
    if done.returncode != 0:
        raise MeasureError("%s under callgrind ended with status %d (see %s)"
                           % (client.name, done.returncode, log.name))
    for line in out.read_text().splitlines():
        if line.startswith(("summary:", "totals:")):
            return int(line.split()[1])
    raise MeasureError("no instruction total in %s" % out)


# ---------------------------------------------------------------------------------------------
# Figures


def percentile(values, fraction):
    """Nearest rank."""
    ordered = sorted(values)
    rank = max(1, min(len(ordered), int(-(-fraction * len(ordered) // 1))))
    return ordered[rank - 1]


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    ordered = sorted(values)
    q1, _, q3 = statistics.quantiles(ordered, n=4) if len(ordered) > 1 else (ordered[0],) * 3
    return {"median": statistics.median(ordered), "min": ordered[0], "max": ordered[-1],
            "q1": q1, "q3": q3}


def fmt(stats, unit, digits=1):
    if stats is None:
        return "n/a"
    d = "%%.%df" % digits
    return ("%s %s (%s–%s, IQR %s–%s)" % (d, unit, d, d, d, d)) % (
        stats["median"], stats["min"], stats["max"], stats["q1"], stats["q3"])


def ratio(program, floor):
    if program is None or floor is None:
        return None
    if floor["median"] == 0:
        return None
    return program["median"] / floor["median"]


def verdict(ok):
    return "met" if ok else "**missed**"


def build_report(options, programs, floors, contents, fonts, wall_seconds):
    def column(runs, key):
        return summary([r.get(key) for r in runs])

    def columns(runs):
        stats = {k: column(runs, k) for k in runs[0] if k not in ("latencies", "timeouts")}
        for k in [k for k in stats if k.endswith("_kb")]:
            stats[k] = {s: v / 1024.0 for s, v in stats[k].items()}
        return stats

    p, f, c, g = columns(programs), columns(floors), columns(contents), columns(fonts)
    latencies = [ms for r in programs for ms in r["latencies"]]
    timeouts = sum(r["timeouts"] for r in programs)
    p50, p99 = percentile(latencies, 0.50), percentile(latencies, 0.99)

    rows = []

    def row(name, key, unit, digits=1, target="", ok=None):
        floored = key in f and key in c and key in g
        ratios = [ratio(p[key], floor[key]) if floored else None for floor in (f, c, g)]
        rows.append("| %s | %s | %s | %s | %s | %s |" % (
            name, fmt(p[key], unit, digits),
            " | ".join(fmt(floor[key], unit, digits) if floored else "—" for floor in (f, c, g)),
            " | ".join("n/a" if r is None else "%.2f×" % r for r in ratios),
            target, "" if ok is None else verdict(ok(*ratios))))

    def bare(limit):
        return lambda rf, _rc, _rg: rf is not None and rf <= limit

    def with_fonts(limit):
        return lambda _rf, _rc, rg: rg is not None and rg <= limit

    def at_most(key, limit):
        return lambda _rf, _rc, _rg: p[key]["median"] <= limit

    row("start-up to first paint", "startup_ms", "ms", 1,
        "≤ %.1f× bare" % TARGETS["startup"], bare(TARGETS["startup"]))
    row("start-up to MapNotify", "mapped_ms", "ms")
    row("instructions to first paint (callgrind)", "instructions_m", "M", 1,
        "≤ %.2f× fonts" % TARGETS["instructions"], with_fonts(TARGETS["instructions"]))
    row("VmRSS 2 s after the window appears", "rss_kb", "MiB", 1,
        "≤ %.1f× bare" % TARGETS["rss"], bare(TARGETS["rss"]))
    row("VmRSS after %d keystrokes" % TYPED_FOR_MEMORY, "typed_rss_kb", "MiB", 1,
        "≤ %.1f× bare, ≤ %.2f× fonts" % (TARGETS["rss"], TARGETS["typed_rss"]),
        lambda *r: bare(TARGETS["rss"])(*r) and with_fonts(TARGETS["typed_rss"])(*r))
    row("VmHWM 2 s after the window appears", "hwm_kb", "MiB")
    row("VmHWM after %d keystrokes" % TYPED_FOR_MEMORY, "typed_hwm_kb", "MiB")
    idle_target = "≤ %.0f ms per 10 s" % TARGETS["idle_ms"]
    row("idle CPU, 10 s after start (utime+stime)", "idle_start_ms", "ms", 0, idle_target,
        at_most("idle_start_ms", TARGETS["idle_ms"]))
    if p["idle_start_precise_ms"]:
        row("idle CPU, 10 s after start (schedstat)", "idle_start_precise_ms", "ms", 2,
            idle_target, at_most("idle_start_precise_ms", TARGETS["idle_ms"]))
    row("idle CPU, 10 s with a passage shown (utime+stime)", "idle_passage_ms", "ms", 0,
        idle_target, at_most("idle_passage_ms", TARGETS["idle_ms"]))
    if p["idle_passage_precise_ms"]:
        row("idle CPU, 10 s with a passage shown (schedstat)", "idle_passage_precise_ms", "ms",
            2, idle_target, at_most("idle_passage_precise_ms", TARGETS["idle_ms"]))
    plain = "| %s | %s | — | — | — | n/a | n/a | n/a | %s | %s |"
    rows.append(plain % ("key-to-screen latency p50", "%.2f ms" % p50, "", ""))
    rows.append(plain % ("key-to-screen latency p99", "%.2f ms" % p99,
                         "≤ %.0f ms" % TARGETS["p99_ms"], verdict(p99 <= TARGETS["p99_ms"])))
    rows.append(plain % ("key-to-screen latency max",
                         "%.2f ms (%d of %d samples not lit within %d ms)"
                         % (max(latencies), timeouts, len(latencies), LIGHT_TIMEOUT_MS), "", ""))

    table = "\n".join(
        ["| figure | program: median (min–max, IQR) | bare floor | content floor | fonts floor | "
         "program/bare | program/content | program/fonts | target | |",
         "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"] + rows)
    def each(runs, key, scale=1.0):
        return " / ".join("%.1f" % (run[key] / scale) for run in runs)

    per_run = "\n".join(
        ["| run | start-up ms (program / bare / content / fonts) | "
         "RSS MiB (program / bare / content / fonts) | "
         "RSS MiB after keys (program / bare / content / fonts) | "
         "program idle ms (start / passage) | program latency p50 / p99 ms |",
         "| --- | --- | --- | --- | --- | --- |"]
        + ["| %d | %s | %s | %s | %s / %s | %.2f / %.2f |" % (
               i + 1, each(round_, "startup_ms"), each(round_, "rss_kb", 1024.0),
               each(round_, "typed_rss_kb", 1024.0),
               precise(round_[0], "idle_start"), precise(round_[0], "idle_passage"),
               percentile(round_[0]["latencies"], 0.5), percentile(round_[0]["latencies"], 0.99))
           for i, round_ in enumerate(zip(programs, floors, contents, fonts))])
    return table, per_run, len(latencies)


def precise(run, key):
    value = run.get(key + "_precise_ms")
    return "%.0f" % run[key + "_ms"] if value is None else "%.2f" % value


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%d CPUs (nproc), %s, Linux %s" % (os.cpu_count() or 0, model, os.uname().release)


def qt_version():
    for command in (["pkg-config", "--modversion", "Qt6Widgets"],
                    ["dpkg-query", "-W", "-f=${Version}", "libqt6widgets6"]):
        try:
            out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
            if out.strip():
                return out.strip()
        except (OSError, subprocess.CalledProcessError):
            continue
    return "unknown"


def write_document(options, table, per_run, samples, wall_seconds):
    command = "python3 " + " ".join(shlex.quote(a) for a in
                                    [os.path.relpath(sys.argv[0], ROOT)] + sys.argv[1:])
    now = datetime.datetime.now().astimezone()
    text = f"""# Performance

Generated by `bench/measure.py`; do not edit by hand, run it again.

- Date: {now.strftime("%Y-%m-%d %H:%M %Z")}
- Machine: {machine()}
- Qt: {qt_version()}
- Command (from the top of the work tree): `{command}`
- {options.runs} runs each of the program and the three floors, interleaved, after {options.warmup} discarded warm-up round(s); {options.callgrind_runs} callgrind count(s) of \
each, interleaved, before them; {samples} latency samples in all; {wall_seconds:.0f} s.

Three floors, built in the same optimised build:

- the **bare floor**, `riderar-floor` (bench/floorwindow.cpp): a `QApplication` and one plain
  `QWidget` of the practice window's client size with a title, shown, and nothing else;
- the **content floor**, `riderar-content-floor` (bench/contentfloor.cpp): the same window as one
  plain-text `QLabel` that holds every caption the practice window shows (frames, controls and
  key buttons, Chinese and Latin, wrapped to the window's width) in the window's font
  (app/widgets/fonts.cpp), which draws all of them but the scores' digits. Every window that shows
  these captions pays for fontconfig, a Latin face and a Chinese face; this floor pays that and
  nothing more;
- the **fonts floor**, `riderar-content-floor --passage-fonts`: the content floor with a "0"
  besides in each of the two sizes of the passage's face (9.75 points for the passage box and
  the echo, 18 for the scores), which the practice window loads for its first frame as well.
  This is the floor of a window that shows these captions in these fonts, and the one the
  program's targets for instructions and memory are read against.

The ratio columns are the program's median over each floor's median. The machine is shared, so
the times carry whatever else ran at the time: read the spread with the median. The instruction
counts repeat from run to run.

{table}

## Where the program stands above the floors

Instruction counts to the first paint, offscreen, Release build, from callgrind (they repeat to
within 0.1 M from run to run), taken on 2026-12-13 with 141 fonts installed (fonts-urw-base35 had
come onto the machine with other packages; with the 36 fonts of the package list alone the
content floor took 70.7 M rather than 84.6 M).

| part of the count to the first paint | program | fonts floor |
| --- | --- | --- |
| before `main`: loading and linking Qt and the libraries under it | 15.7 M | 15.7 M |
| `QApplication` | 1.7 M | 1.8 M |
| fonts: fontconfig's start (`FcInit`, 27.8 M), Qt's font list (35.2 M with it), the faces and their fallbacks (`QFontDatabasePrivate::findFont`) | 57.4 M | 57.4 M |
| glyphs measured and rasterised (`QFontEngineFT::loadGlyph`) | 16.5 M | 18.2 M |
| the rest: the window's controls built, shown and painted; the floor's one label | 13.4 M | 3.4 M |
| total | 104.7 M | 96.4 M |

- The fonts are the same four loads in both, and the floor rasterises more glyph images (178
  against 144) because its one text puts each letter at more sub-pixel positions.
- The program's own part, counted once more with every font and most glyphs loaded before the
  window is built (a measuring build that draws every caption first): building the controls
  about 4.0 M (the 72 key buttons 1.6 M, of which 0.7 M is Qt building an accessibility
  interface as each caption is set; the frames 0.45 M; the passage box, labels, colours and the
  picture 1.6 M), showing them 0.95 M (a show event and an accessibility event for each of 102
  widgets), painting them about 6.7 M besides the glyphs (each caption's layout and blending
  about 2.5 M, the bevels of 75 buttons 0.8 M, the frames' borders and fills 0.95 M, the three
  level buttons' round marks 0.77 M, the scores' sunken borders 0.33 M, a painter and an event
  for each widget about 1.3 M). Qt 6.4 builds an accessible interface for a widget at its first
  accessibility event, a caption set or its show, before it asks whether anything listens, so
  every control pays for one (about 0.9 M in all) with no screen reader.
- Cut from the first frame so far: 115.4 M before any cut, 107.9 M with the key buttons plain
  buttons painting themselves rather than push buttons (0.8 M), pictures read by the PNG reader
  alone and the window icon only when a size of it is asked for (2.9 M), the bevels and frame
  borders as filled rectangles where a pixel is one unit (3.8 M); 105.3 M with the application's
  font the window's before the window is built, so that the passage box's document is not laid
  out first in the desktop's default font (2.5 M); 104.7 M with the Tab order taken from the
  controls as they are built rather than looked up by name (0.6 M).
- Memory after 1000 keystrokes, from `/proc/PID/smaps` of the program and the fonts floor in the
  same runs as below: the program holds 2.9 MiB more. Qt Widgets' code for the controls the
  floor does not have (text edit, scroll area, radio and push buttons, frames, the styles' and
  accessibility code for them) is 0.7 MiB at the start and 1.0 MiB once the accuracy warning
  has shown (its dialog, layout and button box); the heap is 0.6 MiB larger (the 102 widgets
  and their accessibility interfaces, the passages, what the warning box left); Qt GUI's code
  0.45 MiB; the program's own code 0.4 MiB; the Chinese face's pages, libX11, libpng and zlib
  about 0.4 MiB together (the warning's glyphs, the window icon the X server is sent). The
  program no longer calls the maths library's `pow` (the focus ring's contrast reads a table),
  whose code and tables were another 0.2 MiB. Keystrokes themselves add nothing measurable:
  over a million of them through the window offscreen (`riderar-soak`) the resident set stays
  flat from the 100,000th on.
- Idle, nothing runs: the caret is steady, and the minute timer, which starts with the first
  keystroke, is the only wake-up.

## How each figure is taken

- **Instructions to first paint**: `valgrind --tool=callgrind`, total instructions (all threads)
  of a run from the process's start until it ends, offscreen (`QT_QPA_PLATFORM=offscreen`, no X
  server), with `RIDERAR_EXIT_AFTER_FIRST_PAINT=1`: the program and the floors then end as soon
  as the first frame of their window is painted (app/firstpaintexit.h), so the count holds
  start-up alone, without waiting or tear-down.

Every other figure comes from a run that starts a new `Xvfb :N -screen 0 {SCREEN} -nolisten tcp` (a fresh display number each
time, killed afterwards), with no window manager and `QT_QPA_PLATFORM=xcb`. `riderar-xprobe`
(bench/xprobe.c) connects to it first, then forks and execs the client.

- **Start-up**: from just before `exec` to the first moment the window's pixels differ from what
  the screen showed there before the client ran, on `CLOCK_MONOTONIC`. The probe selects
  `SubstructureNotify` on the root window before the fork, takes the first `MapNotify` of a
  top-level whose name contains "Riderar" (the MapNotify time is the second start-up row), then
  polls `XGetImage` of a few pixels every 0.1 ms: for the program the faces of four key buttons
  (drawn grey on a black screen), for each floor its centre and two corners.
- **Memory**: `VmRSS` and `VmHWM` from `/proc/PID/status`, {SETTLE_SECONDS:.0f} s after the window
  is painted, and again 1 s after {TYPED_FOR_MEMORY} keystrokes (letters and Backspace in turn, as
  below). The floors are sent the same {TYPED_FOR_MEMORY} keystrokes.
- **Idle CPU**: `utime+stime` from `/proc/PID/stat` over {IDLE_SECONDS:.0f} s without input, in
  ms. Its resolution is one clock tick (10 ms), so the same interval is also read from the
  scheduler's on-CPU time, the first field of `/proc/PID/task/*/schedstat` summed over threads
  (ns). Taken from {SETTLE_SECONDS:.0f} s to {SETTLE_SECONDS + IDLE_SECONDS:.0f} s after the window
  appears, and for the program once more with a passage shown: Alt+S, one wrong keystroke
  (backslash, which no passage holds) so that the accuracy warning comes at once, Enter to close
  it, four keystrokes, then {IDLE_SECONDS:.0f} s of nothing.
- **Key-to-screen latency**: right after that, {options.keystrokes} keystrokes per run through
  XTEST, alternating a letter (a to z in turn) and Backspace so that the caret stays put, the
  passage never ends and the lit key always changes. Each is timed from just before
  `XTestFakeKeyEvent` (key codes by `XKeysymToKeycode`) to the first `XGetImage` of the middle
  half of the key button's rectangle that holds at least four pixels of RGB (225,25,25),
  polled every 0.1 ms; then the key is released, and the next one follows {options.gap_ms:.0f} ms
  later. The window gets the input focus with `XSetInputFocus`. Percentiles are nearest-rank over
  all runs together; a key not lit within {LIGHT_TIMEOUT_MS} ms counts at that time. Server
  autorepeat is off, so a slow answer cannot repeat a key.

## Each run

{per_run}
"""
    # The sections other tools write (the screen-reader figures and what a learner hears, from
    # bench/screenreader_cost.py; the braille figures) stay as they were, each between its
    # "<!-- NAME figures: ... -->" and "<!-- end of NAME figures -->".
    if options.output.exists():
        kept = re.finditer(r"<!-- ([\w -]+) figures:.*?<!-- end of \1 figures -->",
                           options.output.read_text(encoding="utf-8"), re.S)
        for section in kept:
            text = text.rstrip("\n") + "\n\n" + section.group(0) + "\n"
    options.output.parent.mkdir(parents=True, exist_ok=True)
    options.output.write_text(text, encoding="utf-8")


# ---------------------------------------------------------------------------------------------


def check_tools(options):
    problems = []
    if not shutil.which("Xvfb"):
        problems.append("Xvfb is not installed (apt-get install xvfb)")
    if options.callgrind_runs and not shutil.which("valgrind"):
        problems.append("valgrind is not installed (apt-get install valgrind)")
    for path, target in ((options.program, "riderar-typing"), (options.floor, "riderar-floor"),
                         (options.content_floor, "riderar-content-floor"),
                         (options.probe, "riderar-xprobe")):
        if not (path.is_file() and os.access(path, os.X_OK)):
            problems.append("%s is missing: build it with "
                            "`cmake --build --preset bench --target %s`" % (path, target))
    if not os.path.exists("/proc/self/status"):
        problems.append("/proc is not mounted")
    if problems:
        raise MeasureError("cannot measure:\n  " + "\n  ".join(problems))


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10,
                        help="runs of the program and of each floor (default 10)")
    parser.add_argument("--keystrokes", type=int, default=200,
                        help="latency samples per program run (default 200)")
    parser.add_argument("--program", type=Path, default=BUILD / "app" / "riderar-typing")
    parser.add_argument("--floor", type=Path, default=BUILD / "bench" / "riderar-floor")
    parser.add_argument("--content-floor", type=Path,
                        default=BUILD / "bench" / "riderar-content-floor")
    parser.add_argument("--probe", type=Path, default=BUILD / "bench" / "riderar-xprobe")
    parser.add_argument("--callgrind-runs", type=int, default=1,
                        help="callgrind counts of each client (default 1; they repeat)")
    parser.add_argument("--output", type=Path, default=ROOT / "docs" / "performance.md")
    parser.add_argument("--warmup", type=int, default=1,
                        help="rounds of runs made first and left out (default 1)")
    parser.add_argument("--gap-ms", type=float, default=30.0,
                        help="pause after each timed keystroke (default 30)")
    parser.add_argument("--display", type=int, default=70,
                        help="first X display number to try (default 70)")
    options = parser.parse_args()
    if options.runs < 1 or options.keystrokes < 1 or options.warmup < 0 \
            or options.callgrind_runs < 1:
        parser.error("--runs, --keystrokes and --callgrind-runs must be at least 1, "
                     "--warmup at least 0")
    if options.keystrokes + 8 > TYPED_FOR_MEMORY:
        parser.error("--keystrokes must leave room within the %d keystrokes typed for memory"
                     % TYPED_FOR_MEMORY)
    for name in ("program", "floor", "content_floor", "probe"):
        setattr(options, name, getattr(options, name).resolve())
    return options


def main():
    options = parse_options()
    try:
        check_tools(options)
        layout = {"size": read_form_size(), "keys": read_keys()}
        started = time.monotonic()
        # The clients' and servers' logs; kept when something goes wrong.
        workdir = Path(tempfile.mkdtemp(prefix="riderar-measure-"))
        programs, floors, contents, fonts = run_all(options, layout, workdir)
        shutil.rmtree(workdir, ignore_errors=True)
        wall = time.monotonic() - started
        table, per_run, samples = build_report(options, programs, floors, contents, fonts, wall)
        write_document(options, table, per_run, samples, wall)
        print(table)
        print("\nwritten to %s" % os.path.relpath(options.output, Path.cwd()))
    except MeasureError as error:
        print("measure.py: %s" % error, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    return 0


def run_all(options, layout, workdir):
    """The program and the three floors in turn: first their instruction counts, then their
    runs, each on a display number not used before."""
    commands = [[options.program]] + [floor_command(options, name) for name in FLOORS]
    counts = [[] for _ in commands]
    for i in range(options.callgrind_runs):
        for command, found in zip(commands, counts):
            found.append(count_instructions(command, workdir) / 1e6)
        print("callgrind %d/%d: %.1f M instructions to first paint (bare %.1f M, content %.1f M, "
              "fonts %.1f M)"
              % (i + 1, options.callgrind_runs, counts[0][-1], counts[1][-1], counts[2][-1],
                 counts[3][-1]), file=sys.stderr, flush=True)
    programs, floors, contents, fonts = [], [], [], []
    display = options.display
    for i in range(options.warmup + options.runs):
        label = "warm-up" if i < options.warmup else "run %d/%d" % (
            i - options.warmup + 1, options.runs)
        display = free_display(display)
        a = run_program(options, layout, display, workdir)
        floored = []
        for name in FLOORS:
            display = free_display(display + 1)
            floored.append(run_floor(options, layout, display, workdir, name))
        b, c, d = floored
        display += 1
        print("%s: start-up %.1f ms (bare %.1f ms, content %.1f ms, fonts %.1f ms), RSS after "
              "keys %.1f MiB (fonts %.1f MiB), latency p99 %.2f ms, idle %.2f ms"
              % (label, a["startup_ms"], b["startup_ms"], c["startup_ms"], d["startup_ms"],
                 a["typed_rss_kb"] / 1024.0, d["typed_rss_kb"] / 1024.0,
                 percentile(a["latencies"], 0.99),
                 a["idle_passage_precise_ms"] or a["idle_passage_ms"]),
              file=sys.stderr, flush=True)
        if i >= options.warmup:
            programs.append(a)
            floors.append(b)
            contents.append(c)
            fonts.append(d)
    # Each run carries the median count, so that the summary shows it as it shows the rest.
    for runs, found in zip((programs, floors, contents, fonts), counts):
        for run in runs:
            run["instructions_m"] = statistics.median(found)
    return programs, floors, contents, fonts


if __name__ == "__main__":
    sys.exit(main())
