#!/usr/bin/env python3
"""The practice window under Wayland, end to end, with real keyboard input.

Starts a headless sway (wlroots, pixman renderer, no GPU, no input devices) on a socket of its
own in a scratch folder, runs the program on it with QT_QPA_PLATFORM=wayland and no DISPLAY,
types through the virtual-keyboard protocol (wtype) and looks at the screen through screencopy
(grim) and at the windows through sway's IPC (swaymsg):

  - the window appears with its caption and its size;
  - Alt+S puts a passage in the yellow box;
  - a typed key lights its on-screen key in exactly RGB (225,25,25), and the key lit before it
    goes back to grey;
  - a wrong first keystroke brings the warning box, once; Enter closes it and goes no further;
  - Alt+E ends the program with status 0, without a word on the program's output; with
    --close-through-compositor, so does sway closing the window (the close box).

sway will not run as root; as root the test runs it as nobody (or RIDERAR_WAYLAND_USER) and
everything else as root.

Places and colours come from app/window/formlayout.h, app/window/keyboardlayout.h and engine/, so that the
test follows the layout tables.

  wayland_test.py PROGRAM [--keep-screenshots DIR] [--close-through-compositor]

Exits 0 when every check holds, 1 with a message naming the check that failed, and 77 when a
tool it needs is not installed (ctest reports that as skipped).
"""

import argparse
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
TOOLS = ("sway", "swaymsg", "wtype", "grim")
SKIP = 77

# Time-outs: generous, they only bound how long a failure takes to show.
START_TIMEOUT = 10.0
STEP_TIMEOUT = 10.0
WHOLE_RUN_TIMEOUT = 50

LIT = (225, 25, 25)
PASSAGE_BACK = (255, 255, 128)
OUTPUT_WIDTH, OUTPUT_HEIGHT = 1024, 768


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def log(message):
    print(f"wayland_test: {message}", flush=True)


# ---- the layout tables ------------------------------------------------------------------------

def twips_to_pixels(twips):
    # As app/window/twips.h: 15 twips to a pixel, rounded to the nearest.
    return (twips * 2 + 15) // 30 if twips >= 0 else -((-twips * 2 + 15) // 30)


def read_source(relative):
    return (SOURCE_DIR / relative).read_text(encoding="utf-8")


def cpp_string(body):
    # The captions escape nothing but the backslash.
    return body.replace("\\\\", "\\")


class Layout:
    """What the test needs from the layout tables, in pixels relative to the client area."""

    def __init__(self):
        form = read_source("app/window/formlayout.h")
        keys = read_source("app/window/keyboardlayout.h")
        engine = read_source("engine/practiceengine.cpp")

        def constant(name, pattern):
            found = re.search(rf"{name}\s*=\s*{pattern};", form)
            if not found:
                fail(f"app/window/formlayout.h: {name} not found")
            return found.group(1)

        title = constant("formCaptionTitle", r'"([^"]*)"')
        blanks = int(constant("formCaptionBlanks", r"(\d+)"))
        # The contact address the build was given, if any; the title alone without one.
        contact = os.environ.get("RIDERAR_CONTACT", "")
        self.caption = title + (" " * blanks + contact if contact else "")
        self.width = twips_to_pixels(int(constant("formClientWidthTwips", r"(\d+)")))
        self.height = twips_to_pixels(int(constant("formClientHeightTwips", r"(\d+)")))

        frame = re.search(r'\{"Frame3\(1\)",\s*"",\s*(\d+),\s*(\d+),', form)
        box = re.search(r'\{"Text1",\s*ControlKind::PassageBox,\s*"Frame3\(1\)",'
                        r"\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),", form)
        if not frame or not box:
            fail("app/window/formlayout.h: Frame3(1) or Text1 not found")
        # A frame's controls are placed relative to the frame.
        left = int(frame.group(1)) + int(box.group(1))
        top = int(frame.group(2)) + int(box.group(2))
        self.passage_box = (twips_to_pixels(left), twips_to_pixels(top),
                            twips_to_pixels(int(box.group(3))), twips_to_pixels(int(box.group(4))))

        self.keys = {}
        row = re.compile(r'\{\s*(\d+),\s*(Keys|Key),\s*(\d+),\s*"((?:[^"\\]|\\.)*)",'
                         r"\s*(\d+),\s*(\d+),\s*(\d+),\s*\d+\s*\}")
        for top, array, index, caption, left, width, height in row.findall(keys):
            if array == "Keys":
                self.keys[int(index)] = (cpp_string(caption), (
                    twips_to_pixels(int(left)), twips_to_pixels(int(top)),
                    twips_to_pixels(int(width)), twips_to_pixels(int(height))))
        if len(self.keys) < 40:
            fail(f"app/window/keyboardlayout.h: only {len(self.keys)} working keys found")

        warning = re.search(r'warningTitle\s*=\s*u"([^"]*)"', engine)
        if not warning:
            fail("engine/practiceengine.cpp: warningTitle not found")
        self.warning_title = warning.group(1)

    def key(self, character):
        index = ord(character.lower())
        if index not in self.keys:
            fail(f"no on-screen key for {character!r}")
        return self.keys[index]


# ---- screenshots ------------------------------------------------------------------------------

class Shot:
    """A screenshot of the whole output, as grim writes it in binary PPM."""

    def __init__(self, data):
        fields = []
        at = 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            fail(f"grim wrote no 8-bit PPM: {fields!r}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]
        if len(self.pixels) < self.width * self.height * 3:
            fail("grim wrote a short picture")

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])

    def count(self, rect, test):
        left, top, width, height = rect
        found = 0
        for y in range(max(top, 0), min(top + height, self.height)):
            row = self.pixels[(y * self.width) * 3:((y + 1) * self.width) * 3]
            for x in range(max(left, 0), min(left + width, self.width)):
                if test(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]):
                    found += 1
        return found

    def bounds(self, colour):
        """The smallest rectangle holding every pixel of exactly this colour, or None."""
        needle = bytes(colour)
        xs, ys = [], []
        stride = self.width * 3
        for y in range(self.height):
            row = self.pixels[y * stride:(y + 1) * stride]
            at = row.find(needle)
            while at >= 0:
                if at % 3 == 0:
                    xs.append(at // 3)
                    ys.append(y)
                at = row.find(needle, at + 1)
        if not xs:
            return None
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def offset(rect, origin):
    return rect[0] + origin[0], rect[1] + origin[1], rect[2], rect[3]


def inset(rect, by):
    return rect[0] + by, rect[1] + by, rect[2] - 2 * by, rect[3] - 2 * by


def is_lit(r, g, b):
    return (r, g, b) == LIT


def is_dark(r, g, b):
    return max(r, g, b) < 100


# ---- the session ------------------------------------------------------------------------------

class Session:
    def __init__(self, program, keep_dir):
        self.program = program
        self.keep_dir = keep_dir
        self.close_through_compositor = False
        self.layout = Layout()
        self.scratch = Path(tempfile.mkdtemp(prefix="riderar-wayland."))
        # The compositor may run as another user (below); it must reach its own folder.
        os.chmod(self.scratch, 0o711)
        self.compositor_dir = self.scratch / "compositor"
        self.client_dir = self.scratch / "client"
        self.compositor_dir.mkdir(mode=0o700)
        self.client_dir.mkdir(mode=0o700)
        self.sway = None
        self.keyboard = None
        self.app = None
        self.app_log = self.scratch / "program.log"
        self.sway_log = self.scratch / "sway.log"
        self.socket = None
        self.ipc = None
        self.shot_number = 0

    # -- processes

    def compositor_user(self):
        # sway will not run as root: it refuses when it could get root back after dropping it.
        if os.geteuid() != 0:
            return None
        name = os.environ.get("RIDERAR_WAYLAND_USER", "nobody")
        try:
            return pwd.getpwnam(name)
        except KeyError:
            fail(f"sway cannot run as root and there is no user {name!r} to run it as")

    def start_compositor(self):
        user = self.compositor_user()
        config = self.scratch / "sway.config"
        config.write_text(
            "xwayland disable\n"
            "swaynag_command -\n"
            f"output HEADLESS-1 resolution {OUTPUT_WIDTH}x{OUTPUT_HEIGHT} position 0 0\n"
            "focus_on_window_activation focus\n")
        config.chmod(0o644)
        extra = {}
        if user:
            os.chown(self.compositor_dir, user.pw_uid, user.pw_gid)
            extra = dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.compositor_dir),
            "XDG_RUNTIME_DIR": str(self.compositor_dir),
            "WLR_BACKENDS": "headless",
            "WLR_HEADLESS_OUTPUTS": "1",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
        }
        with open(self.sway_log, "wb") as out:
            self.sway = subprocess.Popen(["sway", "--config", str(config)], env=env,
                                         stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.STDOUT, cwd=self.scratch, **extra)
        # sway names its socket itself (wayland-1 and up) in its own runtime folder; the full
        # path is what clients get as WAYLAND_DISPLAY, so it is this run's alone.
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.sway.poll() is not None:
                fail(f"sway ended with status {self.sway.returncode}:\n{self.sway_log_text()}")
            sockets = sorted(path for path in self.compositor_dir.glob("wayland-*")
                             if re.fullmatch(r"wayland-\d+", path.name))
            ipc = sorted(self.compositor_dir.glob("sway-ipc.*.sock"))
            if sockets and ipc:
                self.socket, self.ipc = sockets[0], ipc[0]
                if self.try_swaymsg("-t", "get_version") is not None:
                    log(f"sway {self.sway.pid} on {self.socket}")
                    return
            time.sleep(0.1)
        fail(f"sway did not open its sockets in {START_TIMEOUT:.0f} s:\n{self.sway_log_text()}")

    def sway_log_text(self):
        try:
            return self.sway_log.read_text(errors="replace")[-3000:]
        except OSError:
            return "(no log)"

    def client_env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK",
                            "QT_QPA_PLATFORM", "XAUTHORITY")}
        env["XDG_RUNTIME_DIR"] = str(self.client_dir)
        env["WAYLAND_DISPLAY"] = str(self.socket)
        return env

    def start_keyboard(self):
        # A virtual keyboard that stays for the whole run. Each wtype below adds a keyboard of
        # its own and removes it when done; were it the only one, the seat would gain and lose
        # its keyboard every time, and the program would bind its keyboard too late for the
        # first key and lose the keyboard focus after the last.
        self.keyboard = subprocess.Popen(["wtype", "-s", "600000"], env=self.client_env(),
                                         stdin=subprocess.DEVNULL)
        self.wait_for("the seat to have a keyboard", lambda: any(
            device.get("type") == "keyboard" for device in self.swaymsg("-t", "get_inputs")))

    def start_program(self):
        env = self.client_env()
        env["QT_QPA_PLATFORM"] = "wayland"
        with open(self.app_log, "wb") as out:
            try:
                self.app = subprocess.Popen([self.program], env=env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT)
            except OSError as error:
                fail(f"cannot start {self.program}: {error}")
        log(f"program {self.app.pid}: {self.program}")

    def stop(self, process, name):
        if process is None or process.poll() is not None:
            return
        process.terminate()
        try:
            process.wait(3)
        except subprocess.TimeoutExpired:
            log(f"{name} {process.pid} ignored SIGTERM; killing it")
            process.kill()
            process.wait(3)

    def clean_up(self):
        self.stop(self.app, "program")
        self.stop(self.keyboard, "wtype")
        self.stop(self.sway, "sway")
        shutil.rmtree(self.scratch, ignore_errors=True)

    # -- the compositor's view

    def try_swaymsg(self, *arguments):
        done = subprocess.run(["swaymsg", "--socket", str(self.ipc), "--raw", *arguments],
                              env=self.client_env(), capture_output=True, timeout=STEP_TIMEOUT)
        if done.returncode != 0:
            return None
        return json.loads(done.stdout)

    def swaymsg(self, *arguments):
        reply = self.try_swaymsg(*arguments)
        if reply is None:
            fail(f"swaymsg {' '.join(arguments)} failed")
        return reply

    def program_windows(self):
        """The program's windows in sway's tree, as (node) dictionaries."""
        found = []

        def walk(node):
            if node.get("pid") == self.app.pid:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.swaymsg("-t", "get_tree"))
        return found

    def check_program_running(self):
        if self.app.poll() is not None:
            fail(f"the program ended with status {self.app.returncode}:\n{self.program_output()}")

    def program_output(self):
        try:
            return self.app_log.read_text(errors="replace")[-3000:] or "(it printed nothing)"
        except OSError:
            return "(no output)"

    def wait_for(self, what, condition, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self.app is not None:
                self.check_program_running()
            result = condition()
            if result:
                return result
            if time.monotonic() > deadline:
                fail(f"timed out after {timeout:.0f} s waiting for {what}")
            time.sleep(0.1)

    # -- input and output

    def type(self, *arguments):
        done = subprocess.run(["wtype", *arguments], env=self.client_env(), capture_output=True,
                              timeout=STEP_TIMEOUT)
        if done.returncode != 0:
            fail(f"wtype {' '.join(arguments)} failed: {done.stderr.decode(errors='replace')}")

    def shot(self):
        done = subprocess.run(["grim", "-t", "ppm", "-"], env=self.client_env(),
                              capture_output=True, timeout=STEP_TIMEOUT)
        if done.returncode != 0:
            fail(f"grim failed: {done.stderr.decode(errors='replace')}")
        return Shot(done.stdout)

    def keep(self, name):
        if not self.keep_dir:
            return
        self.keep_dir.mkdir(parents=True, exist_ok=True)
        self.shot_number += 1
        target = self.keep_dir / f"{self.shot_number:02d}-{name}.png"
        subprocess.run(["grim", "-t", "png", str(target)], env=self.client_env(), check=True,
                       timeout=STEP_TIMEOUT)
        log(f"screenshot {target}")

    # -- the checks

    def run(self):
        layout = self.layout
        self.start_compositor()
        self.start_keyboard()
        self.start_program()

        # The window: caption, size and keyboard focus, as sway sees them.
        def main_window():
            windows = self.program_windows()
            return windows[0] if len(windows) == 1 and windows[0].get("name") else None

        window = self.wait_for("the program's window", main_window, START_TIMEOUT)
        if window["name"] != layout.caption:
            fail(f"window caption {window['name']!r}, expected {layout.caption!r}")
        content = window["window_rect"]
        if (content["width"], content["height"]) != (layout.width, layout.height):
            fail(f"window is {content['width']}x{content['height']}, "
                 f"expected {layout.width}x{layout.height}")
        self.wait_for("the window to have the keyboard focus",
                      lambda: any(w.get("focused") for w in self.program_windows()))
        # The screen agrees: the yellow passage box is where sway's window position and the
        # layout put it. sway may still move the window (its decorations, its placement) just
        # after it appears, so both are read again until they agree.
        def origin_of(window):
            content = window["window_rect"]
            return window["rect"]["x"] + content["x"], window["rect"]["y"] + content["y"]

        def settled():
            current = main_window()
            shot = self.shot()
            if not current or not shot.bounds(PASSAGE_BACK):
                return None
            origin = origin_of(current)
            return (origin, shot) if shot.bounds(PASSAGE_BACK) == offset(
                layout.passage_box, origin) else None

        try:
            origin, first = self.wait_for("the yellow passage box to be drawn where sway's "
                                          "window position and the layout put it", settled)
        except Failure:
            shot = self.shot()
            fail(f"the yellow box {PASSAGE_BACK} is at {shot.bounds(PASSAGE_BACK)} on screen, "
                 f"expected {offset(layout.passage_box, origin_of(main_window() or window))} "
                 "from sway's window position and the layout")
        log(f"window {window['name']!r} ({window.get('app_id')}), "
            f"{layout.width}x{layout.height} at {origin}")
        box = offset(layout.passage_box, origin)
        empty_box_dark = first.count(box, is_dark)
        if empty_box_dark > 60:
            fail(f"the passage box has {empty_box_dark} dark pixels before any passage")
        window_rect = (origin[0], origin[1], layout.width, layout.height)
        if first.count(window_rect, is_lit):
            fail("a key is lit before any keystroke")
        self.keep("started")

        # Alt+S: a passage in the yellow box.
        self.type("-M", "alt", "s", "-m", "alt")
        self.wait_for("Alt+S to show a passage (dark text in the yellow box)",
                      lambda: self.shot().count(box, is_dark) > 300)
        log("Alt+S shows a passage")
        self.keep("passage")

        # A backslash, in no passage: accuracy 0, the key lights and the warning comes.
        backslash_caption, backslash = layout.key("\\")
        backslash = offset(backslash, origin)

        def warning_box():
            windows = self.program_windows()
            others = [w for w in windows if w.get("name") != layout.caption]
            return others[0] if others and others[0].get("name") else None

        self.type("\\")
        warning = self.wait_for("the warning box after a wrong keystroke", warning_box)
        if warning.get("name") != layout.warning_title:
            fail(f"warning box titled {warning.get('name')!r}, "
                 f"expected {layout.warning_title!r}")
        if len(self.program_windows()) != 2:
            fail(f"{len(self.program_windows())} windows after one wrong keystroke, expected 2")
        self.wait_for("the warning box to have the keyboard focus",
                      lambda: (warning_box() or {}).get("focused"))
        log(f"warning box {warning['name']!r} is up and focused")
        self.keep("warning")

        # Enter closes it, and reaches no further: the passage takes no Enter from it.
        self.type("-k", "Return")
        self.wait_for("Enter to close the warning box",
                      lambda: len(self.program_windows()) == 1)
        self.wait_for("the main window to get the keyboard focus back",
                      lambda: any(w.get("focused") for w in self.program_windows()))
        log("Enter closes the warning box")
        self.check_lit_key(backslash_caption, backslash, window_rect)

        # Two letters: each lights its key and puts the one before back to grey. The accuracy
        # stays below 75 percent, but the warning came for this passage already.
        for letter in "jk":
            caption, key = layout.key(letter)
            key = offset(key, origin)
            self.type(letter)
            self.wait_for(f"key {caption} to light",
                          lambda: self.shot().count(inset(key, 3), is_lit) > 0)
            self.check_lit_key(caption, key, window_rect)
            windows = self.program_windows()
            if len(windows) != 1:
                fail(f"{len(windows)} windows after typing {letter!r}: "
                     f"the warning came a second time in one passage")
        self.keep("lit")

        # Alt+E: the program ends, with status 0.
        self.type("-M", "alt", "e", "-m", "alt")
        self.check_clean_exit("Alt+E")
        log("Alt+E ends the program with status 0")

        if not self.close_through_compositor:
            return
        # Once more, closed through the compositor as by the close box: status 0 again. Qt
        # 6.4's Wayland client can hang in its display's destructor after this (two of its
        # event threads wait on each other, a few runs in a hundred), so the step is asked for
        # by hand rather than run by ctest.
        self.start_program()
        self.wait_for("the program's window, second start", main_window, START_TIMEOUT)
        self.swaymsg(f"[pid={self.app.pid}] kill")
        self.check_clean_exit("sway closing the window")
        log("closed by sway, the program ends with status 0")

    def check_clean_exit(self, after):
        """The program ends, with status 0 and having printed nothing."""
        try:
            status = self.app.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            if self.program_windows():
                fail(f"the program's window is still there {STEP_TIMEOUT:.0f} s after {after}")
            fail(f"the window closed on {after}, but the process did not end within "
                 f"{STEP_TIMEOUT:.0f} s; where its threads wait:\n{self.program_stacks()}")
        if status != 0:
            fail(f"after {after} the program ended with status {status}:\n"
                 f"{self.program_output()}")
        output = self.app_log.read_text(errors="replace")
        if output:
            fail(f"the program printed:\n{output[-3000:]}")

    def program_stacks(self):
        """The threads of a program that will not end: names and kernel waits, and the
        stacks when gdb is there."""
        lines = []
        for task in sorted(Path(f"/proc/{self.app.pid}/task").glob("*")):
            try:
                name = (task / "comm").read_text().strip()
                wchan = (task / "wchan").read_text().strip()
            except OSError:
                continue
            lines.append(f"  thread {task.name} {name}: {wchan}")
        if shutil.which("gdb"):
            signal.alarm(0)  # attaching takes a while; the failure is certain already
            try:
                done = subprocess.run(["gdb", "-p", str(self.app.pid), "-batch", "-ex",
                                       "thread apply all bt 12"], capture_output=True,
                                      text=True, timeout=60)
                lines += [line for line in done.stdout.splitlines()
                          if line.startswith(("Thread ", "#"))]
            except subprocess.TimeoutExpired:
                lines.append("  (gdb took too long)")
        return "\n".join(lines)

    def check_lit_key(self, caption, key, window_rect):
        """Key is lit in exactly the lit colour, and nothing else in the window is."""
        shot = self.shot()
        inner = inset(key, 3)
        lit = shot.count(inner, is_lit)
        area = inner[2] * inner[3]
        # The caption covers a few of the pixels; the rest are the fill.
        if lit < area * 0.7:
            centre = shot.pixel(key[0] + key[2] // 2, key[1] + 3)
            fail(f"key {caption} at {key}: {lit} of {area} inner pixels are {LIT}; "
                 f"a pixel of its fill is {centre}")
        elsewhere = shot.count(window_rect, is_lit) - shot.count(key, is_lit)
        if elsewhere:
            fail(f"{elsewhere} pixels of {LIT} outside key {caption}: "
                 "the key lit before did not go back to grey")
        log(f"key {caption} lit in {LIT} ({lit} of {area} inner pixels), no other key lit")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", type=Path)
    parser.add_argument("--keep-screenshots", type=Path, metavar="DIR",
                        help="save a PNG of the screen at each step into DIR")
    parser.add_argument("--close-through-compositor", action="store_true",
                        help="also start the program again and have sway close its window")
    arguments = parser.parse_args()

    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print(f"wayland_test: SKIP: not installed: {' '.join(missing)} "
              "(apt-get install sway wtype grim qt6-wayland)", file=sys.stderr)
        return SKIP
    if not os.access(arguments.program, os.X_OK):
        print(f"wayland_test: FAIL: no program at {arguments.program}", file=sys.stderr)
        return 1

    def out_of_time(*_):
        raise Failure(f"the whole run took over {WHOLE_RUN_TIMEOUT} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(WHOLE_RUN_TIMEOUT)
    session = None
    started = time.monotonic()
    try:
        session = Session(arguments.program.resolve(), arguments.keep_screenshots)
        session.close_through_compositor = arguments.close_through_compositor
        session.run()
    except Failure as failure:
        signal.alarm(0)
        print(f"wayland_test: FAIL: {failure}", file=sys.stderr)
        if session and session.keep_dir and session.socket:
            try:
                session.keep("failed")
            except Exception:  # the failure above is the one to report
                pass
        return 1
    finally:
        signal.alarm(0)
        if session:
            session.clean_up()
    log(f"PASS in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
