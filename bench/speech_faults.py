#!/usr/bin/env python3
"""The window against a speech server that misbehaves: how soon each key lights on screen, how
much CPU the program uses while idle, and what it prints, with a screen reader flagged as
running and its speech socket given to a server that answers, listens and never accepts,
accepts and never reads, floods replies, closes in the middle of a message, or is a regular
file, a directory or a path where nothing is.

Runs under an Xvfb of its own, with no window manager, as bench/measure.py does, in a private
session bus: the accessibility bus's ScreenReaderEnabled flag stands for a screen reader, so the
program speaks, and only to the server here (SPEECHD_ADDRESS). The key-to-screen time is
riderar-xprobe's, as bench/measure.py takes it.

    python3 bench/speech_faults.py [--program build/bench/app/riderar-typing]
        [--probe build/bench/bench/riderar-xprobe] [--keys 200]
"""

import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(Path(__file__).resolve().parent))
import measure  # noqa: E402

CASES = ["answers", "never accepts", "never reads", "floods", "closes mid-message",
         "regular file", "directory", "no such path"]
IDLE_SECONDS = 10


class Server:
    """A speech server at `path` that behaves as `case` says, in threads of its own."""

    def __init__(self, path, case):
        self.path, self.case, self.stopped = path, case, False
        self.listener = None
        self.connections = self.messages = 0
        if case == "regular file":
            Path(path).write_text("not a socket")
        elif case == "directory":
            os.mkdir(path)
        elif case != "no such path":
            self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.listener.bind(path)
            self.listener.listen(0 if case == "never accepts" else 16)
            if case != "never accepts":
                threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while not self.stopped:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    def serve(self, client):
        try:
            if self.case == "never reads":
                while not self.stopped:
                    time.sleep(0.5)
            elif self.case == "floods":
                replies = b"200 OK\r\n" * 8192
                while not self.stopped:
                    client.sendall(replies)
            else:
                pending, in_message = b"", False
                while not self.stopped:
                    data = client.recv(4096)
                    if not data:
                        return
                    pending += data
                    while b"\n" in pending:
                        line, pending = pending.split(b"\n", 1)
                        line = line.rstrip(b"\r")
                        if in_message:
                            if self.case == "closes mid-message":
                                client.close()
                                return
                            if line == b".":
                                in_message = False
                                self.messages += 1
                                client.sendall(b"225-1\r\n225 OK MESSAGE QUEUED\r\n")
                        elif line.upper() == b"SPEAK":
                            in_message = True
                            client.sendall(b"230 OK RECEIVING DATA\r\n")
                        else:
                            client.sendall(b"200 OK\r\n")
        except OSError:
            return
        finally:
            client.close()

    def stop(self):
        self.stopped = True
        if self.listener:
            self.listener.close()


def flag_screen_reader():
    """Sets the accessibility bus's ScreenReaderEnabled, which starts its launcher."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:ScreenReaderEnabled",
                    "variant:boolean:true"], check=True, capture_output=True)


def measure_case(options, case, keys, workdir):
    path = os.path.join(workdir, "speechd.sock")
    server = Server(path, case)
    env = dict(os.environ, SPEECHD_ADDRESS="unix_socket:" + path, QT_QPA_PLATFORM="xcb")
    log_path = Path(workdir) / ("program-%s.log" % case.replace(" ", "-"))
    result = {"case": case}
    try:
        with open(log_path, "w") as log:
            points = [measure.face_point(keys[i]) for i in (ord("a"), 8)]
            probe = measure.Probe(options.probe, [options.program], "Riderar", points, env, log)
            try:
                time.sleep(2.0)
                probe.ask("focus")
                probe.ask("key s Alt_L")
                time.sleep(1.0)
                # A sure mistake, so that the accuracy warning comes now rather than in the
                # middle of the timing, and Enter to close it, as bench/measure.py does.
                probe.ask("key backslash")
                time.sleep(1.0)
                probe.ask("key Return")
                time.sleep(1.0)
                strokes = measure.Keystrokes(keys)
                lit = []
                for _ in range(options.keys):
                    keysym, region = strokes.next()
                    ms, ok = probe.light(keysym, region)
                    if ok:
                        lit.append(ms)
                time.sleep(1.0)
                _stat, precise = measure.idle_cpu(probe.pid, IDLE_SECONDS)
                result.update({
                    "keys": options.keys, "lit": len(lit),
                    "p50_ms": statistics.median(lit) if lit else None,
                    "p99_ms": sorted(lit)[int(0.99 * (len(lit) - 1))] if lit else None,
                    "max_ms": max(lit) if lit else None,
                    "idle_percent": None if precise is None
                    else 100.0 * precise / (IDLE_SECONDS * 1000.0)})
            finally:
                probe.close()
    finally:
        server.stop()
    result["connections"], result["messages"] = server.connections, server.messages
    # What the program printed; the probe writes nothing of its own there but on failure.
    result["printed_lines"] = len([line for line in log_path.read_text().splitlines()
                                   if line.strip()])
    return result


def inside(options):
    keys = measure.read_keys()
    with tempfile.TemporaryDirectory() as runtime, open(os.path.join(runtime, "xvfb.log"),
                                                       "w") as log:
        os.chmod(runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        server = measure.Xvfb(measure.free_display(90), log)
        os.environ["DISPLAY"] = ":%d" % server.number
        try:
            flag_screen_reader()
            results = []
            for case in CASES:
                with tempfile.TemporaryDirectory() as workdir:
                    results.append(measure_case(options, case, keys, workdir))
                    print(json.dumps(results[-1]), file=sys.stderr, flush=True)
        finally:
            server.stop()
    print(json.dumps(results), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", type=Path,
                        default=ROOT / "build" / "bench" / "app" / "riderar-typing")
    parser.add_argument("--probe", type=Path,
                        default=ROOT / "build" / "bench" / "bench" / "riderar-xprobe")
    parser.add_argument("--keys", type=int, default=600)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    options.program, options.probe = options.program.resolve(), options.probe.resolve()
    if options.inside:
        inside(options)
        return 0
    done = subprocess.run(["dbus-run-session", "--", "/usr/bin/python3",
                           str(Path(__file__).resolve()), "--inside", "--program",
                           str(options.program), "--probe", str(options.probe), "--keys",
                           str(options.keys)], capture_output=True, text=True, timeout=1800)
    rows = next((json.loads(line) for line in done.stdout.splitlines() if line.startswith("[")),
                None)
    if rows is None:
        print(done.stdout + done.stderr, file=sys.stderr)
        return 1
    print("| the speech server | keys lit | key to screen, median | 99th percentile | slowest "
          "| idle CPU | lines printed | connections it took | messages it took |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    for r in rows:
        print("| %s | %s of %s | %.1f ms | %.1f ms | %.1f ms | %.2f %% | %d | %d | %d |" % (
            r["case"], r["lit"], r["keys"], r["p50_ms"] or 0, r["p99_ms"] or 0,
            r["max_ms"] or 0, r["idle_percent"] or 0, r["printed_lines"], r["connections"],
            r["messages"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
