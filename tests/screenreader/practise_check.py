#!/usr/bin/python3
"""A learner practising with Orca, heard and felt: run by orca_session.sh, it starts the program,
types through the window with real key events (xdotool), and checks what reached speech after
each step, read from $OUT/heard.log (time, language, text per message), and what Orca put on
the braille display, read from its debug log.

    RIDERAR_ORCA_DEBUG=1 orca_session.sh LOCALE practise_check.py --program PROGRAM

What a learner must hear, in both a Chinese and an English locale:
- Alt+S with the focus already in the passage box: the passage's first line and its first
  character;
- after each correct key, Orca's echo of the key and then the next character, at most three
  messages, none of them "selected" or "unselected";
- after a wrong key, "wrong" and what was due instead, then the next character;
- at the end of a line, the line end by name, and after Enter the next line's first character;
- Alt+R: a confirmation; F2: the scores as the window shows them; F3: the rest of the
  word being typed, letter by letter, and the line;
- the program's own words in the desktop's language, tagged with it; the characters, their
  names and the passage's lines tagged as English.
What a braille display must show, within 300 ms of each key: the passage line being typed, with
the cursor on the next character (or after the line, where Enter is due); after Alt+S the first
line, after Enter the next.
"""

import argparse
import contextlib
import os
import re
import signal
import subprocess
import sys
import time
from datetime import datetime

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from keysyms import keysym  # noqa: E402

# What the learner hears for the next character and for the program's own words, by the
# desktop's language: a character's name as Orca gives it when it echoes the key that types it.
NAMES = {
    "zh": {" ": "space", ",": "comma", ".": "dot", "-": "dash", "(": "left paren",
           ")": "right paren", ":": "colon", "?": "question", "'": "apostrophe",
           ";": "semicolon", "\n": "Enter"},
    "en": {" ": "space", ",": "comma", ".": "dot", "-": "dash", "(": "left paren",
           ")": "right paren", ":": "colon", "?": "question", "'": "apostrophe",
           ";": "semicolon", "\n": "Enter"},
}
WRONG = {"zh": "wrong", "en": "wrong"}
# A braille display shows the line within this long of the key.
BRAILLE_SECONDS = 0.3
NEW_PASSAGE = {"zh": "新短文", "en": "New passage"}
RESET = {"zh": "成绩已清零", "en": "Scores reset"}
# The warning's prompt, as a screen reader reads it.
WARNING = {"zh": "请正确输入", "en": "type exactly what you see"}
# F2's words on the display begin so.
SCORES = {"zh": "您的速度", "en": "speed"}
# F4's fingers, as touch typing is taught: the keys of each finger, a shifted character with
# the little finger of the other hand on Shift.
FINGER_KEYS = {
    ("left little finger", "左手小指"): "`1qaz", ("left ring finger", "左手无名指"): "2wsx",
    ("left middle finger", "左手中指"): "3edc", ("left index finger", "左手食指"): "45rtfgvb",
    ("thumb", "拇指"): " ", ("right index finger", "右手食指"): "67yuhjnm",
    ("right middle finger", "右手中指"): "8ik,", ("right ring finger", "右手无名指"): "9ol.",
    ("right little finger", "右手小指"): "0-=p[]\\;'/\n",
}
SHIFTED = dict(zip('~!@#$%^&*()_+{}|:"<>?', "`1234567890-=[]\\;',./"))


def fingers(character, lang):
    """F4's words for a character."""
    def finger(key):
        names = next(names for names, keys in FINGER_KEYS.items() if key in keys)
        return names[0 if lang == "en" else 1]
    key = SHIFTED.get(character, character.lower())
    if key == character:
        return finger(key)
    left_hand = finger(key).startswith(("left", "左"))
    shift = finger("/" if left_hand else "z")
    return f"{shift} on Shift, {finger(key)}" if lang == "en" else f"{shift}按住 Shift，{finger(key)}"


# How long the program's messages show on the display at most: the Orca settings of the test
# ask for 1.5 s (RIDERAR_ORCA_SETTINGS: brailleFlashTime); Orca's default is 5 s.
FLASH_SECONDS = 5.0
# Orca's words for a selection, in any of its languages.
SELECTION_WORDS = re.compile(r"selected|选中")

# Orca's echo of the Shift key, pressed for a capital: a key press of its own.
SHIFT_ECHO = re.compile(r"shift", re.I)

failures = []


def from_program(message):
    """The program tags its speech with a bare language code (zh, en); Orca with its locale's
    (zh-cn, en-us)."""
    return message[0] in ("zh", "en")


def after_echo(heard):
    """What follows Orca's echo of a typed key. Orca may echo one key in several messages (its
    Shift, the key, the character); where it echoes the key at all, at least one must come
    before the program's words."""
    echoed = 0
    while echoed < len(heard) and not from_program(heard[echoed]):
        echoed += 1
    if echoed == 0 and any(from_program(line) for line in heard):
        # Orca said nothing of the key before the program's words (a loaded machine, or Orca 48
        # reading a shifted key from the X server, delays its echo): the program's words are
        # what there is to judge.
        return [line for line in heard if from_program(line)]
    return heard[echoed:] if echoed > 0 else []


def expect(condition, what, heard=None):
    mark = "ok" if condition else "FAIL"
    print(f"{mark}: {what}", flush=True)
    if not condition:
        failures.append(what)
        if heard is not None:
            for line in heard:
                print(f"       heard: {line[0]}\t{line[1]}", flush=True)


class Speech:
    """heard.log, read step by step."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def _read(self):
        with open(self.path, "rb") as log:
            log.seek(self.offset)
            data = log.read()
        # Up to the last complete line: the speech server may be writing the next one.
        data = data[:data.rfind(b"\n") + 1]
        text = data.decode("utf-8", errors="replace")
        lines = []
        # A message may span lines; each starts with a time stamp.
        for match in re.finditer(r"^\d\d:\d\d:\d\d\.\d+\t([^\t]*)\t(.*?)(?=^\d\d:\d\d:\d\d\.\d+\t|\Z)",
                                 text, re.S | re.M):
            # The program's messages are SSML; what is said is the text between the tags.
            said = re.sub(r"<[^>]*>", "", match.group(2))
            lines.append((match.group(1), " ".join(said.split())))
        return lines, len(data)

    def quiet(self, settle=1.0, limit=8.0):
        """Waits until nothing new has been said for `settle` seconds."""
        end = time.time() + limit
        last = os.path.getsize(self.path)
        still_since = time.time()
        while time.time() < end:
            time.sleep(0.1)
            size = os.path.getsize(self.path)
            if size != last:
                last, still_since = size, time.time()
            elif time.time() - still_since >= settle:
                return

    def take(self):
        """What was said since the last take: (language, text) per message."""
        lines, size = self._read()
        self.offset += size
        return lines


def as_passed_on(text):
    """A message as the speech server hands it to its output module, which is what heard.log
    holds: speech-dispatcher writes a full-width comma as an ASCII one."""
    return text.replace("，", ",")


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def tree(acc):
    stack = [acc]
    while stack:
        node = stack.pop()
        yield node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                stack.append(child)


def application(name, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name and (
                    name == "orca" or app.get_child_count() > 0):
                return app
        time.sleep(0.2)
    return None


class Window:
    def __init__(self, app):
        self.nodes = list(tree(app))
        # The one text box: the passage, named in the desktop's language.
        self.box = next(n for n in self.nodes if n.get_role() == Atspi.Role.TEXT)
        # The score displays: each is named by the caption of the frame it is in, then its value.
        self.scores = [n for n in self.nodes if n.get_role() == Atspi.Role.LABEL
                       and self.names_its_frame(n)]
        if len(self.scores) < 5:
            raise SystemExit(f"FAIL: {len(self.scores)} score displays found, not five or more")

    def named(self, name):
        return next(n for n in self.nodes if n.get_name() == name)

    @staticmethod
    def names_its_frame(node):
        frame = node.get_parent()
        caption = frame.get_name() if frame else ""
        return bool(caption) and re.fullmatch(re.escape(caption) + r" \d+(\.\d+)?",
                                              node.get_name() or "") is not None

    def text(self):
        return Atspi.Text.get_text(self.box, 0, Atspi.Text.get_character_count(self.box))

    def position(self, limit=8.0):
        """Where the passage box marks the next character to type. While a message shows on
        the braille display, the caret is the message's, before the text: this waits until the
        message has made way for the line again."""
        end = time.time() + limit
        waited = False
        while True:
            if Atspi.Text.get_n_selections(self.box) > 0:
                return Atspi.Text.get_selection(self.box, 0).start_offset
            caret = Atspi.Text.get_caret_offset(self.box)
            if caret >= 0 or time.time() > end:
                if waited:
                    time.sleep(0.3)  # for the screen reader to show the line again
                return caret
            waited = True
            time.sleep(0.05)

    def next_character(self):
        """The character the passage box marks as the next to type ("\\n" at a line end)."""
        text, start = self.text(), self.position()
        return text[start] if start < len(text) else ""

    def focused(self):
        return self.box.get_state_set().contains(Atspi.StateType.FOCUSED)

    def score_values(self):
        return [s.get_name().rsplit(" ", 1)[1] for s in self.scores]


@contextlib.contextmanager
def program_running(program, out):
    """The program, started with its output in $OUT/program.log, and its window as AT-SPI
    shows it; None where it never shows. The program ends with the block."""
    process = subprocess.Popen([program], stdout=open(os.path.join(out, "program.log"), "w"),
                               stderr=subprocess.STDOUT)
    try:
        app = application("riderar-typing")
        yield Window(app) if app is not None else None
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


def orca_version():
    out = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    found = re.search(r"(\d+)\.(\d+)", out)
    return (int(found.group(1)), int(found.group(2))) if found else (0, 0)


def words(text):
    return re.findall(r"[A-Za-z0-9]+", text)


def said_in_order(wanted, said):
    """Whether the words of `wanted` come in `said` in their order; the speech server may say
    punctuation between them, or leave it out."""
    rest = iter(words(said))
    return all(word in rest for word in words(wanted))


class Braille:
    """What Orca put on the braille display, from its debug log: each line it showed, with the
    part that showed and the cursor's cell in it, and when."""

    LINE = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - BRAILLE LINE:\s+'(.*)'$")
    VISIBLE = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) -\s+VISIBLE:\s+'(.*)', cursor=(\d+)$")

    def __init__(self, path, day):
        self.shown = []  # (time, line, cursor index in the line)
        self.visible = []  # (time, the cells that show)
        line = None
        with open(path, encoding="utf-8", errors="replace") as log:
            for text in log:
                text = text.rstrip("\n")
                found = self.LINE.match(text)
                if found:
                    line = found.group(2)
                    continue
                found = self.VISIBLE.match(text)
                if found and line is not None:
                    at = datetime.strptime(f"{day} {found.group(1)[:15]}",
                                           "%Y-%m-%d %H:%M:%S.%f").timestamp()
                    # The cursor counts from 1 in the part that shows.
                    start = line.find(found.group(2))
                    if start >= 0:
                        self.shown.append((at, line, start + int(found.group(3)) - 1))
                        self.visible.append((at, found.group(2)))
                    line = None

    def after(self, since, until):
        return [entry for entry in self.shown if since <= entry[0] < until]


def braille_shows(entry, line_text, offset):
    """Whether a braille line shows the passage line with the cursor at `offset` in it: the
    character there, and the rest of its word after it, from the cursor on (the display shows
    the line in pieces that end between words); at the line's end, what comes before the
    cursor."""
    _at, line, cursor = entry
    if offset >= len(line_text):
        last_word = line_text.rstrip().rsplit(" ", 1)[-1]
        return line[:cursor].rstrip().endswith(last_word)
    word = re.match(r"[A-Za-z0-9']*", line_text[offset:]).group(0) or line_text[offset]
    return line[cursor:cursor + len(word)] == word


def check_braille(steps, braille):
    """Each step's braille: the line, with the cursor on the next character, within
    BRAILLE_SECONDS of the key (a second for a new passage, which is chosen first) and as the
    last thing shown before the next key."""
    for k, (at, what, line_text, offset, within) in enumerate(steps):
        if within is None:
            continue  # a key that only bounds the one before
        until = steps[k + 1][0] if k + 1 < len(steps) else float("inf")
        shown = braille.after(at, until)
        first_right = next((e for e in shown if braille_shows(e, line_text, offset)), None)
        ok = (first_right is not None and first_right[0] - at <= within
              and braille_shows(shown[-1], line_text, offset))
        expect(ok, f"braille after {what}: the line {line_text[:30]!r}... with the cursor on "
               f"{(line_text + ' ')[offset]!r}"
               + (f", after {1000 * (first_right[0] - at):.0f} ms" if first_right else ""),
               [("braille", f"{1000 * (e[0] - at):.0f} ms: {e[1]!r} cursor {e[2]}")
                for e in shown[-4:]])


def check_steadiness(steps, braille):
    """Over the keys of the first line typed at a stretch: the text that shows on the display
    moves at most once in ten keys (messages aside), and the rest of the word due is in view
    after the cursor at each key (check_braille)."""
    keys = [at for at, what, _line, _offset, within in steps if within is None and what != "F2"]
    shown = []
    for k, at in enumerate(keys):
        until = keys[k + 1] if k + 1 < len(keys) else at + 1.0
        last = [text for when, text in braille.visible if at <= when < until
                and not text.startswith(("Passage wrong", "短文 wrong"))]
        if last:
            shown.append(last[-1])
    moves = sum(1 for a, b in zip(shown, shown[1:]) if a != b)
    expect(len(shown) >= 20 and moves * 10 <= len(shown),
           f"braille: the text moved {moves} times in {len(shown)} keys, at most once in ten")


def check_messages(messages, braille):
    """Each of the program's messages on the display as a line of its own, from its start,
    within BRAILLE_SECONDS of the key (a second for what is chosen or counted first)."""
    for at, words, *within in messages:
        within = within[0] if within else BRAILLE_SECONDS
        shown = [e for e in braille.after(at, at + within) if words in e[1]]
        expect(bool(shown), f"braille: {words!r} shown within {1000 * within:.0f} ms",
               [("braille", f"{1000 * (e[0] - at):.0f} ms: {e[1]!r} cursor {e[2]}")
                for e in braille.after(at, at + 2)[:4]])


def braille_only(options):
    """A deaf-blind learner's Orca, its speech off: a start, a wrong key, F2 and the reset reach
    the display, and nothing reaches the speech server from the program."""
    out = os.environ["OUT"]
    lang = "zh" if os.environ.get("LANG", "").startswith("zh") else "en"
    speech = Speech(os.path.join(out, "heard.log"))
    messages = []
    with program_running(options.program, out) as window:
        if window is None:
            expect(False, "the program's window is on the accessibility bus")
            return 1
        time.sleep(1.5)
        messages.append((time.time(), NEW_PASSAGE[lang], 1.0))
        xdo("key", "alt+s")
        time.sleep(1.0)
        # Four right first, so that the wrong one leaves the accuracy above the warning's.
        for _ in range(4):
            xdo("key", keysym(window.next_character()))
            time.sleep(0.4)
        time.sleep(0.6)
        due = window.next_character()
        messages.append((time.time(), f"{WRONG[lang]} {NAMES[lang].get(due, due)}"))
        xdo("key", "backslash")
        time.sleep(1.0)
        messages.append((time.time(), SCORES[lang]))
        xdo("key", "F2")
        time.sleep(1.0)
        messages.append((time.time(), RESET[lang]))
        xdo("key", "alt+r")
        time.sleep(1.5)
    heard = [line for line in speech.take() if from_program(line)]
    expect(not heard, "with Orca's speech off the program says nothing", heard)
    stop_orca()
    check_messages(messages, Braille(os.path.join(out, "orca-debug.out"),
                                     datetime.now().strftime("%Y-%m-%d")))
    print(f"{len(failures)} failed" if failures else "all passed", flush=True)
    return 1 if failures else 0


def stop_orca():
    """Ends Orca, so that its debug log is written whole."""
    pid = int(os.environ.get("ORCA_PID", "0"))
    if not pid:
        return
    os.kill(pid, signal.SIGTERM)
    for _ in range(150):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--braille-only", action="store_true",
                        help="Orca's speech is off: the program says nothing, braille shows all")
    options = parser.parse_args()
    if options.braille_only:
        return braille_only(options)
    out = os.environ["OUT"]
    lang = "zh" if os.environ.get("LANG", "").startswith("zh") else "en"
    names, speech = NAMES[lang], Speech(os.path.join(out, "heard.log"))
    # For the braille: (time of the key, what, the passage line, the cursor's offset in it, how
    # soon it must show); a key not checked has None for the last.
    steps = []
    # The program's messages on the braille display: (time of the key, the words).
    messages = []

    def name_of(character):
        return names.get(character, character)

    def step(window, what, within=BRAILLE_SECONDS):
        """Notes where a key leaves the passage, for what braille must show after it."""
        text, at = window.text(), window.position()
        start = text.rfind("\n", 0, at) + 1
        end = text.find("\n", at)
        steps.append((sent, what, text[start:end if end >= 0 else len(text)], at - start,
                      within))

    def press(name, what, within=BRAILLE_SECONDS):
        """A key whose braille is checked: what was said after it, once all is quiet."""
        nonlocal sent
        sent = time.time()
        xdo("key", name)
        speech.quiet()
        heard = speech.take()
        step(window, what, within)
        return heard

    def key(name):
        """A key whose braille is not checked; it ends the time of the one before."""
        steps.append((time.time(), name, "", 0, None))
        xdo("key", name)

    speech.quiet(settle=1.5)
    with program_running(options.program, out) as window:
        if window is None:
            expect(False, "the program's window is on the accessibility bus")
            return 1
        speech.quiet(settle=1.5)
        speech.take()

        # 1. Alt+S with the focus in the passage box.
        expect(window.focused(), "the passage box has the focus at the start")
        sent = time.time()
        xdo("key", "alt+s")
        speech.quiet()
        heard = speech.take()
        messages.append((sent, NEW_PASSAGE[lang], 1.0))
        step(window, "Alt+S", within=1.0 + FLASH_SECONDS)
        passage = window.text()
        first_line = passage.split("\n")[0]
        said = " ".join(text for _language, text in heard)
        expect(NEW_PASSAGE[lang] in said and said_in_order(first_line, said),
               f"Alt+S: the new passage is announced with its first line ({lang})", heard)
        expect(bool(heard) and heard[-1] == ("en", name_of(passage[0])),
               "Alt+S: the first character to type comes last, as English", heard)

        # 2. Five correct keys.
        for _ in range(5):
            typed = window.next_character()
            sent = time.time()
            xdo("key", keysym(typed))
            speech.quiet()
            heard = speech.take()
            step(window, f"correct {typed!r}")
            nxt = window.next_character()
            texts = [text for _language, text in heard]
            rest = after_echo(heard)
            expect(bool(rest) and rest[0] == ("en", name_of(nxt)),
                   f"correct {typed!r}: after Orca's echo, the next character {nxt!r} first, "
                   "in English", heard)
            for_key = [m for m in heard if from_program(m) or not SHIFT_ECHO.search(m[1])]
            expect(len(for_key) <= 3, f"correct {typed!r}: at most three messages", heard)
            expect(not any(SELECTION_WORDS.search(t) for t in texts),
                   f"correct {typed!r}: nothing of a selection", heard)
            expect(not any(t.startswith(WRONG[lang]) for t in texts),
                   f"correct {typed!r}: no cue of a wrong key", heard)

        # 3. A wrong key: a backslash, which no passage holds.
        missed = window.next_character()
        sent = time.time()
        xdo("key", "backslash")
        speech.quiet()
        heard = speech.take()
        # "wrong" and what was due first, as a message; then the line.
        step(window, "a wrong key", within=FLASH_SECONDS + BRAILLE_SECONDS)
        nxt = window.next_character()
        rest = after_echo(heard)
        cue = f"{WRONG[lang]} {name_of(missed)}"
        said = [("en", text) for _language, text in rest]
        capital = missed.isupper()
        expect(said == ([("en", WRONG[lang]), ("en", missed)] if capital else [("en", cue)])
               + [("en", name_of(nxt))],
               f"wrong key: Orca's echo, {cue!r}, then the next character {nxt!r}", heard)
        messages.append((sent, cue))

        # 4. The rest of the first line, then its end, then Enter.
        text = window.text()
        start = window.position()
        line_keys = [keysym(typed) for typed in text[start:text.index("\n", start)]]
        for name in line_keys[:-1]:
            key(name)
            time.sleep(0.12)
        sent = time.time()
        xdo("key", line_keys[-1])
        speech.quiet()
        step(window, "the first line's last key")
        expect(window.next_character() == "\n", "the first line typed to its end")
        heard = speech.take()
        texts = [text for _language, text in heard]
        expect(bool(texts) and texts[-1] == names["\n"] and heard[-1][0] == "en",
               f"line end: the last thing said is {names[chr(10)]!r}", heard)
        heard = press("Return", "Enter")
        nxt = window.next_character()
        rest = after_echo(heard)
        expect(bool(rest) and rest[0][1] == name_of(nxt) and len(heard) <= 3,
               f"Enter: after Orca's echo, the next line's first character {nxt!r}", heard)

        # 4b. Keys at the edges: Backspace names what is due again, and nothing wrong; a key
        # that passes a character without typing it (Escape, or a sign on no key cap) names
        # it as wrong, in speech and on the display.
        for _ in range(3):
            key(keysym(window.next_character()))
            time.sleep(0.3)
        speech.quiet()
        speech.take()
        heard = press("BackSpace", "Backspace")
        nxt = window.next_character()
        rest = after_echo(heard)
        expect(bool(rest) and rest[0] == ("en", name_of(nxt))
               and not any(text.startswith(WRONG[lang]) for _language, text in heard),
               f"Backspace: the character now due, {nxt!r}, and nothing wrong", heard)
        for edge in ("Escape", "question"):
            passed = window.next_character()
            heard = press(edge, edge, within=FLASH_SECONDS + BRAILLE_SECONDS)
            nxt = window.next_character()
            # Orca 48 may echo a shifted sign after the program's words.
            said = [text for language, text in heard if language == "en"]
            if edge == "question" and passed == "?":
                continue  # the sign due, typed
            cue = f"{WRONG[lang]} {name_of(passed)}"
            expect(said[:1] == [cue] or said[:2] == [WRONG[lang], passed],
                   f"{edge} where {passed!r} is due: {cue!r}, then the next character", heard)
            messages.append((sent, cue))

        # 5. The scores and where the learner is on demand, then the reset.
        values = window.score_values()
        messages.append((time.time(), SCORES[lang]))
        key("F2")
        speech.quiet()
        heard = speech.take()
        said = " ".join(text for _language, text in heard if from_program((_language, text)))
        numbers = re.findall(r"\d+", said)
        expect(sorted(numbers) == sorted(values) and any(language == lang for language, _text in heard),
               f"F2: the scores as shown, {values}, in the desktop's language", heard)
        expect(window.focused(), "F2: the focus stays in the passage box")
        text, at = window.text(), window.position()
        word = re.match(r"[A-Za-z0-9']*", text[at:]).group(0)
        line = text[text.rfind("\n", 0, at) + 1:text.find("\n", at)]
        # On the display: the word as written (or the name of what is due), then the line.
        messages.append((time.time(), f"{word or name_of(text[at])} / {line[:10]}"))
        xdo("key", "F3")
        speech.quiet()
        heard = speech.take()
        spelt = " ".join(word) if word else name_of(text[at])
        rest = [m for m in heard if from_program(m)]
        expect(rest[:1] == [("en", spelt)] and said_in_order(line, " ".join(t for _l, t in rest[1:])),
               f"F3: the rest of the word, {spelt!r}, then the line", heard)
        expect(window.focused(), "F3: the focus stays in the passage box")
        due = "\n" if text[at] == "\n" else text[at]
        words = fingers(due, lang)
        messages.append((time.time(), words[:10]))
        xdo("key", "F4")
        speech.quiet()
        heard = speech.take()
        expect([m for m in heard if from_program(m)] == [(lang, as_passed_on(words))],
               f"F4: the fingers for {due!r}, {words!r}", heard)
        expect(window.focused(), "F4: the focus stays in the passage box")
        messages.append((time.time(), RESET[lang]))
        xdo("key", "alt+r")
        speech.quiet()
        heard = speech.take()
        expect(any(text == RESET[lang] and language.startswith(lang) for language, text in heard),
               f"Alt+R: the reset is confirmed ({RESET[lang]!r})", heard)

        # 6. The warning, which the first keystroke after a reset brings when it is wrong.
        if not window.focused():
            window.box.get_component_iface().grab_focus()
            speech.quiet()
            speech.take()
        xdo("key", "backslash")
        speech.quiet(settle=2.0)
        heard = speech.take()
        said = " ".join(text for _language, text in heard)
        # Orca 43 presents the alert as it opens. Orca 48 now and then presents only the OK
        # button, when the button's focus reaches it before the window's activation; the
        # prompt is never said twice.
        prompt = WARNING[lang]
        if orca_version() < (45,):
            expect(said.count(prompt) == 1, "the warning is spoken, once, in the desktop's "
                   "language", heard)
        else:
            expect(said.count(prompt) <= 1, "the warning is never spoken twice", heard)
        expect(said.find(WRONG[lang]) < said.find(prompt) or prompt not in said,
               "the key that brought the warning is named before it", heard)
        xdo("key", "Return")
        speech.quiet()
        heard = speech.take()
        print("after the warning:", heard, flush=True)

    debug = os.path.join(out, "orca-debug.out")
    if os.environ.get("RIDERAR_ORCA_DEBUG") == "1":
        stop_orca()
        braille = Braille(debug, datetime.now().strftime("%Y-%m-%d"))
        check_braille(steps, braille)
        check_steadiness(steps, braille)
        check_messages(messages, braille)
    if failures:
        print(f"{len(failures)} failed; the logs are in {out}" if os.environ.get(
            "RIDERAR_HEARD_DIR") else f"{len(failures)} failed", flush=True)
    else:
        print("all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
